/*
 * Walks directory entries through a POSIX implementation object that it owns. SetFilter and
 * FindFirst start a search, FindNext moves through it and Close ends it. The getters report on the
 * entry the impl currently holds. Every member forwards to the impl except GetAlternateFileName,
 * which answers directly.
 */
#include "yxCore/yxcFileFind.h"

#include "posix/yxcFileFindImpl.h"

namespace yx {
namespace cmn {

yxcFileFind::yxcFileFind() : m_pImpl(new yxcFileFindImpl()) {}

yxcFileFind::~yxcFileFind()
{
    yxfSafeDelete(m_pImpl);
}

void yxcFileFind::SetFilter(const yxString& filter)
{
    // The filter is stored in the impl, which uses it for the searches it runs.
    m_pImpl->SetFilter(filter);
}

bool yxcFileFind::FindFirst(const yxString& path)
{
    return m_pImpl->FindFirst(path);
}

bool yxcFileFind::FindNext()
{
    return m_pImpl->FindNext();
}

void yxcFileFind::Close()
{
    m_pImpl->Close();
}

yxString yxcFileFind::GetFileName() const
{
    return m_pImpl->GetFileName();
}

yxString yxcFileFind::GetAlternateFileName() const
{
    // No impl call: the result is always an empty string.
    return yxString();
}

yxString yxcFileFind::GetPathName() const
{
    return m_pImpl->GetPathName();
}

yxString yxcFileFind::GetRootDir() const
{
    return m_pImpl->GetRootDir();
}

uint64_t yxcFileFind::GetSize() const
{
    return m_pImpl->GetSize();
}

bool yxcFileFind::IsDirectory() const
{
    return m_pImpl->IsDirectory();
}

bool yxcFileFind::IsDots() const
{
    return m_pImpl->IsDots();
}

bool yxcFileFind::IsHidden() const
{
    return m_pImpl->IsHidden();
}

bool yxcFileFind::IsNormal() const
{
    return m_pImpl->IsNormal();
}

bool yxcFileFind::IsReadOnly() const
{
    return m_pImpl->IsReadOnly();
}

bool yxcFileFind::IsSystem() const
{
    return m_pImpl->IsSystem();
}

bool yxcFileFind::IsDevice() const
{
    return m_pImpl->IsDevice();
}

bool yxcFileFind::IsReParsePoint() const
{
    return m_pImpl->IsReParsePoint();
}

} // namespace cmn
} // namespace yx
