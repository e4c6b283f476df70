// Where a process's executable lives, decided from the kernel's own bookkeeping: no request
// reaches the file system that holds it.
//
// A file system that another user runs (FUSE, or an overlay with a FUSE layer) can stall every
// open and read of its files for as long as its daemon likes, and can hand the checker other
// bytes than it handed execve. A process in another user namespace can have mounted such a
// thing itself. So those are refused before the executable is opened for reading:
//  - a peer whose user namespace is not the checker's;
//  - an executable whose mount is not in the peer's own mount namespace (reached through
//    another namespace's /proc/<pid>/root, or a descriptor passed in from one);
//  - an executable on fuse, fuseblk or fuse.<subtype>;
//  - an executable on an overlay with a layer on any of these; overlays over overlays are
//    followed a few levels deep, deeper ones are refused. A layer the view cannot place (a
//    relative path, or a path of the mounter's namespace, as under a container's overlay root)
//    is not grounds for refusal: see yxExecutablePlace.cpp.
// The executable is opened O_PATH (no open request), its mount read from /proc/self/fdinfo
// (statfs and statx would ask the file system), and the mount looked up by its id in a mount
// table, which only prints what the kernel keeps. A table is read as a stream, one bounded line
// at a time, keeping only the mount's own line and its layers' holders: no user can make a
// table too long to be read, however many mounts they add. A genuine client in another mount
// namespace of the same user namespace (a sandboxed service) reads as any other.
//
// Which tables may place the mount. A mount id names one mount of one namespace, and the O_PATH
// descriptor holds that mount, so its id cannot pass to another while the check runs: whichever
// table shows the id shows that mount's own type and options. The tables read are all views of
// the peer's own mount namespace, so a mount of another namespace is shown by none:
//  1. the peer's /proc/<pid>/mountinfo. It shows the mounts reachable from the peer's root,
//     which is every mount a process that is not in a chroot can run from; this is the ordinary
//     case and the only table read there.
//  2. The whole namespace, for a peer in a chroot (which only root can make; a peer in another
//     user namespace was refused above), whose executable's mount lies outside its root:
//     - the checker's own /proc/self/mountinfo when it shares the peer's namespace;
//     - init's (/proc/1/mountinfo) when init shares it: init's root is, as a system boots, the
//       root of its namespace (this is the view a checker confined to a namespace of its own,
//       as under its unit, has of a chroot on the host);
//     - else the table a thread opens after entering the peer's namespace alone (setns sets its
//       root to the namespace's root): whole by construction, but it needs CAP_SYS_ADMIN and
//       CAP_SYS_CHROOT, so a checker without them places such a mount through the first two
//       only.
//     A mount shown by none of them is refused. None needs to show the whole namespace to be
//     sound: a table that shows the id shows that very mount (see above).
// Each table is judged by the same rules (FUSE refused wherever it is, overlays by their
// layers, placed in the table that showed the overlay).
//
// Overlay layers are matched by path against the mount points of the table, as the overlay
// records them at mount time; a layer reached through a symbolic link could be misplaced, and one
// named in another mount namespace cannot be placed at all. Only root can mount an overlay in a
// mount namespace of the checker's user namespace (mounts made in a less privileged namespace
// never propagate into it), so either takes root's own doing; the deadline on reading the
// executable (the sender check's) is what covers it.
#pragma once

#include "plat/yxcCodeSign.h"

#include <sys/types.h>

#include <cstdint>

namespace yx {
namespace plat {

// Kernel identity of an open file: its mount and inode number, from /proc/self/fdinfo.
struct yxsFileIdentity {
    uint64_t mountId = 0;
    uint64_t inode = 0;
    bool operator==(const yxsFileIdentity& o) const { return mountId == o.mountId && inode == o.inode; }
};

// Reads the identity of fd (any descriptor, O_PATH included); false when fdinfo does not say.
bool yxfFileIdentity(int fd, yxsFileIdentity& out);

// Opens /proc/<pid>/exe O_PATH into pathFd (the caller closes it) and decides whether it may be
// read. Ok: it may, and identity is the file's; UnsafeLocation: refused for one of the reasons
// above; ProcessGone or NoFile when the process or its executable cannot be looked at (pathFd
// stays -1).
yxeSignStatus yxfCheckExecutablePlace(pid_t pid, int& pathFd, yxsFileIdentity& identity);

} // namespace plat
} // namespace yx
