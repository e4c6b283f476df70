// Running the package and ELF tools from the packaging tests.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace pkgtest {

struct Run {
    int status = -1; // exit status; -1 when it could not run or did not exit
    std::string out; // standard output
    std::string err; // standard error
};

inline std::string Drain(int fd)
{
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return text;
}

// Runs argv[0] found on PATH. Standard error goes to a file so that neither pipe can fill up
// while the other is read.
inline Run Command(std::vector<std::string> argv, const std::string& errFile = "/dev/null")
{
    Run run;
    int out[2];
    if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) {
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        dup2(out[1], STDOUT_FILENO);
        if (err >= 0) {
            dup2(err, STDERR_FILENO);
        }
        std::vector<char*> args;
        for (std::string& a : argv) {
            args.push_back(&a[0]);
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    run.out = Drain(out[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    if (errFile != "/dev/null") {
        const int err = open(errFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (err >= 0) {
            run.err = Drain(err);
        }
    }
    return run;
}

// Whether a program of that name is on PATH.
inline bool HaveTool(const std::string& name)
{
    return Command({"sh", "-c", "command -v \"$0\" >/dev/null", name}).status == 0;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace pkgtest
