// A service for the tests: serves one name with the host's main queue and reports every
// event it sees as one line on standard output. Replies carry "reply" = true and, for each
// key of the message, "echo:<key>" = true, so a test can tell replies apart.
//   svcTestServer <run dir> <service name> [--delay-ms N] [--require REQUIREMENT]
// A message with the key "verified" marks its connection verified; one with "cancel" ends it
// unanswered. Exits 1 when the listener cannot be created; a message with the key "exit" makes it exit 0
// from inside its handler, as a service does on a failed request (a leak checker then sees
// whatever the host failed to release).
#include "plat/yxSenderVerify.h"
#include "plat/yxServiceHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace yx::plat;

namespace {

int g_delayMs = 0;
const char* g_requirement = nullptr;
int g_nextConnection = 0;

void Say(const std::string& line)
{
    const std::string text = line + "\n";
    if (write(STDOUT_FILENO, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        _exit(3);
    }
}

// The pid a pidfd refers to, as the kernel reports it; -1 without one.
long PidOfPidfd(int pidfd)
{
    if (pidfd < 0) {
        return -1;
    }
    std::ifstream in("/proc/self/fdinfo/" + std::to_string(pidfd));
    std::string key;
    while (in >> key) {
        if (key == "Pid:") {
            long pid = -1;
            in >> pid;
            return pid;
        }
    }
    return -1;
}

const char* ErrorName(yxeSvcError e)
{
    switch (e) {
    case yxeSvcError::None:
        return "none";
    case yxeSvcError::PeerEnded:
        return "peer-ended";
    case yxeSvcError::BadRecord:
        return "bad-record";
    case yxeSvcError::Evicted:
        return "evicted";
    case yxeSvcError::SendFailed:
        return "send-failed";
    case yxeSvcError::Cancelled:
        return "cancelled";
    }
    return "?";
}

void OnMessage(int n, const yxSvcObject& event)
{
    if (g_requirement != nullptr) {
        if (!yxfVerifySender(event, g_requirement)) {
            Say("dropped " + std::to_string(n));
            yxfSvcCancel(yxfSvcGetRemoteConnection(event));
            return;
        }
        yxfSvcMarkVerified(yxfSvcGetRemoteConnection(event));
    }
    // The service's verdicts, on request.
    if (yxfSvcGetDictionary(event).count("verified") != 0) {
        yxfSvcMarkVerified(yxfSvcGetRemoteConnection(event));
    }
    if (yxfSvcGetDictionary(event).count("cancel") != 0) {
        yxfSvcCancel(yxfSvcGetRemoteConnection(event));
        Say("cancelled " + std::to_string(n));
        return;
    }
    if (yxfSvcGetDictionary(event).count("exit") != 0) {
        std::exit(0);
    }
    if (g_delayMs > 0) {
        usleep(static_cast<useconds_t>(g_delayMs) * 1000);
    }
    std::string keys;
    const yxSvcObject reply = yxfSvcCreateReply(event);
    for (const auto& entry : yxfSvcGetDictionary(event)) {
        keys += (keys.empty() ? "" : ",") + entry.first;
        yxfSvcSetBool(reply, "echo:" + entry.first, true);
    }
    if (reply) {
        yxfSvcSetBool(reply, "reply", true);
        yxfSvcSendMessage(yxfSvcGetRemoteConnection(event), reply);
    }
    Say("message " + std::to_string(n) + " keys=" + keys + " reply=" + (reply ? "1" : "0"));
}

void OnConnection(const yxSvcConnection& peer)
{
    const int n = ++g_nextConnection;
    yxsSVCPEER who;
    if (yxfSvcGetPeer(peer, who)) {
        Say("connect " + std::to_string(n) + " pid=" + std::to_string(who.pid) +
            " uid=" + std::to_string(who.uid) + " gid=" + std::to_string(who.gid) +
            " pidfd=" + std::to_string(PidOfPidfd(who.pidfd)));
    } else {
        Say("connect " + std::to_string(n) + " unknown");
    }
    yxfSvcSetEventHandler(peer, [n, peer](const yxSvcObject& event) {
        if (yxfSvcGetType(event) == yxeSvcType::Error) {
            Say("error " + std::to_string(n) + " " + ErrorName(yxfSvcGetError(event)));
        } else {
            OnMessage(n, event);
        }
    });
    yxfSvcResume(peer);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        return 2;
    }
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--delay-ms") == 0) {
            g_delayMs = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--require") == 0) {
            g_requirement = argv[i + 1];
        } else {
            return 2;
        }
    }
    const yxSvcConnection listener = yxfSvcCreateListener(argv[2], argv[1]);
    if (!listener) {
        return 1;
    }
    yxfSvcSetListenerHandler(listener, OnConnection);
    yxfSvcResume(listener);
    Say("ready");
    yxfSvcMain();
}
