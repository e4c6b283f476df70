// Prints GetSHA2FromFile of each path given, like sha256sum, for timing against it.
#include "yxCrypto/yxcHash.h"

#include <cstdio>

int main(int argc, char** argv)
{
    yx::cmn::yxcHash hash;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const yx::cmn::yxString text = hash.GetSHA2FromFile(argv[i]);
        if (text.empty()) {
            std::fprintf(stderr, "sha2_file: cannot hash %s\n", argv[i]);
            status = 1;
            continue;
        }
        std::printf("%s  %s\n", text.c_str(), argv[i]);
    }
    return status;
}
