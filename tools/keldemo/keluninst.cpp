// Demo uninstaller of the sandbox product, signed as the product's uninstaller.
//
//   keluninst
//       As the helper starts it: ends the product's programs that are running (any process,
//       of any user, whose executable lies in the product folder, this program aside), removes
//       the product's Payload folder and the files the product placed elsewhere (listed one
//       per line in <product>/placed.list; a line may start with "$loghome$", the home folder
//       of the user logged in at the machine), says so on its standard output and error, and
//       appends one line to <product>/uninstall.record saying that it ran, as which user, with
//       which capabilities, what it removed, who asked (KEL_REQUEST_UID, with the name looked
//       up here) and which descriptors it found open. The product
//       folder is the one this copy of the program lies in
//       (<product>/<KEL_UNINST_SUBPATH>).
//   keluninst --request [--run-dir DIR] [--timeout MS]
//       As the companion client: asks the helper's service in DIR through the client library
//       (keluninst/keluninst_client.h), as a product's uninstaller does.
//   keluninst --request [--run-dir DIR] [--send LETTERS] [--count N] [--timeout MS]
//       As a probe of the helper: connects to its service in DIR and sends one message per
//       letter (the whole run of letters N times), on one connection, in order:
//         r  {"request": "uninstall"}, then waits for its reply
//         e  {} (an empty dictionary), then waits for its reply
//         n  {"request": "uninstall"} without a reply context (nothing to wait for; the
//            helper only serves a sender that is still running, so follow it with r or e)
//       Prints one line per message. The defaults: the installed service's run dir, "r", 1, and
//       no time limit (it waits for the reply or the end of the connection, however long the
//       uninstall takes).
//
// Exit status: 0 every awaited reply arrived and was {"reply": true}; 1 the helper ended the
// connection without replying; 2 usage; 3 no reply within the time limit; 4 cannot connect or
// send; 5 a reply other than true; 6 the uninstall work failed.
#include "kelDefine.h"
#include "kelToolCli.h"
#include "keluninst/keluninst_client.h"
#include "plat/yxServiceHost.h"
#include "yxCore/yxcPathUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

using namespace yx::plat;

namespace {

enum ExitStatus {
    kOk = 0,
    kEnded = 1,
    kUsage = 2,
    kTimedOut = 3,
    kNoService = 4,
    kNotTrue = 5,
    kWorkFailed = 6
};

// Where the product's files are, relative to this program: the uninstaller's folder in the
// product, with its trailing slash.
const std::string kSelfInProduct = [] {
    const std::string subpath = KEL_SETTING_UNINST_SUBPATH;
    return subpath.substr(0, subpath.rfind('/') + 1);
}();

const kel::tool::kelsTOOL kTool = {
    "keluninst",
    "keluninst\n"
    "       keluninst --request [--run-dir DIR] [--send LETTERS] [--count N] [--timeout MS]",
    "\n"
    "Demo uninstaller of the sandbox product. Without arguments, as the helper starts it: removes\n"
    "the product's Payload folder and appends a line to <product>/uninstall.record. With\n"
    "--request, as the companion client: asks the helper through the client library. With\n"
    "--send or --count as well, as a probe: one message per letter of LETTERS, on one connection:\n"
    "  r  {\"request\": \"uninstall\"}, then waits for its reply\n"
    "  e  {} (an empty dictionary), then waits for its reply\n"
    "  n  {\"request\": \"uninstall\"} without a reply context\n"
    "\n"
    "Options:\n"
    "  --run-dir DIR    the folder holding the helper's socket (default " KEL_SETTING_RUN_DIR ")\n"
    "  --send LETTERS   the messages to send (default r)\n"
    "  --count N        send the letters N times (default 1)\n"
    "  --timeout MS     how long to wait for each reply (default: until the reply or the end\n"
    "                   of the connection, however long the uninstall takes)\n"
    "  -h, --help       this text\n"
    "      --version    the program's version\n"
    "\n"
    "Exit status:\n"
    "  0  every awaited reply arrived and was {\"reply\": true} (or: the uninstall work was done)\n"
    "  1  the helper ended the connection without replying\n"
    "  2  usage error\n"
    "  3  no reply within the time limit\n"
    "  4  cannot connect or send\n"
    "  5  a reply other than true\n"
    "  6  the uninstall work failed\n",
};

// A whole number from low to high, from the command line or the environment.
bool ParseNumber(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

// ---- The uninstall work

// What a /proc/.../exe link names, or "".
std::string LinkTarget(const std::string& link)
{
    char buffer[4096];
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool ProductFolder(std::string& out)
{
    const std::string self = LinkTarget("/proc/self/exe");
    if (self.empty()) {
        return false;
    }
    const size_t slash = self.rfind('/');
    const size_t tail = kSelfInProduct.size();
    if (slash == std::string::npos || slash + 1 < tail ||
        self.compare(slash + 1 - tail, tail, kSelfInProduct) != 0) {
        return false;
    }
    out = self.substr(0, slash + 1 - tail);
    return true;
}

std::string OpenDescriptors()
{
    std::string list;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return "unknown";
    }
    const int own = dirfd(dir);
    std::vector<long> fds;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != own) {
            fds.push_back(fd);
        }
    }
    closedir(dir);
    std::sort(fds.begin(), fds.end());
    for (const long fd : fds) {
        list += (list.empty() ? "" : ",") + std::to_string(fd);
    }
    return list.empty() ? "none" : list;
}

bool RemovePayload(const std::string& product)
{
    const std::string payload = product + "Payload";
    DIR* dir = opendir(payload.c_str());
    if (dir == nullptr) {
        return errno == ENOENT; // already uninstalled
    }
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            ok = unlinkat(dirfd(dir), name.c_str(), 0) == 0 && ok;
        }
    }
    closedir(dir);
    return rmdir(payload.c_str()) == 0 && ok;
}

// Ends the product's running programs: SIGTERM, then SIGKILL for those still there after a
// few seconds. Returns how many there were; ok false when one could not be ended.
int StopPrograms(const std::string& product, bool& ok)
{
    const std::string self = LinkTarget("/proc/self/exe");
    std::vector<pid_t> running;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) {
        ok = false;
        return 0;
    }
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid <= 0 || pid == getpid()) {
            continue;
        }
        const std::string exe = LinkTarget("/proc/" + std::to_string(pid) + "/exe");
        if (exe.compare(0, product.size(), product) == 0 && exe != self) {
            running.push_back(static_cast<pid_t>(pid));
        }
    }
    closedir(dir);
    for (const pid_t pid : running) {
        ok = (kill(pid, SIGTERM) == 0 || errno == ESRCH) && ok;
    }
    for (const pid_t pid : running) {
        for (int i = 0; i < 50 && kill(pid, 0) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (kill(pid, SIGKILL) == 0) {
            ok = false; // it did not end when asked
        }
    }
    return static_cast<int>(running.size());
}

// Removes the files listed in <product>/placed.list; "$loghome$" is the console user's home.
bool RemovePlaced(const std::string& product, int& count)
{
    std::ifstream list(product + "placed.list");
    bool ok = true;
    for (std::string line; std::getline(list, line);) {
        if (line.empty()) {
            continue;
        }
        yx::cmn::yxString path = line;
        if (line.compare(0, std::strlen(yx::cmn::yxPATH_LOGHOME), yx::cmn::yxPATH_LOGHOME) == 0 &&
            !yx::cmn::yxcPathUtil::GetAbsolutePathName(line, path)) {
            ok = false; // nobody logged in: that user's files cannot be found
            continue;
        }
        if (unlink(path.c_str()) == 0) {
            ++count;
        } else if (errno != ENOENT) {
            ok = false;
        }
    }
    return ok;
}

// The effective capabilities, as /proc/self/status shows them.
std::string Capabilities()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, 7, "CapEff:") == 0) {
            return line.substr(line.find_first_not_of(" \t", 7));
        }
    }
    return "?";
}

// A user's name, or "?" when the user database does not know the uid.
std::string UserName(uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    char names[1024];
    return getpwuid_r(uid, &entry, names, sizeof names, &found) == 0 && found != nullptr ? found->pw_name
                                                                                         : "?";
}

// Who asked for this run, as "uid:name": the helper passes the number alone, in
// KEL_REQUEST_UID; the name is looked up here. "none" when started otherwise.
std::string Asker()
{
    const char* text = std::getenv(kel::cmn::kelREQUEST_UID_VARIABLE);
    long uid = 0;
    if (text == nullptr || !ParseNumber(text, 0, 0xfffffffe, uid)) {
        return "none";
    }
    return std::to_string(uid) + ":" + UserName(static_cast<uid_t>(uid));
}

int Uninstall()
{
    std::string product;
    if (!ProductFolder(product)) {
        return kWorkFailed;
    }
    // Whoever started it decides where this goes; the helper's journal must not be it.
    std::printf("keluninst: uninstalling %s\n", product.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "keluninst: removing the files of %s\n", product.c_str());
    const std::string fds = OpenDescriptors();
    bool stoppedAll = true;
    const int stopped = StopPrograms(product, stoppedAll);
    const bool removed = RemovePayload(product);
    int placed = 0;
    const bool placedAll = RemovePlaced(product, placed);

    char line[768];
    const int n = std::snprintf(
        line, sizeof line,
        "ran pid=%ld uid=%ld euid=%ld user=%s payload=%s caps=%s stopped=%d%s placed=%d%s asker=%s fds=%s\n",
        static_cast<long>(getpid()), static_cast<long>(getuid()), static_cast<long>(geteuid()),
        UserName(geteuid()).c_str(), removed ? "removed" : "kept", Capabilities().c_str(), stopped,
        stoppedAll ? "" : "+failed", placed, placedAll ? "" : "+failed", Asker().c_str(), fds.c_str());
    if (n <= 0 || static_cast<size_t>(n) >= sizeof line) {
        return kWorkFailed;
    }
    const std::string record = product + "uninstall.record";
    const int fd = open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return kWorkFailed;
    }
    const bool written = write(fd, line, static_cast<size_t>(n)) == n;
    return close(fd) == 0 && written && removed && stoppedAll && placedAll ? kOk : kWorkFailed;
}

// ---- The client

struct Request {
    std::string runDir = KEL_SETTING_RUN_DIR;
    std::string letters = "r";
    long count = 1;
    long timeoutMs = -1; // no limit
    bool probe = false;  // --send or --count: raw messages instead of the library's request
};

std::string Describe(const yxSvcDictionary& dictionary)
{
    std::string text = "{";
    for (const auto& [key, value] : dictionary) {
        text += (text.size() > 1 ? ", \"" : "\"") + key + "\": ";
        if (const bool* b = std::get_if<bool>(&value)) {
            text += *b ? "true" : "false";
        } else if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
            text += std::to_string(*i);
        } else {
            text += "\"" + std::get<std::string>(value) + "\"";
        }
    }
    return text + "}";
}

int SendOne(yxcSvcClient& client, char letter, int timeoutMs)
{
    yxSvcDictionary message;
    if (letter != 'e') {
        message["request"] = std::string("uninstall");
    }
    if (letter == 'n') {
        if (!client.Send(message, false)) {
            std::printf("cannot send\n");
            return kNoService;
        }
        std::printf("sent without a reply context\n");
        return kOk;
    }
    yxSvcDictionary reply;
    switch (client.SendAndWait(message, timeoutMs, reply)) {
    case yxeSvcClientResult::Reply: {
        std::printf("reply: %s\n", Describe(reply).c_str());
        const auto it = reply.find("reply");
        const bool isTrue = reply.size() == 1 && it != reply.end() &&
                            std::holds_alternative<bool>(it->second) && std::get<bool>(it->second);
        return isTrue ? kOk : kNotTrue;
    }
    case yxeSvcClientResult::TimedOut:
        std::printf("no reply within %d ms\n", timeoutMs);
        return kTimedOut;
    case yxeSvcClientResult::Ended:
        std::printf("no reply: the helper ended the connection\n");
        return kEnded;
    case yxeSvcClientResult::Failed:
        break;
    }
    std::printf("cannot send or receive\n");
    return kNoService;
}

// The request as a product's uninstaller makes it: through the client library.
int AskThroughLibrary(const Request& request)
{
    errno = 0;
    const int timeoutMs =
        request.timeoutMs < 0 ? KEL_UNINST_TIMEOUT_NONE : static_cast<int>(request.timeoutMs);
    switch (kel_uninst_request_at(request.runDir.c_str(), timeoutMs)) {
    case KEL_UNINST_ANSWERED:
        std::printf("reply: {\"reply\": true}\n");
        return kOk;
    case KEL_UNINST_NO_ANSWER:
        std::printf("no reply: the helper ended the connection\n");
        return kEnded;
    case KEL_UNINST_TIMED_OUT:
        std::printf("no reply within %d ms\n", timeoutMs);
        return kTimedOut;
    case KEL_UNINST_NO_HELPER:
        break;
    case KEL_UNINST_FAILED:
        std::printf("a reply other than true, or none that decodes\n");
        return kNotTrue;
    }
    kel::tool::SystemError(kTool, "cannot connect to " + request.runDir + "/" + kel::cmn::kelUNINST_HELPER,
                           errno);
    return kNoService;
}

int Ask(const Request& request)
{
    if (!request.probe) {
        return AskThroughLibrary(request);
    }
    yxcSvcClient client;
    errno = 0;
    if (!client.Connect(kel::cmn::kelUNINST_HELPER, request.runDir)) {
        kel::tool::SystemError(
            kTool, "cannot connect to " + request.runDir + "/" + kel::cmn::kelUNINST_HELPER, errno);
        return kNoService;
    }
    for (long round = 0; round < request.count; ++round) {
        for (const char letter : request.letters) {
            const int status = SendOne(client, letter, static_cast<int>(request.timeoutMs));
            std::fflush(stdout);
            if (status != kOk) {
                return status;
            }
        }
    }
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        return Uninstall();
    }
    enum { kRequest = 1, kRunDir, kSend, kCount, kTimeout };
    Request request;
    bool asked = false;
    std::vector<std::string> operands;
    const int parsed = kel::tool::Parse(
        kTool, argc, argv,
        {{"request", false, kRequest},
         {"run-dir", true, kRunDir},
         {"send", true, kSend},
         {"count", true, kCount},
         {"timeout", true, kTimeout}},
        [&](int id, const char* value) {
            switch (id) {
            case kRequest:
                asked = true;
                break;
            case kRunDir:
                request.runDir = value;
                break;
            case kSend:
                request.probe = true;
                request.letters = value;
                if (request.letters.empty() ||
                    request.letters.find_first_not_of("ren") != std::string::npos) {
                    return std::string("--send takes the letters r, e and n");
                }
                break;
            case kCount:
                request.probe = true;
                if (!ParseNumber(value, 1, 1000000, request.count)) {
                    return std::string("--count takes a number from 1 to 1000000");
                }
                break;
            case kTimeout:
                if (!ParseNumber(value, 1, 3600000, request.timeoutMs)) {
                    return std::string("--timeout takes milliseconds from 1 to 3600000");
                }
                break;
            }
            return std::string();
        },
        operands);
    if (parsed != kel::tool::kelCONTINUE) {
        return parsed;
    }
    if (!operands.empty()) {
        return kel::tool::UsageError(kTool, "unexpected argument '" + operands[0] + "'");
    }
    if (!asked) {
        return kel::tool::UsageError(kTool, "the client options need --request");
    }
    return Ask(request);
}
