// The one gate to the vendor's closed crypto module: verifies the module file's signature,
// loads that very file by its installed path and forwards the cipher calls to the module under
// a lock.
#pragma once

#include "plat/yxcCodeSign.h"
#include "yxCore/yxcMutex.h"
#include "yxCore/yxfCore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// ---- Binary interface of the vendor module --------------------------------------------------

// Symmetric key as the module reads it: 52 bytes, no other fields.
struct _tag_sk_key_buffer {
    uint32_t keyLen; // key length in bytes; always 32
    uint8_t key[32];
    uint8_t iv[16];
};
static_assert(sizeof(_tag_sk_key_buffer) == 52, "the module reads exactly 52 bytes");
static_assert(offsetof(_tag_sk_key_buffer, key) == 4 && offsetof(_tag_sk_key_buffer, iv) == 36,
              "key-buffer layout is fixed by the module");

// The module's cipher-mode enumeration (32-bit); the product only ever passes 2.
enum ARIA_OP_MODE : uint32_t {
    ARIA_OP_MODE_CBC = 2,
};

// Public key for the module's public-key encryption; handed through, never built or read here.
struct _RSA_PUBLIC_KEY;

// The object the module's entry symbol returns: its first word points to the operation table.
struct yxsZqModule;

using yxfZqInitialise = int32_t (*)(yxsZqModule* self, uint64_t* context);
using yxfZqRelease = int32_t (*)(yxsZqModule* self, uint64_t context);
using yxfZqSymmetric = uint32_t (*)(yxsZqModule* self, uint64_t context, _tag_sk_key_buffer* key,
                                    ARIA_OP_MODE mode, uint8_t* in, uint32_t inLen, uint8_t* out,
                                    uint32_t* outLen);
using yxfZqPublicKey = uint32_t (*)(yxsZqModule* self, uint64_t context, _RSA_PUBLIC_KEY* key, uint8_t* in1,
                                    uint32_t len1, uint8_t* in2, uint32_t len2, uint8_t* out,
                                    uint32_t* outLen);
// Positions the product never calls; their signatures are the module's business.
using yxfZqUnused = void (*)();

struct yxsZqOperations {
    yxfZqUnused op0;
    yxfZqUnused op1;
    yxfZqInitialise Initialise; // 2
    yxfZqRelease Release;       // 3
    yxfZqUnused op4;
    yxfZqUnused op5;
    yxfZqUnused op6;
    yxfZqUnused op7;
    yxfZqSymmetric EncSymk; // 8
    yxfZqSymmetric DecSymk; // 9
    yxfZqUnused op10;
    yxfZqUnused op11;
    yxfZqUnused op12;
    yxfZqPublicKey EncPK; // 13
};
static_assert(offsetof(yxsZqOperations, Initialise) == 2 * sizeof(void*) &&
                  offsetof(yxsZqOperations, EncSymk) == 8 * sizeof(void*) &&
                  offsetof(yxsZqOperations, EncPK) == 13 * sizeof(void*),
              "operation positions are fixed by the module");

struct yxsZqModule {
    const yxsZqOperations* ops;
};

// Entry symbol "getCZq_cu": no arguments, returns the module object.
using yxfZqEntry = yxsZqModule* (*)();

// ---- Manager --------------------------------------------------------------------------------

namespace yx {
namespace plat {
class yxcTrustedOwners;
}
} // namespace yx
class yxcZqModuleFile;

// What a module check found, for people who ask why a module is refused.
struct yxsZqModuleReport {
    yx::cmn::yxString fault; // "" when the module is verified, loads and initialises; else why not
    yx::cmn::yxString team;  // the team the signature states ("" when it states none)
    std::vector<yx::plat::yxsCertificateDescription> certificates; // as the signature carries them
};

// Process-wide singleton. GetInstance, SetInstance and FreeInstance take no lock: callers keep
// them apart from each other and from the cipher calls.
class yxcZqCryptoManager {
public:
    // The existing instance; otherwise verifies the module at path (intact signature of the
    // vendor's team) and creates the instance, which loads the module by that path once it has
    // checked that the path still names the verified file (see yxZqModuleFile.h). None when
    // there is no instance and path is empty, fails verification, does not pass trust (root and
    // this process's user are trusted) or is open for writing somewhere.
    static yxcZqCryptoManager* GetInstance(const yx::cmn::yxString& path);
    // The same with the owners the caller trusts in place of root and this process's user.
    static yxcZqCryptoManager* GetInstance(const yx::cmn::yxString& path,
                                           const yx::plat::yxcTrustedOwners& trust);
    // Replaces the instance pointer without checking or freeing what it held.
    static void SetInstance(yxcZqCryptoManager* p);
    // Destroys the instance (unloading the module); false when there was none.
    static bool FreeInstance();

    // The checks of GetInstance(path, trust), then a trial load and initialisation of the
    // verified file, with the reason in report when one fails. Unlike GetInstance it keeps
    // nothing and deletes nothing (a verified module that does not load stays where it is), and
    // the instance is not touched. On success the loaded manager is returned for the caller's
    // own use; otherwise none.
    static std::unique_ptr<yxcZqCryptoManager> Diagnose(const yx::cmn::yxString& path,
                                                        const yx::plat::yxcTrustedOwners& trust,
                                                        yxsZqModuleReport& report);
    // The same with root and this process's user trusted, as GetInstance(path).
    static std::unique_ptr<yxcZqCryptoManager> Diagnose(const yx::cmn::yxString& path,
                                                        yxsZqModuleReport& report);

    // Loads the module at path without verifying it; the product reaches this only through
    // GetInstance. The instance exists also when loading failed.
    explicit yxcZqCryptoManager(const yx::cmn::yxString& path);
    ~yxcZqCryptoManager();

    yxcZqCryptoManager(const yxcZqCryptoManager&) = delete;
    yxcZqCryptoManager& operator=(const yxcZqCryptoManager&) = delete;

    // Loads the module and opens a context. A module that the loader refuses, has no usable
    // entry or does not initialise is deleted from disk.
    bool LoadZqCryptoModule(const yx::cmn::yxString& path);
    // Releases the context and unloads the module.
    void UnLoadZqCryptoModule();
    // Whether a module is loaded with an open context (the cipher calls reach it).
    bool IsModuleLoaded() const { return m_pModule != nullptr && m_hContext != 0; }

    // 4 when no module object or no context is open (the module is not called); otherwise
    // what the module returned, 0 meaning success.
    uint32_t ZqEncSymk(_tag_sk_key_buffer* key, ARIA_OP_MODE mode, uint8_t* in, uint32_t inLen, uint8_t* out,
                       uint32_t* outLen);
    uint32_t ZqDecSymk(_tag_sk_key_buffer* key, ARIA_OP_MODE mode, uint8_t* in, uint32_t inLen, uint8_t* out,
                       uint32_t* outLen);
    uint32_t ZqEncPK(_RSA_PUBLIC_KEY* key, uint8_t* in1, uint32_t len1, uint8_t* in2, uint32_t len2,
                     uint8_t* out, uint32_t* outLen);

private:
    // Loads the verified file by its path, or the file at path unchecked when verified is null.
    yxcZqCryptoManager(const yx::cmn::yxString& path, const yxcZqModuleFile* verified);
    // On failure the file at path is deleted only when the loader refused it or it is no usable
    // module; never when the verified file could not be loaded by its path for a reason of ours.
    bool LoadZqCryptoModule(const yx::cmn::yxString& path, const yxcZqModuleFile* verified);
    // The checks GetInstance makes on the opened file before it creates an instance; why (may be
    // null) gets the failing one, and is left alone when all pass.
    static std::unique_ptr<yx::plat::yxcStaticCode> Verify(const yxcZqModuleFile& file,
                                                           yx::cmn::yxString* why = nullptr);
    // The constructor and the load above, except that deleteOnFailure false keeps the file
    // whatever fails, and why (may be null) gets what failed; it is left alone on success.
    yxcZqCryptoManager(const yx::cmn::yxString& path, const yxcZqModuleFile* verified, bool deleteOnFailure,
                       yx::cmn::yxString* why = nullptr);
    bool LoadZqCryptoModule(const yx::cmn::yxString& path, const yxcZqModuleFile* verified,
                            bool deleteOnFailure, yx::cmn::yxString* why = nullptr);

    void* m_hModule;
    yxsZqModule* m_pModule;
    uint64_t m_hContext;
    yx::cmn::yxcMutex m_Mutex;

    static yxcZqCryptoManager* m_pInstance;
};
