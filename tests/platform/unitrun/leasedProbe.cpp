// A program for the leased-run tests that records how it was started, to "<argv[0]>.state":
// its arguments, executable, whole environment, umask, working folder, descriptors, signal
// state and session. Only what the caller passed reaches it, so the file goes beside the path.
#include "yxTestStartState.h"

#include <fstream>
#include <string>

int main(int argc, char** argv, char** envp)
{
    if (argc < 1) {
        return 1;
    }
    // Looked at before the output file is opened, which would be one more descriptor.
    const std::string state = yxtest::StartState(argc, argv, envp, yxtest::LinkTarget("/proc/self/exe"));
    std::ofstream(std::string(argv[0]) + ".state") << state;
    return 0;
}
