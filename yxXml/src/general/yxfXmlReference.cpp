#include "general/yxfXmlReference.h"

#include <cstring>

namespace yx {
namespace cmn {

namespace {

struct XmlReference {
    const char* name; // without the leading "&", with the closing ";"
    size_t length;
    char byte;
};

// Single Windows-1252 bytes, inserted as they are even in a UTF-8 document. No name here is a
// prefix of another, so the order of the table does not change which one matches.
constexpr XmlReference kReferences[] = {
    {"bull;", 5, '\x95'},   {"cent;", 5, '\xA2'},   {"copy;", 5, '\xA9'},   {"deg;", 4, '\xB0'},
    {"euro;", 5, '\x80'},   {"frac12;", 7, '\xBD'}, {"frac14;", 7, '\xBC'}, {"iquest;", 7, '\xBF'},
    {"micro;", 6, '\xB5'},  {"middot;", 7, '\xB7'}, {"nbsp;", 5, ' '},      {"para;", 5, '\xB6'},
    {"plusmn;", 7, '\xB1'}, {"pound;", 6, '\xA3'},  {"reg;", 4, '\xAE'},    {"sect;", 5, '\xA7'},
    {"sup1;", 5, '\xB9'},   {"sup2;", 5, '\xB2'},   {"times;", 6, '\xD7'},  {"trade;", 6, '\x99'},
};

// The reference whose name starts at `text`, or none.
const XmlReference* MatchReference(const char* text, size_t available)
{
    for (const XmlReference& ref : kReferences) {
        if (ref.length <= available && std::memcmp(text, ref.name, ref.length) == 0) {
            return &ref;
        }
    }
    return nullptr;
}

} // namespace

bool _yxfMarkXmlReferences(const char* text, size_t length, yxString& marked)
{
    const char* end = text + length;
    const char* amp = static_cast<const char*>(std::memchr(text, '&', length));
    bool found = false;
    yxString copy;
    while (amp != nullptr) {
        const char* next = amp + 1;
        if (MatchReference(next, static_cast<size_t>(end - next)) != nullptr) {
            if (!found) {
                copy.assign(text, length);
                found = true;
            }
            copy[static_cast<size_t>(amp - text)] = yxXML_REFERENCE_MARK;
        }
        amp = static_cast<const char*>(std::memchr(next, '&', static_cast<size_t>(end - next)));
    }
    if (found) {
        marked.swap(copy);
    }
    return found;
}

bool _yxfDecodeXmlReferences(const yxString& plain, const yxString& marked, yxString& out)
{
    // Where the parser decoded a reference it dropped the unknown "&" from `plain` but kept the
    // mark in `marked`; where it did not (a multi-byte sequence swallowed it, or the value is
    // not decoded at all) both keep a character, "&" and the mark.
    yxString result;
    result.reserve(marked.size());
    size_t j = 0;
    for (size_t i = 0; i < marked.size();) {
        const char c = marked[i];
        if (j < plain.size() && c == plain[j]) {
            result += c;
            ++i;
            ++j;
            continue;
        }
        if (c != yxXML_REFERENCE_MARK) {
            return false;
        }
        if (j < plain.size() && plain[j] == '&') {
            result += '&';
            ++i;
            ++j;
            continue;
        }
        const XmlReference* ref = MatchReference(marked.data() + i + 1, marked.size() - i - 1);
        if (ref == nullptr || plain.compare(j, ref->length, ref->name) != 0) {
            return false;
        }
        result += ref->byte;
        i += 1 + ref->length;
        j += ref->length;
    }
    if (j != plain.size()) {
        return false;
    }
    out.swap(result);
    return true;
}

} // namespace cmn
} // namespace yx
