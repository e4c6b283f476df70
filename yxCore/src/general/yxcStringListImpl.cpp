/*
 * Keeps an ordered list of strings in a vector, any of which can be read as a name-value pair
 * split at a configurable separator, "=" by default. Plain entries are added, updated and found by
 * exact text; named lookups split each entry in turn through SplitEntry and take the first entry
 * whose name matches. SetText and GetText convert the whole list to and from one delimited string.
 * Indexes are int32_t and pass IsValidIndex before any element is touched.
 */
#include "general/yxcStringListImpl.h"

#include <algorithm>

namespace yx {
namespace cmn {

yxcStringListImpl::yxcStringListImpl() : m_strSeparator("=") {}

yxcStringListImpl::~yxcStringListImpl() = default;

void yxcStringListImpl::Add(const yxString& entry)
{
    m_arEntries.push_back(entry);
}

void yxcStringListImpl::AddUnique(const yxString& entry)
{
    // Empty entries and entries already present are skipped without notice.
    if (entry.empty() || GetIndexOf(entry) != -1) {
        return;
    }
    m_arEntries.push_back(entry);
}

int32_t yxcStringListImpl::AddStrings(const yxcStringListImpl& other)
{
    // Count and reserve first: other may be this list, and its entries must stay
    // addressable while they are appended.
    const size_t count = other.m_arEntries.size();
    m_arEntries.reserve(m_arEntries.size() + count);
    for (size_t i = 0; i < count; ++i) {
        m_arEntries.push_back(other.m_arEntries[i]);
    }
    // Gives the number of entries appended, which is the other list's size before the call.
    return static_cast<int32_t>(count);
}

bool yxcStringListImpl::Update(int32_t index, const yxString& entry)
{
    // Fails on a bad index, an empty entry, or an entry already anywhere in the list, the one at
    // index included, so rewriting an entry with its own text gives false.
    if (!IsValidIndex(index) || entry.empty() || GetIndexOf(entry) != -1) {
        return false;
    }
    m_arEntries[static_cast<size_t>(index)] = entry;
    return true;
}

bool yxcStringListImpl::Remove(int32_t index)
{
    // An empty list reports success for any index, even an invalid one.
    if (m_arEntries.empty()) {
        return true;
    }
    if (!IsValidIndex(index)) {
        return false;
    }
    // The first equal entry goes, which is the one at index unless a duplicate precedes it.
    const yxString text = m_arEntries[static_cast<size_t>(index)];
    m_arEntries.erase(std::find(m_arEntries.begin(), m_arEntries.end(), text));
    return true;
}

void yxcStringListImpl::RemoveAll()
{
    m_arEntries.clear();
}

int32_t yxcStringListImpl::GetIndexOf(const yxString& entry) const
{
    const auto it = std::find(m_arEntries.begin(), m_arEntries.end(), entry);
    if (it == m_arEntries.end()) {
        return -1;
    }
    // The first equal entry decides the index when duplicates exist.
    return static_cast<int32_t>(it - m_arEntries.begin());
}

int32_t yxcStringListImpl::GetIndexOfName(const yxString& name) const
{
    yxString entryName;
    yxString entryValue;
    for (size_t i = 0; i < m_arEntries.size(); ++i) {
        // An entry without a separator matches on its whole text, so a plain entry "a" is found by
        // the name "a".
        SplitEntry(m_arEntries[i], entryName, entryValue);
        if (entryName == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t yxcStringListImpl::GetCount() const
{
    return static_cast<int32_t>(m_arEntries.size());
}

yxString yxcStringListImpl::GetName(int32_t index) const
{
    yxString name;
    yxString value;
    // An invalid index leaves name empty, since GetNameAndValue then writes nothing.
    GetNameAndValue(index, name, value);
    return name;
}

yxString yxcStringListImpl::GetValue(const yxString& name) const
{
    const int32_t index = GetIndexOfName(name);
    if (index == -1) {
        // A missing name and a name with an empty value both give an empty string.
        return yxString();
    }
    yxString entryName;
    yxString value;
    SplitEntry(m_arEntries[static_cast<size_t>(index)], entryName, value);
    return value;
}

void yxcStringListImpl::SetValue(const yxString& name, const yxString& value)
{
    if (name.empty()) {
        return;
    }
    // Built with the current separator: name "k" and value "v" store "k=v"; an existing entry with
    // this name is overwritten where it stands, keeping its position.
    yxString entry = name + m_strSeparator + value;
    const int32_t index = GetIndexOfName(name);
    if (index == -1) {
        m_arEntries.push_back(std::move(entry));
    } else {
        m_arEntries[static_cast<size_t>(index)] = std::move(entry);
    }
}

void yxcStringListImpl::GetNameAndValue(int32_t index, yxString& name, yxString& value) const
{
    // An invalid index leaves both outputs untouched.
    if (!IsValidIndex(index)) {
        return;
    }
    SplitEntry(m_arEntries[static_cast<size_t>(index)], name, value);
}

yxString yxcStringListImpl::GetString(int32_t index) const
{
    if (!IsValidIndex(index)) {
        return yxString();
    }
    return m_arEntries[static_cast<size_t>(index)];
}

yxString yxcStringListImpl::GetText(const yxString& delimiter) const
{
    yxString text;
    for (const yxString& entry : m_arEntries) {
        text += entry;
        // Every entry is followed by the delimiter, the last one included: entries "a" and "b"
        // with "," give "a,b,".
        text += delimiter;
    }
    return text;
}

void yxcStringListImpl::SetText(const yxString& text, const yxString& delimiter)
{
    m_arEntries.clear();
    // With no delimiter the whole text becomes one entry, even when it is empty.
    if (delimiter.empty()) {
        m_arEntries.push_back(text);
        return;
    }
    size_t pos = 0;
    // A trailing delimiter adds no empty last entry, so "a,b," reads back as "a" and "b", while
    // "a,,b" gives "a", "" and "b"; an empty text leaves the list empty.
    while (pos < text.size()) {
        const size_t match = text.find(delimiter, pos);
        if (match == yxString::npos) {
            m_arEntries.push_back(text.substr(pos));
            return;
        }
        m_arEntries.push_back(text.substr(pos, match - pos));
        pos = match + delimiter.size();
    }
}

bool yxcStringListImpl::IsEmpty() const
{
    return m_arEntries.empty();
}

yxString yxcStringListImpl::GetNameValueSeparator() const
{
    return m_strSeparator;
}

void yxcStringListImpl::SetNameValueSeparator(const yxString& separator)
{
    // Stored entries are not rewritten; later splits simply use the new separator.
    m_strSeparator = separator;
}

bool yxcStringListImpl::IsValidIndex(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_arEntries.size();
}

void yxcStringListImpl::SplitEntry(const yxString& entry, yxString& name, yxString& value) const
{
    // An empty separator makes every entry a name with an empty value.
    const size_t match = m_strSeparator.empty() ? yxString::npos : entry.find(m_strSeparator);
    if (match == yxString::npos) {
        name = entry;
        value.clear();
        return;
    }
    name = entry.substr(0, match);
    value = entry.substr(match + m_strSeparator.size());
}

} // namespace cmn
} // namespace yx
