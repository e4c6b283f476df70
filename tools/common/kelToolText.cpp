#include "kelToolText.h"

#include "yxUnicodeConvert.h"

#include <cstddef>
#include <cstdint>

namespace kel {
namespace tool {

namespace {

void Escape(std::string& out, uint8_t byte)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

} // namespace

std::string Printable(const std::string& text)
{
    using yx::cmn::yxUTF32;
    using yx::cmn::yxUTF8;
    std::string out;
    out.reserve(text.size());
    const auto* at = reinterpret_cast<const yxUTF8*>(text.data());
    const yxUTF8* const end = at + text.size();
    while (at < end) {
        // One character at a time: a one-slot target stops the conversion after it.
        yxUTF32 code = 0;
        yxUTF32* target = &code;
        const yxUTF8* next = at;
        yx::cmn::ConvertUTF8toUTF32(&next, end, &target, &code + 1, yx::cmn::yxUNI_STRICT);
        if (target == &code) {
            Escape(out, *at++); // not the start of a well-formed character
            continue;
        }
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            for (; at < next; ++at) {
                Escape(out, *at);
            }
            continue;
        }
        out.append(reinterpret_cast<const char*>(at), static_cast<size_t>(next - at));
        at = next;
    }
    return out;
}

} // namespace tool
} // namespace kel
