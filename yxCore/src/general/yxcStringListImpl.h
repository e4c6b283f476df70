// Entries and separator behind yxcStringList.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>
#include <vector>

namespace yx {
namespace cmn {

// Vector-backed list of strings with name-value access; copying is not allowed.
class yxcStringListImpl {
public:
    yxcStringListImpl();
    virtual ~yxcStringListImpl();

    yxcStringListImpl(const yxcStringListImpl&) = delete;
    yxcStringListImpl& operator=(const yxcStringListImpl&) = delete;

    void Add(const yxString& entry);
    void AddUnique(const yxString& entry);
    // Gives the number of entries appended; passing this list itself doubles it.
    int32_t AddStrings(const yxcStringListImpl& other);
    bool Update(int32_t index, const yxString& entry);
    // True for an empty list whatever the index.
    bool Remove(int32_t index);
    void RemoveAll();

    // -1 when absent.
    int32_t GetIndexOf(const yxString& entry) const;
    int32_t GetIndexOfName(const yxString& name) const;
    int32_t GetCount() const;
    yxString GetName(int32_t index) const;
    yxString GetValue(const yxString& name) const;
    // Appends when the name is new, otherwise replaces the first entry with that name; an empty
    // name is ignored.
    void SetValue(const yxString& name, const yxString& value);
    void GetNameAndValue(int32_t index, yxString& name, yxString& value) const;
    yxString GetString(int32_t index) const;

    yxString GetText(const yxString& delimiter) const;
    // Replaces every entry.
    void SetText(const yxString& text, const yxString& delimiter);

    bool IsEmpty() const;
    yxString GetNameValueSeparator() const;
    void SetNameValueSeparator(const yxString& separator);

private:
    bool IsValidIndex(int32_t index) const;
    // Splits at the first separator; without one the whole entry is the name.
    void SplitEntry(const yxString& entry, yxString& name, yxString& value) const;

    // Kept in insertion order; Add and AddStrings can leave duplicates.
    std::vector<yxString> m_arEntries;
    // "=" unless changed.
    yxString m_strSeparator;
};

} // namespace cmn
} // namespace yx
