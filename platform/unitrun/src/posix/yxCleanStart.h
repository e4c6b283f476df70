// A leased program started as this process's own child, clean, where no service manager starts
// it (plat/yxLeasedRun.h says what clean means and why this file is executed).
#pragma once

namespace yx {
namespace plat {

// Starts the file leased as fd and waits until it has ended: a native program from the
// descriptor itself, a "#!" script (script true) by path, once more confirmed to name the
// leased file. A file that the kernel will not execute as it is (ENOEXEC: no "#!", not a
// native program) runs through /bin/sh, as execvp(3) and system(3) run such a file: the
// shell's $0 is the path, the environment and the rest of the clean state the same, and what
// the shell reads is the leased file itself, through this process's descriptor
// (". /proc/<self>/fd/<fd>", which lives as long as this process waits), not the path.
// Runs nothing when the lease was broken or the path names another file.
// SIGINT and SIGQUIT are ignored and SIGCHLD blocked meanwhile, as system() does. Starts are
// one at a time (a second caller waits for the first run to end). False when no child could
// be created. envp is the program's whole environment, null-terminated, kept by the caller
// until this returns.
bool yxfStartCleanChild(int fd, const char* path, bool script, char* const envp[]);

} // namespace plat
} // namespace yx
