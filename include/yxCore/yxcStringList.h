// Ordered list of text entries, with name/value access and delimited text form.
#pragma once

#include "yxCore/yxfCore.h"

#include <cstdint>

namespace yx {
namespace cmn {

class yxcStringListImpl;

class yxcStringList {
public:
    yxcStringList();
    virtual ~yxcStringList();

    yxcStringList(const yxcStringList&) = delete;
    yxcStringList& operator=(const yxcStringList&) = delete;

    void Add(const yxString& entry);
    // Appends unless the entry is empty or already present.
    void AddUnique(const yxString& entry);
    // Appends copies of every entry of other (a list may append itself); returns how many.
    int32_t AddStrings(const yxcStringList& other);
    bool Update(int32_t index, const yxString& entry);
    bool Remove(int32_t index);
    void RemoveAll();

    int32_t GetIndexOf(const yxString& entry) const;
    int32_t GetIndexOfName(const yxString& name) const;
    int32_t GetCount() const;
    yxString GetName(int32_t index) const;
    yxString GetValue(const yxString& name) const;
    void SetValue(const yxString& name, const yxString& value);
    void GetNameAndValue(int32_t index, yxString& name, yxString& value) const;
    yxString GetString(int32_t index) const;

    // Every entry followed by the delimiter.
    yxString GetText(const yxString& delimiter) const;
    // Replaces the entries by the pieces of text between delimiters.
    void SetText(const yxString& text, const yxString& delimiter);

    bool IsEmpty() const;
    yxString GetNameValueSeparator() const;
    void SetNameValueSeparator(const yxString& separator);

private:
    yxcStringListImpl* m_pImpl;
};

} // namespace cmn
} // namespace yx
