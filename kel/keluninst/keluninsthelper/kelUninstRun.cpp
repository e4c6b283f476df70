#include "kelUninstRun.h"

#include "kelDefine.h"
#include "plat/yxLeasedRun.h"

#include <string>

namespace {

// What the uninstaller's unit is called: after the program it runs, so that a drop-in for it
// names the product.
constexpr char kUnitName[] = KEL_SETTING_VENDOR_DOMAIN ".keluninst.service";
constexpr char kUnitDescription[] = KEL_SETTING_PRODUCT_NAME " uninstaller";
// The uninstaller's search path, however the helper was started: with who asked, its whole
// environment (under systemd, besides the manager's own).
constexpr char kUninstPath[] = "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

} // namespace

keleUninstRun kelfRunUninstaller(int fd, const char* path, uid_t requester)
{
    // The number alone: a name would need a lookup that a directory service could stall.
    const std::string request =
        std::string(kel::cmn::kelREQUEST_UID_VARIABLE) + "=" + std::to_string(requester);
    const yx::plat::yxsLEASEDRUN run = {
        fd, path, kUnitName, std::string(kUnitDescription) + " (" + path + ")", {kUninstPath, request}};
    switch (yx::plat::yxfRunLeased(run)) {
    case yx::plat::yxeLeasedRun::Ended:
        return keleUninstRun::Ended;
    case yx::plat::yxeLeasedRun::NotLeasedFile:
        return keleUninstRun::NotChecked;
    case yx::plat::yxeLeasedRun::NotStarted:
        break;
    }
    return keleUninstRun::NotStarted;
}
