// What the helper's benchmarks share: starting a program quietly, waiting for it, and timing a
// call over many runs.
#pragma once

#include "support/BenchStats.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace benchproc {

// Starts argv[0] with standard input and output on /dev/null and no other descriptor but 2.
inline pid_t Spawn(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || close_range(3, ~0U, 0) != 0) {
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The exit status of pid, or -1 when it did not exit normally.
inline int WaitFor(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Mean time of one call over n, in microseconds, appended to samples; false when a call failed.
inline bool Time(int n, const std::function<bool()>& call, std::vector<double>& samples)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        if (!call()) {
            return false;
        }
    }
    samples.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / n);
    return true;
}

using benchstats::Median;

} // namespace benchproc
