// Number parsing in every base: only binary text may throw, and only std::invalid_argument;
// a parsed integer printed and parsed again gives the same value.
#include "yxCore/yxcStringUtil.h"
#include "yxFuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace yx::cmn;

namespace {
// Only std::invalid_argument is caught, and it is allowed only when mayThrow is set; any other
// exception escapes and ends the run as a crash. The parsed value is dropped.
template <typename T>
void parse(T (*member)(const yxString&, yxeStringNumBase), const std::string& text, yxeStringNumBase base,
           bool mayThrow)
{
    try {
        const T value = member(text, base);
        (void)value;
    } catch (const std::invalid_argument&) {
        yxfFuzzCheck(mayThrow);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // All six base values, 0 through 5, are tried on the same text for every integer and floating
    // type.
    for (int b = 0; b <= 5; ++b) {
        const auto base = static_cast<yxeStringNumBase>(b);
        // Auto counts as binary only when the text starts with 'b': in auto, "b101" may throw, but
        // "101" may not.
        const bool binary =
            base == yxNUMBASE_BIN || (base == yxNUMBASE_AUTO && !text.empty() && text[0] == 'b');
        parse(&yxcStringUtil::ToyxInt16, text, base, binary);
        parse(&yxcStringUtil::ToyxUInt16, text, base, binary);
        parse(&yxcStringUtil::ToyxInt32, text, base, binary);
        parse(&yxcStringUtil::ToyxUInt32, text, base, binary);
        parse(&yxcStringUtil::ToyxInt64, text, base, binary);
        parse(&yxcStringUtil::ToyxUInt64, text, base, binary);
        parse(&yxcStringUtil::ToyxDouble, text, base, binary);
        parse(&yxcStringUtil::ToyxFloat, text, base, binary);
    }
    // These parses are outside any try, so a throw from a decimal, hex or octal parse fails the
    // run; each value printed in decimal must parse back to itself.
    const int64_t s = yxcStringUtil::ToyxInt64(text, yxNUMBASE_DEC);
    yxfFuzzCheck(yxcStringUtil::ToyxInt64(yxcStringUtil::ToyxString(s), yxNUMBASE_DEC) == s);
    const uint64_t u = yxcStringUtil::ToyxUInt64(text, yxNUMBASE_HEX);
    yxfFuzzCheck(yxcStringUtil::ToyxUInt64(yxcStringUtil::ToyxString(u), yxNUMBASE_DEC) == u);
    const uint16_t h = yxcStringUtil::ToyxUInt16(text, yxNUMBASE_OCT);
    yxfFuzzCheck(yxcStringUtil::ToyxUInt16(yxcStringUtil::ToyxString(h), yxNUMBASE_DEC) == h);
    (void)yxcStringUtil::ToyxString(yxcStringUtil::ToyxDouble(text, yxNUMBASE_DEC));
    return 0;
}
