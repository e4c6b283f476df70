#include "yxcZqCryptoManager.h"

#include "kelBuildSettings.h"
#include "plat/yxcCodeSign.h"
#include "yxCore/yxcFileUtil.h"
#include "yxCore/yxcStringUtil.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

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
constexpr char kVendorTeamRequirement[] =
    "anchor apple generic"
    " and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */"
    " and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */"
    " and certificate leaf[subject.OU] = " KEL_SETTING_TEAM_ID;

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

std::string DescriptorName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// At most this many descriptor numbers are tried for one load.
constexpr int kMaxImageNames = 8;

// Loads the bytes behind the descriptor. The loader recognises an object that is still
// resident by its name before it opens anything, so a descriptor number that an earlier,
// never-unloaded image was loaded under would hand back that old image instead of the bytes
// just verified; such numbers are passed over by duplicating the descriptor.
void* OpenVerifiedImage(int verifiedFd)
{
    std::vector<int> spares;
    void* handle = nullptr;
    int fd = verifiedFd;
    for (int attempt = 0; attempt < kMaxImageNames && fd >= 0; ++attempt) {
        const std::string name = DescriptorName(fd);
        void* resident = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
        if (resident == nullptr) {
            handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_LOCAL);
            break;
        }
        dlclose(resident);
        fd = fcntl(verifiedFd, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) {
            spares.push_back(fd);
        }
    }
    // The mapping outlives the descriptors.
    for (const int spare : spares) {
        close(spare);
    }
    return handle;
}

// The five positions the product calls must all be there before the module counts as usable.
bool HasOperations(const yxsZqModule* module)
{
    const yxsZqOperations* ops = module->ops;
    return ops != nullptr && ops->Initialise != nullptr && ops->Release != nullptr &&
           ops->EncSymk != nullptr && ops->DecSymk != nullptr && ops->EncPK != nullptr;
}

} // namespace

std::unique_ptr<yx::plat::yxcStaticCode> yxcZqCryptoManager::Verify(const yxString& path, yxString* why)
{
    using namespace yx::plat;
    yxString ignored;
    yxString& fault = why != nullptr ? *why : ignored;
    std::unique_ptr<yxcStaticCode> code;
    yxeSignStatus status = yxcStaticCode::CreateWithPath(path, code);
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
    if (path.empty()) {
        return nullptr;
    }
    const std::unique_ptr<yx::plat::yxcStaticCode> code = Verify(path, nullptr);
    if (!code) {
        return nullptr;
    }
    // The static code keeps the verified snapshot open until the module has been loaded from it.
    m_pInstance = new yxcZqCryptoManager(path, code->VerifiedFd());
    return m_pInstance;
}

std::unique_ptr<yxcZqCryptoManager> yxcZqCryptoManager::Diagnose(const yxString& path,
                                                                 yxsZqModuleReport& report)
{
    report = yxsZqModuleReport();
    if (path.empty()) {
        report.fault = "no module path is given";
        return nullptr;
    }
    std::unique_ptr<yx::plat::yxcStaticCode> claimed;
    if (yx::plat::yxcStaticCode::CreateWithPath(path, claimed) == yx::plat::yxeSignStatus::Ok) {
        yx::plat::yxSigningInformation info;
        claimed->CopyClaimedInformation(info);
        report.team = info[yx::plat::yxSIGN_INFO_TEAMID];
        claimed->CopyClaimedCertificates(report.certificates);
    }
    const std::unique_ptr<yx::plat::yxcStaticCode> code = Verify(path, &report.fault);
    if (!code) {
        return nullptr;
    }
    yxString why;
    std::unique_ptr<yxcZqCryptoManager> trial(new yxcZqCryptoManager(path, code->VerifiedFd(), false, &why));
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

yxcZqCryptoManager::yxcZqCryptoManager(const yxString& path) : yxcZqCryptoManager(path, -1) {}

yxcZqCryptoManager::yxcZqCryptoManager(const yxString& path, int verifiedFd, bool deleteOnFailure,
                                       yxString* why)
    : m_hModule(nullptr), m_pModule(nullptr), m_hContext(0), m_Mutex()
{
    LoadZqCryptoModule(path, verifiedFd, deleteOnFailure, why);
}

yxcZqCryptoManager::~yxcZqCryptoManager()
{
    UnLoadZqCryptoModule();
}

bool yxcZqCryptoManager::LoadZqCryptoModule(const yxString& path)
{
    return LoadZqCryptoModule(path, -1, true, nullptr);
}

bool yxcZqCryptoManager::LoadZqCryptoModule(const yxString& path, int verifiedFd, bool deleteOnFailure,
                                            yxString* why)
{
    // A second load would otherwise leak the open context and the loader's handle.
    UnLoadZqCryptoModule();
    const auto fail = [&](const std::string& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        if (deleteOnFailure) {
            yx::cmn::yxcFileUtil::Delete(path);
        }
        return false;
    };

    m_hModule =
        verifiedFd >= 0 ? OpenVerifiedImage(verifiedFd) : dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (m_hModule == nullptr) {
        const char* error = dlerror();
        return fail(std::string("the loader refuses it: ") + (error != nullptr ? error : "unknown error"));
    }
    yxfZqEntry entry = nullptr;
    if (void* symbol = dlsym(m_hModule, "getCZq_cu")) {
        static_assert(sizeof entry == sizeof symbol, "code and data pointers have one size here");
        std::memcpy(&entry, &symbol, sizeof entry);
    }
    m_pModule = entry != nullptr ? entry() : nullptr;
    if (m_pModule == nullptr) {
        return fail(entry == nullptr ? "it has no entry symbol getCZq_cu"
                                     : "its entry returns no module object");
    }
    if (!HasOperations(m_pModule)) {
        return fail("its operation table lacks an operation the product calls");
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
    return fail("its initialisation fails with code " + std::to_string(status));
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
