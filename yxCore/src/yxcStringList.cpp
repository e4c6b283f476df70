/*
 * A list of strings that forwards each operation to a heap impl it owns. Besides plain entries, it
 * supports name-value access through a separator that the impl stores, and it can produce the
 * whole list as delimited text or be set from such text. The constructor allocates the impl and
 * the destructor frees it.
 */
#include "yxCore/yxcStringList.h"

#include "general/yxcStringListImpl.h"

namespace yx {
namespace cmn {

yxcStringList::yxcStringList() : m_pImpl(new yxcStringListImpl()) {}

yxcStringList::~yxcStringList()
{
    yxfSafeDelete(m_pImpl);
}

void yxcStringList::Add(const yxString& entry)
{
    m_pImpl->Add(entry);
}

void yxcStringList::AddUnique(const yxString& entry)
{
    // Forwards to AddUnique; what counts as a duplicate is decided by the impl.
    m_pImpl->AddUnique(entry);
}

int32_t yxcStringList::AddStrings(const yxcStringList& other)
{
    // The other list's impl is passed directly, so both lists' contents meet inside the impl
    // classes.
    return m_pImpl->AddStrings(*other.m_pImpl);
}

bool yxcStringList::Update(int32_t index, const yxString& entry)
{
    // Update and Remove report through their bool whether the impl accepted the index.
    return m_pImpl->Update(index, entry);
}

bool yxcStringList::Remove(int32_t index)
{
    return m_pImpl->Remove(index);
}

void yxcStringList::RemoveAll()
{
    m_pImpl->RemoveAll();
}

int32_t yxcStringList::GetIndexOf(const yxString& entry) const
{
    return m_pImpl->GetIndexOf(entry);
}

int32_t yxcStringList::GetIndexOfName(const yxString& name) const
{
    // Looks up by name, which depends on the separator set through SetNameValueSeparator.
    return m_pImpl->GetIndexOfName(name);
}

int32_t yxcStringList::GetCount() const
{
    return m_pImpl->GetCount();
}

yxString yxcStringList::GetName(int32_t index) const
{
    return m_pImpl->GetName(index);
}

yxString yxcStringList::GetValue(const yxString& name) const
{
    return m_pImpl->GetValue(name);
}

void yxcStringList::SetValue(const yxString& name, const yxString& value)
{
    m_pImpl->SetValue(name, value);
}

void yxcStringList::GetNameAndValue(int32_t index, yxString& name, yxString& value) const
{
    m_pImpl->GetNameAndValue(index, name, value);
}

yxString yxcStringList::GetString(int32_t index) const
{
    return m_pImpl->GetString(index);
}

yxString yxcStringList::GetText(const yxString& delimiter) const
{
    return m_pImpl->GetText(delimiter);
}

void yxcStringList::SetText(const yxString& text, const yxString& delimiter)
{
    // Text and delimiter are handed to the impl; how existing entries are treated is up to it.
    m_pImpl->SetText(text, delimiter);
}

bool yxcStringList::IsEmpty() const
{
    return m_pImpl->IsEmpty();
}

yxString yxcStringList::GetNameValueSeparator() const
{
    return m_pImpl->GetNameValueSeparator();
}

void yxcStringList::SetNameValueSeparator(const yxString& separator)
{
    m_pImpl->SetNameValueSeparator(separator);
}

} // namespace cmn
} // namespace yx
