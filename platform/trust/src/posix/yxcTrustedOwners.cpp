#include "plat/yxcTrustedOwners.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <vector>

namespace yx {
namespace plat {

namespace {

constexpr int kMaxLinks = 40;
constexpr uid_t kNoOne = static_cast<uid_t>(-1);

void AppendComponents(const std::string& path, std::deque<std::string>& to, bool front)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (front) {
        to.insert(to.begin(), parts.begin(), parts.end());
    } else {
        to.insert(to.end(), parts.begin(), parts.end());
    }
}

bool ReadLink(const std::string& path, std::string& target)
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
        return false;
    }
    target.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

bool WritableByOthers(const struct stat& st)
{
    return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

yxcTrustedOwners::yxcTrustedOwners() : m_extra(kNoOne) {}

yxcTrustedOwners::yxcTrustedOwners(uid_t extra) : m_extra(extra) {}

bool yxcTrustedOwners::IsTrustedOwner(uid_t uid) const
{
    return uid == 0 || (m_extra != kNoOne && uid == m_extra);
}

bool yxcTrustedOwners::IsTrustedPath(const std::string& path) const
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    std::deque<std::string> pending;
    if (path[0] != '/') {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd) == nullptr) {
            return false;
        }
        AppendComponents(cwd, pending, false);
    }
    AppendComponents(path, pending, false);

    // The folders walked so far, from "/", each with whether others may write it (only a
    // sticky folder may, and then its next component must have a trusted owner).
    struct Folder {
        std::string path;
        bool sticky;
    };
    struct stat st {};
    if (lstat("/", &st) != 0 || !IsTrustedOwner(st.st_uid) || WritableByOthers(st)) {
        return false;
    }
    std::vector<Folder> walked = {{"", false}};
    int links = 0;
    bool lastIsFile = false;

    while (!pending.empty()) {
        const std::string name = pending.front();
        pending.pop_front();
        if (lastIsFile) {
            return false; // a component below a file
        }
        if (name == ".") {
            continue;
        }
        if (name == "..") {
            if (walked.size() > 1) {
                walked.pop_back();
            }
            continue;
        }
        const std::string full = walked.back().path + "/" + name;
        if (lstat(full.c_str(), &st) != 0 || !IsTrustedOwner(st.st_uid)) {
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            // The link stands or falls with its folder; its target is walked from there.
            std::string target;
            if (++links > kMaxLinks || !ReadLink(full, target)) {
                return false;
            }
            if (target[0] == '/') {
                walked.resize(1);
            }
            AppendComponents(target, pending, true);
            continue;
        }
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0;
        if (WritableByOthers(st) && !sticky) {
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            walked.push_back({full, WritableByOthers(st)});
        } else {
            lastIsFile = true;
        }
    }
    // A folder others may add names to is no place to rely on.
    return !walked.back().sticky || lastIsFile;
}

} // namespace plat
} // namespace yx
