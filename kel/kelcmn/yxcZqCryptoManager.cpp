#include "yxcZqCryptoManager.h"

#include "kelBuildSettings.h"
#include "plat/yxcCodeSign.h"
#include "plat/yxcTrustedOwners.h"
#include "yxCore/yxcFileUtil.h"
#include "yxCore/yxcStringUtil.h"
#include "yxZqModuleFile.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using yx::cmn::yxString;

yxcZqCryptoManager* yxcZqCryptoManager::m_pInstance = nullptr;

namespace {

// What every call into the manager answers while no module object or context is open.
constexpr uint32_t kZqNotLoaded = 4;

// The vendor's team: chain to the trust anchor through a developer CA, a developer leaf, and
// the leaf's organisational unit equal to the team identifier.
constexpr char kVendorTeamRequirement[] = KEL_SETTING_TEAM_REQUIREMENT;

constexpr size_t kTeamIdLength = sizeof(KEL_SETTING_TEAM_ID) - 1;
static_assert(kTeamIdLength == 10, "a developer team identifier has 10 characters");

// The designated requirement ends with the team identifier and one closing character.
bool RequirementsNameVendorTeam(const yx::plat::yxSigningInformation& info)
{
    const auto it = info.find(yx::plat::yxSIGN_INFO_REQUIREMENTS);
    if (it == info.end() || it->second.size() < kTeamIdLength + 1) {
        return false;
    }
    const std::string& text = it->second;
    const yxString team = text.substr(text.size() - kTeamIdLength - 1, kTeamIdLength);
    return yx::cmn::yxcStringUtil::CompareNoCase(team, KEL_SETTING_TEAM_ID) == 0;
}

// The five positions the product calls must all be there before the module counts as usable.
bool HasOperations(const yxsZqModule* module)
{
    const yxsZqOperations* ops = module->ops;
    return ops != nullptr && ops->Initialise != nullptr && ops->Release != nullptr &&
           ops->EncSymk != nullptr && ops->DecSymk != nullptr && ops->EncPK != nullptr;
}

// Why yxcZqModuleFile::Open refused path: the first of its checks that the file fails.
yxString OpenFault(const yxString& path, const yx::plat::yxcTrustedOwners& trust)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return "it cannot be read: " + yxString(std::strerror(errno));
    }
    yx::plat::yxsTrustFault fault;
    if (!trust.CheckPath(path, &fault)) {
        return yx::plat::yxfTrustFaultText(fault);
    }
    if (!S_ISREG(st.st_mode)) {
        return "it is not a regular file";
    }
    return "it cannot be opened, or it is open for writing somewhere (no read lease can be had)";
}

} // namespace

std::unique_ptr<yx::plat::yxcStaticCode> yxcZqCryptoManager::Verify(const yxcZqModuleFile& file,
                                                                    yxString* why)
{
    using namespace yx::plat;
    yxString ignored;
    yxString& fault = why != nullptr ? *why : ignored;
    std::unique_ptr<yxcStaticCode> code;
    yxeSignStatus status = yxcStaticCode::CreateWithFd(file.Fd(), code);
    if (status == yxeSignStatus::Ok) {
        status = code->CheckValidity(kVendorTeamRequirement);
    }
    if (status == yxeSignStatus::RequirementFailed) {
        yxSigningInformation claimed;
        code->CopyClaimedInformation(claimed);
        const std::string& team = claimed[yxSIGN_INFO_TEAMID];
        fault = std::string(yxfSignStatusMessage(status)) +
                " of the vendor's team " KEL_SETTING_TEAM_ID ": it is signed by " +
                (team.empty() ? std::string("no team") : "team " + team);
        return nullptr;
    }
    if (status != yxeSignStatus::Ok) {
        fault = yxfSignStatusMessage(status);
        return nullptr;
    }
    yxSigningInformation info;
    status = code->CopySigningInformation(info);
    if (status != yxeSignStatus::Ok) {
        fault = yxfSignStatusMessage(status);
        return nullptr;
    }
    if (!RequirementsNameVendorTeam(info)) {
        fault = "its designated requirement does not end with the vendor's team " KEL_SETTING_TEAM_ID;
        return nullptr;
    }
    return code;
}

yxcZqCryptoManager* yxcZqCryptoManager::GetInstance(const yxString& path)
{
    if (m_pInstance != nullptr) {
        return m_pInstance;
    }
    // A process trusts root and itself: nobody else can then change the module or its path.
    const yx::plat::yxcTrustedOwners trust(geteuid());
    return GetInstance(path, trust);
}

yxcZqCryptoManager* yxcZqCryptoManager::GetInstance(const yxString& path,
                                                    const yx::plat::yxcTrustedOwners& trust)
{
    if (m_pInstance != nullptr) {
        return m_pInstance;
    }
    if (path.empty()) {
        return nullptr;
    }
    using namespace yx::plat;
    yxcZqModuleFile file;
    if (!file.Open(path, trust)) {
        return nullptr;
    }
    if (!Verify(file)) {
        return nullptr;
    }
    // The file stays open, and leased, until the module has been loaded by its path.
    m_pInstance = new yxcZqCryptoManager(path, &file);
    return m_pInstance;
}

std::unique_ptr<yxcZqCryptoManager> yxcZqCryptoManager::Diagnose(const yxString& path,
                                                                 yxsZqModuleReport& report)
{
    // A process trusts root and itself, as GetInstance(path) does.
    const yx::plat::yxcTrustedOwners trust(geteuid());
    return Diagnose(path, trust, report);
}

std::unique_ptr<yxcZqCryptoManager> yxcZqCryptoManager::Diagnose(const yxString& path,
                                                                 const yx::plat::yxcTrustedOwners& trust,
                                                                 yxsZqModuleReport& report)
{
    using namespace yx::plat;
    report = yxsZqModuleReport();
    if (path.empty()) {
        report.fault = "no module path is given";
        return nullptr;
    }
    yxcZqModuleFile file;
    if (!file.Open(path, trust)) {
        report.fault = OpenFault(path, trust);
        return nullptr;
    }
    // What the signature claims is reported whether or not it verifies.
    std::unique_ptr<yxcStaticCode> claimed;
    if (yxcStaticCode::CreateWithFd(file.Fd(), claimed) == yxeSignStatus::Ok) {
        yxSigningInformation info;
        claimed->CopyClaimedInformation(info);
        report.team = info[yxSIGN_INFO_TEAMID];
        yxsSignatureDescription description;
        claimed->CopyClaimedDescription(description);
        report.certificates = std::move(description.certificates);
    }
    if (!Verify(file, &report.fault)) {
        return nullptr;
    }
    yxString why;
    std::unique_ptr<yxcZqCryptoManager> trial(new yxcZqCryptoManager(path, &file, false, &why));
    if (!why.empty()) {
        report.fault = "it is validly signed by the vendor's team, but " + why;
        return nullptr;
    }
    return trial;
}

void yxcZqCryptoManager::SetInstance(yxcZqCryptoManager* p)
{
    m_pInstance = p;
}

bool yxcZqCryptoManager::FreeInstance()
{
    return yx::cmn::yxfSafeDelete(m_pInstance);
}

yxcZqCryptoManager::yxcZqCryptoManager(const yxString& path) : yxcZqCryptoManager(path, nullptr) {}

yxcZqCryptoManager::yxcZqCryptoManager(const yxString& path, const yxcZqModuleFile* verified)
    : yxcZqCryptoManager(path, verified, true)
{
}

yxcZqCryptoManager::yxcZqCryptoManager(const yxString& path, const yxcZqModuleFile* verified,
                                       bool deleteOnFailure, yxString* why)
    : m_hModule(nullptr), m_pModule(nullptr), m_hContext(0), m_Mutex()
{
    LoadZqCryptoModule(path, verified, deleteOnFailure, why);
}

yxcZqCryptoManager::~yxcZqCryptoManager()
{
    UnLoadZqCryptoModule();
}

bool yxcZqCryptoManager::LoadZqCryptoModule(const yxString& path)
{
    return LoadZqCryptoModule(path, nullptr);
}

bool yxcZqCryptoManager::LoadZqCryptoModule(const yxString& path, const yxcZqModuleFile* verified)
{
    return LoadZqCryptoModule(path, verified, true);
}

bool yxcZqCryptoManager::LoadZqCryptoModule(const yxString& path, const yxcZqModuleFile* verified,
                                            bool deleteOnFailure, yxString* why)
{
    // A second load would otherwise leak the open context and the loader's handle.
    UnLoadZqCryptoModule();
    // broken: the file itself is at fault, and is deleted unless the caller keeps it.
    const auto fail = [&](const std::string& reason, bool broken) {
        if (why != nullptr) {
            *why = reason;
        }
        if (broken && deleteOnFailure) {
            yx::cmn::yxcFileUtil::Delete(path);
        }
        return false;
    };

    // Only a file the loader refuses, or one that loads but is no usable module, is broken and
    // deleted; a load that failed for a reason of this process, or because the path no longer
    // names the verified file, leaves the file alone.
    bool fileRefused = false;
    if (verified != nullptr) {
        m_hModule = verified->Load(fileRefused);
    } else {
        m_hModule = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        fileRefused = m_hModule == nullptr;
    }
    if (m_hModule == nullptr) {
        if (!fileRefused) {
            return fail(
                "its installed path no longer names the verified file, or this process cannot load it",
                false);
        }
        const char* error = dlerror();
        return fail(std::string("the loader refuses it: ") + (error != nullptr ? error : "unknown error"),
                    true);
    }
    yxfZqEntry entry = nullptr;
    if (void* symbol = dlsym(m_hModule, "getCZq_cu")) {
        static_assert(sizeof entry == sizeof symbol, "code and data pointers have one size here");
        std::memcpy(&entry, &symbol, sizeof entry);
    }
    m_pModule = entry != nullptr ? entry() : nullptr;
    if (m_pModule == nullptr) {
        return fail(entry == nullptr ? "it has no entry symbol getCZq_cu"
                                     : "its entry returns no module object",
                    true);
    }
    if (!HasOperations(m_pModule)) {
        return fail("its operation table lacks an operation the product calls", true);
    }

    int32_t status = -1;
    uint64_t context = 0;
    {
        yx::cmn::yxcMutexLocker lock(m_Mutex);
        status = m_pModule->ops->Initialise(m_pModule, &context);
    }
    // Whatever a failed initialise wrote is not a context.
    if (status == 0) {
        m_hContext = context;
        return true;
    }
    return fail("its initialisation fails with code " + std::to_string(status), true);
}

void yxcZqCryptoManager::UnLoadZqCryptoModule()
{
    if (m_hContext != 0) {
        yx::cmn::yxcMutexLocker lock(m_Mutex);
        m_pModule->ops->Release(m_pModule, m_hContext);
        m_hContext = 0;
    }
    if (m_hModule != nullptr) {
        dlclose(m_hModule);
        m_hModule = nullptr;
    }
}

uint32_t yxcZqCryptoManager::ZqEncSymk(_tag_sk_key_buffer* key, ARIA_OP_MODE mode, uint8_t* in,
                                       uint32_t inLen, uint8_t* out, uint32_t* outLen)
{
    if (m_pModule == nullptr || m_hContext == 0) {
        return kZqNotLoaded;
    }
    yx::cmn::yxcMutexLocker lock(m_Mutex);
    return m_pModule->ops->EncSymk(m_pModule, m_hContext, key, mode, in, inLen, out, outLen);
}

uint32_t yxcZqCryptoManager::ZqDecSymk(_tag_sk_key_buffer* key, ARIA_OP_MODE mode, uint8_t* in,
                                       uint32_t inLen, uint8_t* out, uint32_t* outLen)
{
    if (m_pModule == nullptr || m_hContext == 0) {
        return kZqNotLoaded;
    }
    yx::cmn::yxcMutexLocker lock(m_Mutex);
    return m_pModule->ops->DecSymk(m_pModule, m_hContext, key, mode, in, inLen, out, outLen);
}

uint32_t yxcZqCryptoManager::ZqEncPK(_RSA_PUBLIC_KEY* key, uint8_t* in1, uint32_t len1, uint8_t* in2,
                                     uint32_t len2, uint8_t* out, uint32_t* outLen)
{
    if (m_pModule == nullptr || m_hContext == 0) {
        return kZqNotLoaded;
    }
    yx::cmn::yxcMutexLocker lock(m_Mutex);
    return m_pModule->ops->EncPK(m_pModule, m_hContext, key, in1, len1, in2, len2, out, outLen);
}
