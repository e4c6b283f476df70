// Sender verification: stands in for testing a message's sending process against a
// code-signing requirement.
//
// The service host records the peer when it accepts the connection: pid, uid and gid as of
// connect (SO_PEERCRED) and a pidfd for that process (SO_PEERPIDFD, or pidfd_open right at
// accept on kernels without it). For each message, the peer's executable (/proc/<pid>/exe) is
// checked against the requirement by the code-signature layer, which then confirms through
// the pidfd that the same process is still alive. Anything short of a pass is a failure.
//
// What is refused, and why (any refusal drops the message; the helper cancels the connection):
//  - a message on a connection whose peer credentials could not be had (no SO_PEERCRED);
//  - a peer in another user namespace: it may have mounted whatever it likes, FUSE included,
//    and under it a file system can answer the helper's reads as it pleases, or never;
//  - an executable on FUSE, directly or as a layer of an overlay, or on a mount the peer's own
//    mount table does not show: its daemon, run by another user, could stall every open and
//    read and could hand the helper other bytes than execve got. Decided without a request to
//    that file system (yxcCodeSign.h, yxfCheckProcess). A genuine client in another mount
//    namespace of the same user namespace (a sandboxed service) is still served;
//  - an executable whose signature, chain or requirement fails, cheapest checks first: the
//    block's size and certificate count before anything is decoded, the hash last;
//  - a peer that ended or ran another file while it was checked (its pidfd);
//  - a check that gives no verdict within yxSENDER_CHECK_DEADLINE_MS: the second line against
//    stalls nobody foresaw. The check runs in a worker process (yxBoundedCheck.h), started once
//    and reused from message to message, that is killed and abandoned at the deadline, so the helper's one thread goes on serving; a user whose
//    worker is still stuck is refused at once until it ends. The genuine client's check takes
//    a few milliseconds, so the deadline only ever ends a stall.
//
// Residual races: a peer may execve another program after sending (same pid, same pidfd), and
// on kernels without SO_PEERPIDFD a peer that exits at once may have its pid reused before
// accept. The helper never acts on a message's contents: whoever sends, all a message can
// cause is running the genuine, hash-checked uninstaller, so the worst any race can achieve
// is exactly that.
//
// What this verification does not cover, as measured:
//  - a process connects, forks a child that is not signed and keeps the socket, then execs
//    the genuine client; the child sends, and is served (the peer recorded at accept is the
//    parent, which by then is the genuine client);
//  - code injected into the genuine client (LD_PRELOAD, or ptrace by its own user) is served:
//    the check covers the executable, not what runs inside the process;
//  - without SO_PEERPIDFD, the pid-reuse window lasts as long as the helper is busy, since the
//    pidfd is only opened when the helper gets round to accepting.
// None of these gains more than running the genuine, hash-checked uninstaller: the helper
// reads nothing from the message, and what it runs, how, and from which file is fixed by the
// build and checked on every request, whoever sends it.
#pragma once

#include "plat/yxServiceHost.h"

#include <string>

namespace yx {
namespace plat {

inline constexpr int yxSENDER_CHECK_DEADLINE_MS = 3000;

// True only when the process that sent message meets requirement.
bool yxfVerifySender(const yxSvcObject& message, const std::string& requirement);
// The same for a peer already known: the check in the reused, deadline-bound checker.
bool yxfVerifyPeer(const yxsSVCPEER& peer, const std::string& requirement);

} // namespace plat
} // namespace yx
