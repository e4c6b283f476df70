// Implementation of yxcHash: the digest contexts, their framing and the EHBS state.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace yx {
namespace cmn {

// A range of an EHBS chunk: byte offsets, start first.
struct SIGNADDR {
    uint32_t start;
    uint32_t end;
};

// Holds one SHA-1 run. state is the chaining value, and buffer keeps the count[0] & 63 bytes not
// yet compressed. digest is written only by SHA1_Finish.
struct yxsSHA1_CTX {
    uint32_t count[2]; // bytes, low word first
    uint32_t state[5];
    unsigned char buffer[64];
    unsigned char digest[20];
};

struct yxsSHA2_CTX {
    uint32_t count[2]; // bytes, low word first
    uint32_t state[8];
    unsigned char buffer[64];
    unsigned char digest[32];
};

// Same layout as the SHA contexts, but count is in bits, so the buffer fill is (count[0] >> 3) &
// 63.
struct yxsMD5_CTX {
    uint32_t count[2]; // bits, low word first
    uint32_t state[4];
    unsigned char buffer[64];
    unsigned char digest[16];
};

// The three digest contexts are separate, so SHA-1, SHA-256 and MD5 runs can be interleaved.
// EHBSFinish computes its SHA-1 through m_pSha1, which restarts any SHA-1 run in progress.
class yxcHashImpl {
public:
    yxcHashImpl();
    virtual ~yxcHashImpl();

    yxcHashImpl(const yxcHashImpl&) = delete;
    yxcHashImpl& operator=(const yxcHashImpl&) = delete;

    bool SHA1Init();
    bool SHA1Update(const unsigned char* data, unsigned int length);
    bool SHA1Finish();
    bool GetSHA1(unsigned char* out);
    yxString GetSHA1();
    yxString GetSHA1FromFile(const yxString& path);

    bool SHA2Init();
    bool SHA2Update(const unsigned char* data, unsigned int length);
    bool SHA2Finish();
    bool GetSHA2(unsigned char* out);
    yxString GetSHA2();
    yxString GetSHA2FromFile(const yxString& path);

    bool MD5Init(unsigned int seed);
    bool MD5Update(const unsigned char* data, unsigned int length);
    bool MD5Finish();
    bool GetMD5(unsigned char* out);
    yxString GetMD5();
    yxString GetMD5FromFile(const yxString& path);

    bool EHBSInit();
    bool EHBSUpdate(const unsigned char* data, unsigned int length);
    bool EHBSFinish();
    bool GetEHBS(unsigned char* out);
    yxString GetEHBS();
    yxString GetEHBSFromFile(const yxString& path);

private:
    // These skip the null and zero-length checks of the public calls. Internal callers pass
    // lengths they computed themselves.
    void SHA1_Update(const unsigned char* data, uint32_t length);
    void SHA1_Finish();
    void SHA1_Transform(const unsigned char* blocks, size_t count);

    bool SHA2_Init();
    void SHA2_Update(const unsigned char* data, uint32_t length);
    void SHA2_Finish();
    void SHA2_Transform(const unsigned char* blocks, size_t count);

    bool MD5_Init(unsigned int seed);
    void MD5_Update(const unsigned char* data, uint32_t length);
    void MD5_Finish();
    void MD5_Transform(const unsigned char* blocks, size_t count);

    // Samples one chunk; returns the number of sample bytes written to out.
    static int32_t EHBS_Update(const unsigned char* data, uint32_t length, unsigned char* out,
                               uint32_t capacity);

    // Allocated zeroed by the only constructor and never replaced, so the methods dereference them
    // without checks.
    std::unique_ptr<yxsSHA1_CTX> m_pSha1;
    std::unique_ptr<yxsSHA2_CTX> m_pSha2;
    std::unique_ptr<yxsMD5_CTX> m_pMd5;
    // Sample bytes of every chunk fed since EHBSInit. An empty vector makes EHBSFinish and the
    // getters fail.
    std::vector<unsigned char> m_ehbsSamples;
    // SHA-1 text of the samples, set by EHBSFinish.
    yxString m_ehbsText;
};

} // namespace cmn
} // namespace yx
