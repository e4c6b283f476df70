// Sender verification: stands in for testing a message's sending process against a
// code-signing requirement.
//
// The service host records the peer when it accepts the connection: pid, uid and gid as of
// connect (SO_PEERCRED) and a pidfd for that process (SO_PEERPIDFD, or pidfd_open right at
// accept on kernels without it). For each message, the peer's executable (/proc/<pid>/exe) is
// checked against the requirement by the code-signature layer, which then confirms through
// the pidfd that the same process is still alive. Anything short of a pass is a failure.
//
// Residual races: a peer may execve another program after sending (same pid, same pidfd), and
// on kernels without SO_PEERPIDFD a peer that exits at once may have its pid reused before
// accept. The helper never acts on a message's contents: whoever sends, all a message can
// cause is running the genuine, hash-checked uninstaller, so the worst any race can achieve
// is exactly that.
#pragma once

#include "plat/yxServiceHost.h"

#include <string>

namespace yx {
namespace plat {

// True only when the process that sent message meets requirement.
bool yxfVerifySender(const yxSvcObject& message, const std::string& requirement);

} // namespace plat
} // namespace yx
