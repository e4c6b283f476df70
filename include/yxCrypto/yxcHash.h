// Message digests of memory and files: SHA-1, SHA-256 ("SHA2"), MD5 and the sampled EHBS digest.
#pragma once

#include "yxCore/yxfCore.h"

namespace yx {
namespace cmn {

class yxcHashImpl;

// Each algorithm runs Init, Update (any number of times), Finish; its digest is then readable
// as raw bytes or as lower-case hexadecimal text until its next Finish. The contexts are not
// started by construction: start each algorithm with its Init or a FromFile operation.
// Finishing EHBS runs a complete SHA-1, which replaces any SHA-1 state. The raw getters
// refuse a null destination.
class yxcHash {
public:
    yxcHash();
    ~yxcHash();

    yxcHash(const yxcHash&) = delete;
    yxcHash& operator=(const yxcHash&) = delete;

    bool SHA1Init();
    // False, absorbing nothing, for null data or a zero length.
    bool SHA1Update(const unsigned char* data, unsigned int length);
    bool SHA1Finish();
    bool GetSHA1(unsigned char* out); // 20 bytes
    yxString GetSHA1();
    // "" for an empty path, a file that does not open for reading, or an empty file.
    yxString GetSHA1FromFile(const yxString& path);

    bool SHA2Init();
    bool SHA2Update(const unsigned char* data, unsigned int length);
    bool SHA2Finish();
    bool GetSHA2(unsigned char* out); // 32 bytes
    yxString GetSHA2();
    yxString GetSHA2FromFile(const yxString& path);

    // Seed 0 is standard MD5; any other seed offsets the initial state.
    bool MD5Init(unsigned int seed);
    bool MD5Update(const unsigned char* data, unsigned int length);
    bool MD5Finish();
    bool GetMD5(unsigned char* out); // 16 bytes
    yxString GetMD5();
    yxString GetMD5FromFile(const yxString& path);

    bool EHBSInit();
    bool EHBSUpdate(const unsigned char* data, unsigned int length);
    // False, changing nothing, when no update has contributed samples since the last reset.
    bool EHBSFinish();
    bool GetEHBS(unsigned char* out); // 20 bytes after a finish
    yxString GetEHBS();
    yxString GetEHBSFromFile(const yxString& path);

private:
    yxcHashImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
