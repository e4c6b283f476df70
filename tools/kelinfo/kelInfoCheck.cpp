#include "kelInfoCheck.h"

#include "kelDefine.h"
#include "kelUninstCheck.h"

#include <cstdio>
#include <vector>

int kelfRunInfoCheck(const std::string& productDir, bool quiet)
{
    const std::vector<kelsUNINSTCHECK> checks = kelfCheckUninstRequest(
        productDir.empty() ? KEL_SETTING_PRODUCT_DIR : productDir, KEL_SETTING_RUN_DIR);
    for (const kelsUNINSTCHECK& check : checks) {
        if (quiet && check.verdict == kelCHECK_OK) {
            continue;
        }
        switch (check.verdict) {
        case kelCHECK_OK:
            std::printf("%s: ok\n", check.name.c_str());
            break;
        case kelCHECK_FAILED:
            std::printf("%s: FAILED: %s\n", check.name.c_str(), check.sentence.c_str());
            break;
        case kelCHECK_SKIPPED:
            std::printf("%s: not checked: %s\n", check.name.c_str(), check.sentence.c_str());
            break;
        }
        if (!quiet) {
            for (const std::string& note : check.notes) {
                std::printf("    %s\n", note.c_str());
            }
        }
    }
    const bool serve = kelfWouldServe(checks);
    if (!quiet || !serve) {
        std::printf("verdict: %s\n",
                    serve ? "the helper would serve the genuine uninstaller"
                          : "the helper would refuse: it ends without a reply and runs nothing");
    }
    return serve ? 0 : 1;
}
