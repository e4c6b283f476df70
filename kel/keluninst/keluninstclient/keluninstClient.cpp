// The client library: one request to the helper on a connection of its own, through the
// service host's client side.
#include "keluninst/keluninst_client.h"

#include "kelDefine.h"
#include "plat/yxServiceHost.h"

#include <cerrno>
#include <string>
#include <variant>

using namespace yx::plat;

namespace {

// Turns one uninstall request into a result code. Request checks the time limit, connects to the
// helper's socket in the given or built-in run directory, sends the request asking for a reply,
// and waits on that same connection. A failed connect or send gives NO_HELPER with errno kept;
// otherwise the wait's outcome is mapped, with ANSWERED only when IsTrue accepts the reply.
bool IsTrue(const yxSvcDictionary& reply)
{
    const auto it = reply.find("reply");
    return reply.size() == 1 && it != reply.end() && std::holds_alternative<bool>(it->second) &&
           std::get<bool>(it->second);
}

kel_uninst_result Request(const char* runDir, int timeoutMs)
{
    // Below -1 is out of range; -1 itself passes through unchanged to the wait as "no limit".
    if (timeoutMs < KEL_UNINST_TIMEOUT_NONE) {
        return KEL_UNINST_FAILED;
    }
    if (timeoutMs == KEL_UNINST_TIMEOUT_DEFAULT) {
        timeoutMs = KEL_UNINST_DEFAULT_TIMEOUT_MS;
    }
    // Cleared so that a failure that sets no errno is reported as ECONNREFUSED rather than a stale
    // value.
    errno = 0;
    yxcSvcClient client;
    std::uint64_t id = 0;
    const yxSvcDictionary request = {{"request", std::string("uninstall")}};
    if (!client.Connect(kel::cmn::kelUNINST_HELPER, runDir != nullptr ? runDir : KEL_SETTING_RUN_DIR) ||
        !client.Send(request, true, &id)) {
        const int why = errno != 0 ? errno : ECONNREFUSED; // the closing must not change it
        client.Close();
        errno = why;
        return KEL_UNINST_NO_HELPER;
    }
    yxSvcDictionary reply;
    switch (client.WaitForReply(id, timeoutMs, reply)) {
    case yxeSvcClientResult::Reply:
        // Exactly one key is required: {"reply": true, "x": 1} gives FAILED, as does {"reply":
        // false}.
        return IsTrue(reply) ? KEL_UNINST_ANSWERED : KEL_UNINST_FAILED;
    case yxeSvcClientResult::TimedOut:
        return KEL_UNINST_TIMED_OUT;
    case yxeSvcClientResult::Ended:
        return KEL_UNINST_NO_ANSWER;
    case yxeSvcClientResult::Failed:
        break;
    }
    return KEL_UNINST_FAILED;
}

} // namespace

extern "C" kel_uninst_result kel_uninst_request(int timeout_ms)
{
    return Request(nullptr, timeout_ms);
}

extern "C" kel_uninst_result kel_uninst_request_at(const char* run_dir, int timeout_ms)
{
    return Request(run_dir, timeout_ms);
}

// A value outside the enumeration matches no case and also falls through to "failed".
extern "C" const char* kel_uninst_result_text(kel_uninst_result result)
{
    switch (result) {
    case KEL_UNINST_ANSWERED:
        return "answered";
    case KEL_UNINST_NO_ANSWER:
        return "no answer: the helper ended the connection";
    case KEL_UNINST_TIMED_OUT:
        return "no answer within the time limit";
    case KEL_UNINST_NO_HELPER:
        return "no helper: cannot connect or send";
    case KEL_UNINST_FAILED:
        break;
    }
    return "failed";
}
