// Demo uninstaller of the sandbox product, signed as the product's uninstaller.
//
//   keluninst
//       As the helper starts it: removes the product's Payload folder and appends one line to
//       <product>/uninstall.record saying that it ran, as which user, and which descriptors it
//       found open. The product folder is the one this copy of the program lies in
//       (<product>/KEL/keluninst.app/Contents/MacOS/keluninst).
//   keluninst --request [--run-dir DIR] [--send LETTERS] [--count N] [--timeout MS]
//       As the companion client: connects to the helper's service in DIR and sends one message
//       per letter (the whole run of letters N times), on one connection, in order:
//         r  {"request": "uninstall"}, then waits for its reply
//         e  {} (an empty dictionary), then waits for its reply
//         n  {"request": "uninstall"} without a reply context (nothing to wait for; the
//            helper only serves a sender that is still running, so follow it with r or e)
//       Prints one line per message. The defaults: the installed service's run dir, "r", 1,
//       10000 ms.
//
// Exit status: 0 every awaited reply arrived and was {"reply": true}; 1 the helper ended the
// connection without replying; 2 usage; 3 no reply within the time limit; 4 cannot connect or
// send; 5 a reply other than true; 6 the uninstall work failed.
#include "kelDefine.h"
#include "kelToolCli.h"
#include "plat/yxServiceHost.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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

// Where the product's files are, relative to this program.
constexpr char kSelfInProduct[] = "KEL/keluninst.app/Contents/MacOS/";

const kel::tool::kelsTOOL kTool = {
    "keluninst",
    "keluninst\n"
    "       keluninst --request [--run-dir DIR] [--send LETTERS] [--count N] [--timeout MS]",
    "\n"
    "Demo uninstaller of the sandbox product. Without arguments, as the helper starts it: removes\n"
    "the product's Payload folder and appends a line to <product>/uninstall.record. With\n"
    "--request, as the companion client: asks the helper, one message per letter of LETTERS:\n"
    "  r  {\"request\": \"uninstall\"}, then waits for its reply\n"
    "  e  {} (an empty dictionary), then waits for its reply\n"
    "  n  {\"request\": \"uninstall\"} without a reply context\n"
    "\n"
    "Options:\n"
    "  --run-dir DIR    the folder holding the helper's socket (default " KEL_SETTING_RUN_DIR ")\n"
    "  --send LETTERS   the messages to send (default r)\n"
    "  --count N        send the letters N times (default 1)\n"
    "  --timeout MS     how long to wait for each reply (default 10000)\n"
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

// ---- The uninstall work

bool ProductFolder(std::string& out)
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return false;
    }
    const std::string self(buffer, static_cast<size_t>(n));
    const size_t slash = self.rfind('/');
    const size_t tail = std::strlen(kSelfInProduct);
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

int Uninstall()
{
    std::string product;
    if (!ProductFolder(product)) {
        return kWorkFailed;
    }
    const std::string fds = OpenDescriptors();
    const bool removed = RemovePayload(product);

    std::string user = "?";
    passwd entry{};
    passwd* found = nullptr;
    char names[1024];
    if (getpwuid_r(geteuid(), &entry, names, sizeof names, &found) == 0 && found != nullptr) {
        user = found->pw_name;
    }
    char line[512];
    const int n =
        std::snprintf(line, sizeof line, "ran pid=%ld uid=%ld euid=%ld user=%s payload=%s fds=%s\n",
                      static_cast<long>(getpid()), static_cast<long>(getuid()), static_cast<long>(geteuid()),
                      user.c_str(), removed ? "removed" : "kept", fds.c_str());
    if (n <= 0 || static_cast<size_t>(n) >= sizeof line) {
        return kWorkFailed;
    }
    const std::string record = product + "uninstall.record";
    const int fd = open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return kWorkFailed;
    }
    const bool written = write(fd, line, static_cast<size_t>(n)) == n;
    return close(fd) == 0 && written && removed ? kOk : kWorkFailed;
}

// ---- The client

struct Request {
    std::string runDir = KEL_SETTING_RUN_DIR;
    std::string letters = "r";
    long count = 1;
    long timeoutMs = 10000;
};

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

int Ask(const Request& request)
{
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
                request.letters = value;
                if (request.letters.empty() ||
                    request.letters.find_first_not_of("ren") != std::string::npos) {
                    return std::string("--send takes the letters r, e and n");
                }
                break;
            case kCount:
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
