// The uninstaller started as the helper's own child, clean, where no service manager starts it
// (kelUninstRun.h says what clean means and why this file is executed).
#pragma once

// Starts the file leased as fd and waits until it has ended: a native program from the
// descriptor itself, a "#!" script (script true) by path, once more confirmed to name the
// leased file. Runs nothing when the lease was broken or the path names another file.
// SIGINT and SIGQUIT are ignored and SIGCHLD blocked meanwhile, as system() does. False when
// no child could be created. request is the uninstaller's one variable besides PATH
// ("NAME=value"), kept by the caller until this returns.
bool kelfRunClean(int fd, const char* path, bool script, const char* request);
