// Where a process's executable lives, decided from the kernel's own bookkeeping: no request
// reaches the file system that holds it.
//
// A file system that another user runs (FUSE, or an overlay with a FUSE layer) can stall every
// open and read of its files for as long as its daemon likes, and can hand the checker other
// bytes than it handed execve. A process in another user namespace can have mounted such a
// thing itself. So those are refused before the executable is opened for reading:
//  - a peer whose user namespace is not the checker's;
//  - an executable whose mount does not appear in the peer's own mount table (reached through
//    another namespace's /proc/<pid>/root, or a descriptor passed in from one);
//  - an executable on fuse, fuseblk or fuse.<subtype>;
//  - an executable on an overlay with a layer on any of these; overlays over overlays are
//    followed a few levels deep, deeper ones are refused. A layer the peer's table cannot place
//    (a relative path, or a path of the mounter's namespace, as under a container's overlay
//    root) is not grounds for refusal: see below.
// The executable is opened O_PATH (no open request), its mount read from
// /proc/self/fdinfo (statfs and statx would ask the file system), and the mount looked up in
// /proc/<pid>/mountinfo, which only prints what the kernel keeps. A genuine client in another
// mount namespace of the same user namespace (a sandboxed service) reads as any other.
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
// read. Ok: it may; UnsafeLocation: refused for one of the reasons above; ProcessGone or NoFile
// when the process or its executable cannot be looked at (pathFd stays -1).
yxeSignStatus yxfCheckExecutablePlace(pid_t pid, int& pathFd);

} // namespace plat
} // namespace yx
