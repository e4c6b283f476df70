/*
 * Public face of the hashing code. Each SHA-1, SHA-256, MD5 and EHBS call is forwarded to one
 * yxcHashImpl owned by this object and returns its result unchanged. The impl holds all digest
 * state, so the Init, Update, Finish and Get calls of one run must go to the same yxcHash object,
 * with Get read after Finish. The FromFile calls run their own Init and Finish, so they reset the
 * context of that algorithm.
 */
#include "yxCrypto/yxcHash.h"

#include "general/yxcHashImpl.h"

namespace yx {
namespace cmn {

// Created once here and released in the destructor. m_pImpl is never checked for null.
yxcHash::yxcHash() : m_pImpl(new yxcHashImpl) {}

yxcHash::~yxcHash()
{
    yxfSafeDelete(m_pImpl);
}

bool yxcHash::SHA1Init()
{
    return m_pImpl->SHA1Init();
}

bool yxcHash::SHA1Update(const unsigned char* data, unsigned int length)
{
    return m_pImpl->SHA1Update(data, length);
}

bool yxcHash::SHA1Finish()
{
    return m_pImpl->SHA1Finish();
}

bool yxcHash::GetSHA1(unsigned char* out)
{
    return m_pImpl->GetSHA1(out);
}

yxString yxcHash::GetSHA1()
{
    return m_pImpl->GetSHA1();
}

yxString yxcHash::GetSHA1FromFile(const yxString& path)
{
    return m_pImpl->GetSHA1FromFile(path);
}

bool yxcHash::SHA2Init()
{
    return m_pImpl->SHA2Init();
}

bool yxcHash::SHA2Update(const unsigned char* data, unsigned int length)
{
    return m_pImpl->SHA2Update(data, length);
}

bool yxcHash::SHA2Finish()
{
    return m_pImpl->SHA2Finish();
}

bool yxcHash::GetSHA2(unsigned char* out)
{
    return m_pImpl->GetSHA2(out);
}

yxString yxcHash::GetSHA2()
{
    return m_pImpl->GetSHA2();
}

yxString yxcHash::GetSHA2FromFile(const yxString& path)
{
    return m_pImpl->GetSHA2FromFile(path);
}

// The seed reaches the impl's state set-up, where 0 yields the standard MD5 starting state.
bool yxcHash::MD5Init(unsigned int seed)
{
    return m_pImpl->MD5Init(seed);
}

bool yxcHash::MD5Update(const unsigned char* data, unsigned int length)
{
    return m_pImpl->MD5Update(data, length);
}

bool yxcHash::MD5Finish()
{
    return m_pImpl->MD5Finish();
}

bool yxcHash::GetMD5(unsigned char* out)
{
    return m_pImpl->GetMD5(out);
}

yxString yxcHash::GetMD5()
{
    return m_pImpl->GetMD5();
}

yxString yxcHash::GetMD5FromFile(const yxString& path)
{
    return m_pImpl->GetMD5FromFile(path);
}

bool yxcHash::EHBSInit()
{
    return m_pImpl->EHBSInit();
}

bool yxcHash::EHBSUpdate(const unsigned char* data, unsigned int length)
{
    return m_pImpl->EHBSUpdate(data, length);
}

bool yxcHash::EHBSFinish()
{
    return m_pImpl->EHBSFinish();
}

bool yxcHash::GetEHBS(unsigned char* out)
{
    return m_pImpl->GetEHBS(out);
}

yxString yxcHash::GetEHBS()
{
    return m_pImpl->GetEHBS();
}

yxString yxcHash::GetEHBSFromFile(const yxString& path)
{
    return m_pImpl->GetEHBSFromFile(path);
}

} // namespace cmn
} // namespace yx
