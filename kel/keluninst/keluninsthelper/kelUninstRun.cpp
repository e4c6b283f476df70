/*
 * Runs the leased uninstaller through yxfRunLeased with a unit name, a description naming the
 * path, and an environment of only the fixed PATH and the requester's uid, then turns its outcome
 * into the helper's own result.
 */
#include "kelUninstRun.h"

#include "kelDefine.h"
#include "plat/yxLeasedRun.h"

#include <string>

keleUninstRun kelfRunUninstaller(int fd, const char* path, uid_t requester)
{
    // The number alone: a name would need a lookup that a directory service could stall.
    const std::string request =
        std::string(kel::cmn::kelREQUEST_UID_VARIABLE) + "=" + std::to_string(requester);
    const yx::plat::yxsLEASEDRUN run = {fd,
                                        path,
                                        kel::cmn::kelUNINST_UNIT,
                                        std::string(kel::cmn::kelUNINST_UNIT_DESCRIPTION) + " (" + path + ")",
                                        {kel::cmn::kelUNINST_ENV_PATH, request}};
    switch (yx::plat::yxfRunLeased(run)) {
    case yx::plat::yxeLeasedRun::Ended:
        return keleUninstRun::Ended;
    // The path named a file other than the leased one, which the request treats as failing the
    // integrity check.
    case yx::plat::yxeLeasedRun::NotLeasedFile:
        return keleUninstRun::NotChecked;
    case yx::plat::yxeLeasedRun::NotStarted:
        break;
    }
    // Reached for NotStarted and for any outcome the switch does not list.
    return keleUninstRun::NotStarted;
}
