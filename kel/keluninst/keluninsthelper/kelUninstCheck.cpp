#include "kelUninstCheck.h"

#include "kelDefine.h"
#include "kelUninstRequest.h"
#include "kelcUtil.h"
#include "plat/yxFdIo.h"
#include "plat/yxFileKind.h"
#include "plat/yxLeasedRun.h"
#include "plat/yxServiceHost.h"
#include "plat/yxSvcProcess.h"
#include "plat/yxSvcUnit.h"
#include "plat/yxcTrustedOwners.h"
#include "yxCore/yxcPathUtil.h"
#include "yxcZqCryptoManager.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

using kel::cmn::kelsINTEGRITY_TRACE;

namespace {

kelsUNINSTCHECK Check(const std::string& name)
{
    kelsUNINSTCHECK check;
    check.name = name;
    return check;
}

void Fail(kelsUNINSTCHECK& check, const std::string& sentence)
{
    // The first failure is the one the helper meets; later ones are added after it.
    check.sentence = check.verdict == keleCheckVerdict::Failed ? check.sentence + "; " + sentence : sentence;
    check.verdict = keleCheckVerdict::Failed;
}

void Skip(kelsUNINSTCHECK& check, const std::string& sentence)
{
    if (check.verdict == keleCheckVerdict::Ok) {
        check.verdict = keleCheckVerdict::Skipped;
        check.sentence = sentence;
    }
}

// The paths the helper uses, with the product folder moved to productDir.
struct Paths {
    std::string product;
    std::string module;
    std::string uninst;
};

Paths PathsFor(const std::string& productDir)
{
    Paths paths;
    paths.product = productDir.empty() || productDir.back() == '/' ? productDir : productDir + "/";
    paths.module = paths.product + yx::cmn::yxcPathUtil::GetFileName(kel::cmn::kelZQ_CRYPTO_LIB_PATH, true);
    paths.uninst = paths.product + kel::cmn::kelUNINST_SUBPATH;
    return paths;
}

// The helper's first step: nothing is loaded from a place another user could have changed.
void CheckTrust(const Paths& paths, const kelsINTEGRITY_TRACE& trace, bool noUninst, kelsUNINSTCHECK& check)
{
    const yx::plat::yxcTrustedOwners& trust = kelfUninstTrustedOwners();
    const struct {
        const char* role;
        const std::string& path;
    } roles[] = {{"the product folder", paths.product},
                 {"the module", paths.module},
                 {"the uninstaller", paths.uninst}};
    for (const auto& role : roles) {
        yx::plat::yxsTrustFault fault;
        if (trust.CheckPath(role.path, &fault)) {
            continue;
        }
        // A missing module or uninstaller breaks no owner's rule; its own check says it is missing.
        const bool missingFile = !fault.looked && fault.path == role.path && role.path.back() != '/';
        if (!missingFile) {
            // The helper stops at the first path that breaks the rule; so does the answer.
            Fail(check, std::string(role.role) + ": " + yx::plat::yxfTrustFaultText(fault));
            return;
        }
    }
    if (trace.untrusted) {
        Fail(check, "the information file's lookup: " + yx::plat::yxfTrustFaultText(trace.trustFault));
    } else if (noUninst) {
        Skip(
            check,
            "the information file is looked up from the uninstaller, which is not a regular file that can be "
            "opened");
    }
}

void NoteModule(const yxsZqModuleReport& report, kelsUNINSTCHECK& check)
{
    check.notes.push_back("signed by team " + (report.team.empty() ? std::string("(none)") : report.team) +
                          ", the vendor's team is " KEL_SETTING_TEAM_ID);
    for (const yx::plat::yxsCertificateDescription& cert : report.certificates) {
        check.notes.push_back("certificate " + cert.subject + ": valid from " + cert.notBefore + " until " +
                              cert.notAfter);
    }
}

// What the integrity check found about the information file itself.
void CheckInfoFile(const kelsINTEGRITY_TRACE& trace, bool noUninst, bool haveModule, kelsUNINSTCHECK& check)
{
    if (noUninst) {
        Skip(check, "it is looked up from the uninstaller, which is not a regular file that can be opened");
        return;
    }
    if (!trace.infoPath.empty()) {
        check.notes.push_back("found at " + trace.infoPath);
    }
    switch (trace.stage) {
    case kel::cmn::keleIntegrityStage::Locate:
        if (trace.untrusted) {
            Fail(check, "its lookup passes a path that the trusted-owner rule refuses: " +
                            yx::plat::yxfTrustFaultText(trace.trustFault));
        } else {
            Fail(check, trace.fault);
        }
        return;
    case kel::cmn::keleIntegrityStage::Decrypt:
        if (!haveModule) {
            Skip(check,
                 "it is a regular file within the size bound, but without a working module it cannot be "
                 "decrypted");
            return;
        }
        [[fallthrough]];
    case kel::cmn::keleIntegrityStage::Read:
    case kel::cmn::keleIntegrityStage::Nesting:
    case kel::cmn::keleIntegrityStage::Parse:
        Fail(check, trace.infoPath + ": " + trace.fault);
        return;
    default:
        return; // it was read, decrypted and parsed
    }
}

void CheckUninstaller(const Paths& paths, const kelsINTEGRITY_TRACE& trace, const std::string& openFault,
                      bool infoRead, kelsUNINSTCHECK& check)
{
    if (!openFault.empty()) {
        Fail(check, paths.uninst + ": " + openFault);
    } else {
        check.notes.push_back("a read lease can be taken on it");
    }
    if (!trace.recordedHash.empty()) {
        check.notes.push_back("recorded SHA-256 " + trace.recordedHash +
                              (trace.recordedSubHash.empty() ? "" : " (or " + trace.recordedSubHash + ")"));
    }
    if (!trace.actualHash.empty()) {
        check.notes.push_back("actual SHA-256   " + trace.actualHash);
    }
    if (trace.stage == kel::cmn::keleIntegrityStage::Entry ||
        trace.stage == kel::cmn::keleIntegrityStage::Hash) {
        Fail(check, trace.fault);
    } else if (!infoRead && check.verdict == keleCheckVerdict::Ok) {
        Skip(check, "its entry cannot be looked at without a readable information file");
    }
}

void CheckService(const std::string& runDir, kelsUNINSTCHECK& check)
{
    const std::string unit = std::string(kel::cmn::kelUNINST_HELPER) + ".socket";
    std::string state;
    std::string why;
    check.notes.push_back(yx::plat::yxfSvcUnitState(unit, state, &why) ? unit + ": " + state
                                                                       : unit + ": unknown, " + why);
    const std::string socket =
        (runDir.empty() || runDir.back() == '/' ? runDir : runDir + "/") + kel::cmn::kelUNINST_HELPER;
    yx::plat::yxcSvcClient client;
    if (!client.Connect(kel::cmn::kelUNINST_HELPER, runDir)) {
        Fail(check, "nothing accepts a connection at " + socket + ": " + std::strerror(errno));
        return;
    }
    client.Close();
    check.notes.push_back(socket + " accepts a connection");
}

} // namespace

std::vector<kelsUNINSTCHECK> kelfCheckUninstRequest(const std::string& productDir, const std::string& runDir)
{
    const Paths paths = PathsFor(productDir);
    kelsUNINSTCHECK trust = Check("trusted owners");
    kelsUNINSTCHECK module = Check("module");
    kelsUNINSTCHECK info = Check("information file");
    kelsUNINSTCHECK uninst = Check("uninstaller");
    kelsUNINSTCHECK service = Check("service");

    // The module, verified and loaded as the helper does it, but into a manager of this check's
    // own: a module that fails to load is not deleted.
    const yx::plat::yxcTrustedOwners& owners = kelfUninstTrustedOwners();
    yxsZqModuleReport report;
    const std::unique_ptr<yxcZqCryptoManager> manager =
        yxcZqCryptoManager::Diagnose(paths.module, owners, report);
    NoteModule(report, module);
    if (!manager) {
        Fail(module, paths.module + ": " + report.fault);
    }

    // The uninstaller, opened and leased as the helper opens it; the lease goes when the check
    // is done with it. When that fails the check goes on with a plain descriptor, so that the
    // information file is still looked at; it is only ever a regular file, so hashing it cannot
    // block.
    std::string openFault;
    const yx::plat::yxcFd leased(yx::plat::yxfOpenLeased(paths.uninst.c_str(), owners, &openFault));
    // Nothing at all at the path, not even a link: what "does not exist" says.
    std::error_code unseen;
    const bool uninstMissing =
        !leased.IsOpen() && !std::filesystem::exists(std::filesystem::symlink_status(paths.uninst, unseen));
    yx::plat::yxcFd plain;
    if (!leased.IsOpen() && !uninstMissing) {
        plain.Reset(yx::plat::yxfOpenRegularFile(paths.uninst));
    }

    kelsINTEGRITY_TRACE trace;
    {
        kelcUtil util = manager ? kelcUtil(manager.get()) : kelcUtil();
        util.SetTrustedOwners(&owners);
        util.CheckOpenFileIntegrity(paths.uninst, leased.IsOpen() ? leased.Get() : plain.Get(),
                                    kel::cmn::kelUNINST, &trace);
    }
    if (uninstMissing) {
        openFault = "it does not exist";
    }

    // Without an open uninstaller the integrity check never reaches the information file.
    const bool noUninst = !leased.IsOpen() && !plain.IsOpen();
    CheckTrust(paths, trace, noUninst, trust);
    CheckInfoFile(trace, noUninst, manager != nullptr, info);
    const bool infoRead = trace.stage == kel::cmn::keleIntegrityStage::Entry ||
                          trace.stage == kel::cmn::keleIntegrityStage::Hash ||
                          trace.stage == kel::cmn::keleIntegrityStage::Passed;
    CheckUninstaller(paths, trace, openFault, infoRead, uninst);
    CheckService(runDir, service);
    return {trust, module, info, uninst, service};
}

std::vector<kelsRUNNING_HELPER> kelfRunningHelpers(const std::string& productDir)
{
    const Paths paths = PathsFor(productDir);
    std::vector<kelsRUNNING_HELPER> helpers;
    for (const yx::plat::yxsRunningProcess& process : yx::plat::yxfProcessesRunning(KEL_CHECK_HELPER_EXE)) {
        kelsRUNNING_HELPER helper;
        helper.pid = static_cast<int>(process.pid);
        helper.started = process.startedText;
        helper.executableReplaced = process.executableReplaced;
        const yx::plat::yxsMappedFile module = yx::plat::yxfProcessMapsFile(process.pid, paths.module);
        helper.holdsModule = module.found;
        helper.moduleReplaced = module.found && !module.sameFile;
        helpers.push_back(helper);
    }
    return helpers;
}

bool kelfWouldServe(const std::vector<kelsUNINSTCHECK>& checks)
{
    for (const kelsUNINSTCHECK& check : checks) {
        if (check.verdict == keleCheckVerdict::Failed) {
            return false;
        }
    }
    return !checks.empty();
}
