/*
 * Builds an information file for a product folder. It walks the tree under request.root and makes
 * one record per readable regular file, holding its folder relative to root, the program it
 * belongs to and its hash. It then sorts the records and hands them to kelcUtil::CreateKelInfo to
 * write request.output. CreateInfoFile calls GatherRecords first and marks any failure there as an
 * input error. Every failure goes through Fail, which fills the optional error with a message and
 * an errno-style number and returns false.
 */
#include "kelInfoCreate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;
using kel::cmn::kelsFILE_RECORD;

namespace kel {
namespace tool {

namespace {

// error: may be null.
bool Fail(const std::string& message, int number, kelsCREATE_ERROR* error)
{
    // With a null error, the failure shows only as the false result.
    if (error != nullptr) {
        error->message = message;
        error->error = number;
    }
    return false;
}

// "a/b" lies at or below "a"; "" (the root) holds everything.
bool IsAtOrBelow(const std::string& folder, const std::string& subfolder)
{
    if (subfolder.empty()) {
        return true;
    }
    // The prefix must end at a '/' boundary: "ab" is not below "a", because folder[1] is 'b'.
    return folder.compare(0, subfolder.size(), subfolder) == 0 &&
           (folder.size() == subfolder.size() || folder[subfolder.size()] == '/');
}

std::string ProgramOf(const kelsCREATE_REQUEST& request, const std::string& folder,
                      const std::string& rootName)
{
    // Picks the program with the longest folder that holds this one: with programs ("x","a") and
    // ("y","a/b"), folder "a/b/c" gives "y".
    const std::pair<std::string, std::string>* best = nullptr;
    std::string bestFolder;
    for (const auto& program : request.programs) {
        const std::string sub = fs::path(program.second).lexically_normal().generic_string();
        // "." (the root) becomes "", and trailing slashes are cut, so "a/b/" compares as "a/b".
        const std::string normal = sub == "." ? "" : sub.substr(0, sub.find_last_not_of('/') + 1);
        if (IsAtOrBelow(folder, normal) && (best == nullptr || normal.size() > bestFolder.size())) {
            best = &program;
            bestFolder = normal;
        }
    }
    if (best != nullptr) {
        return best->first;
    }
    // With no match, files directly in root take the root folder's name and others take their
    // first folder: "lib/x" gives "lib".
    return folder.empty() ? rootName : folder.substr(0, folder.find('/'));
}

// Opened here first so that an unreadable file is an error with the system's reason, not a
// record whose hash is empty.
bool IsReadable(const fs::path& file, int& number)
{
    // The file is closed at once; only the errno of a failed open is kept.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        number = errno;
        return false;
    }
    close(fd);
    return true;
}

} // namespace

bool GatherRecords(const kelsCREATE_REQUEST& request, std::vector<kelsFILE_RECORD>& out,
                   kelsCREATE_ERROR* error)
{
    std::error_code ec;
    // canonical fails when the root does not exist, and it resolves links, so entry paths and the
    // output path are compared in one form.
    const fs::path root = fs::canonical(request.root, ec);
    if (ec) {
        return Fail("cannot read the folder " + request.root, ec.value(), error);
    }
    if (!fs::is_directory(root, ec)) {
        return Fail("cannot read the folder " + request.root, ENOTDIR, error);
    }
    // The output, when it lies in the tree, is not a file of the product it describes.
    const fs::path output = fs::weakly_canonical(request.output, ec);
    const std::string rootName = root.filename().string();

    std::vector<kelsFILE_RECORD> records;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        // is_regular_file follows links, so the is_symlink test is what skips links to files; the
        // output file is skipped too.
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError) || entry.path() == output) {
            continue;
        }
        int number = 0;
        // A single unreadable file stops the whole gathering.
        if (!IsReadable(entry.path(), number)) {
            return Fail("cannot read " + entry.path().string(), number, error);
        }
        const std::string folder = entry.path().parent_path().lexically_relative(root).generic_string();
        kelsFILE_RECORD record;
        record.dirPath = folder == "." ? "" : folder;
        // The program is chosen while dirPath is still "" for root files, so they match only
        // programs whose folder is the root.
        record.program = ProgramOf(request, record.dirPath, rootName);
        // A folder entry with an empty path names the base folder itself; "/" keeps the
        // files directly in root addressable.
        if (record.dirPath.empty()) {
            record.dirPath = "/";
        }
        record.name = entry.path().filename().string();
        record.hash = kelcUtil::GetFileHash(entry.path().string());
        records.push_back(record);
    }
    if (ec) {
        return Fail("cannot read the folder tree " + request.root, ec.value(), error);
    }
    // A tree with no recordable files fails with number 0.
    if (records.empty()) {
        return Fail(request.root + " holds no files to record", 0, error);
    }
    // Sorting by folder and then name makes the order independent of directory iteration; "/"
    // sorts before any lettered folder.
    std::sort(records.begin(), records.end(), [](const kelsFILE_RECORD& a, const kelsFILE_RECORD& b) {
        return a.dirPath != b.dirPath ? a.dirPath < b.dirPath : a.name < b.name;
    });
    out = std::move(records);
    return true;
}

bool CreateInfoFile(kelcUtil& util, const kelsCREATE_REQUEST& request, kelsCREATE_ERROR* error)
{
    std::vector<kelsFILE_RECORD> records;
    if (!GatherRecords(request, records, error)) {
        if (error != nullptr) {
            error->input = true;
        }
        return false;
    }
    const fs::path folder = fs::path(request.output).parent_path();
    // Write access to the output's folder is checked before CreateKelInfo runs; an empty parent
    // means the current folder.
    if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
        return Fail("cannot write " + request.output, errno, error);
    }
    // errno is cleared, so an EFBIG seen afterwards was set during CreateKelInfo.
    errno = 0;
    if (!util.CreateKelInfo(request.output, request.version, records)) {
        if (errno == EFBIG) {
            return Fail("cannot write " + request.output + ": " + std::to_string(records.size()) +
                            " files make an information file larger than the " +
                            std::to_string(kel::cmn::kelINFO_FILE_MAX) + " bytes the helper reads at most",
                        0, error);
        }
        // Every other failure of CreateKelInfo carries number 0.
        return Fail("cannot write " + request.output +
                        " (the module did not encrypt it, or it could not be stored)",
                    0, error);
    }
    return true;
}

} // namespace tool
} // namespace kel
