/*
 * Binds each fixed-width number member of yxcStringUtilImpl to the shared templates instantiated
 * for char strings: text to number through _yxfStrToNumber with the caller's base, number to text
 * through _yxfNumberToStr.
 */
#include "general/yxcStringUtilImpl_Number.h"
#include "general/yxcStringUtilImpl.h"

namespace yx {
namespace cmn {

int16_t yxcStringUtilImpl::ToyxInt16(const yxString& text, yxeStringNumBase base)
{
    // "-12" in decimal gives -12, while "40000" is out of range for int16_t and gives 0.
    return _yxfStrToNumber<int16_t, char>(text, base);
}

uint16_t yxcStringUtilImpl::ToyxUInt16(const yxString& text, yxeStringNumBase base)
{
    // With base auto, "x1F" gives 31 and "b101" gives 5.
    return _yxfStrToNumber<uint16_t, char>(text, base);
}

int32_t yxcStringUtilImpl::ToyxInt32(const yxString& text, yxeStringNumBase base)
{
    return _yxfStrToNumber<int32_t, char>(text, base);
}

uint32_t yxcStringUtilImpl::ToyxUInt32(const yxString& text, yxeStringNumBase base)
{
    // Text left after the number, as in "12 " or "12a", gives 0.
    return _yxfStrToNumber<uint32_t, char>(text, base);
}

int64_t yxcStringUtilImpl::ToyxInt64(const yxString& text, yxeStringNumBase base)
{
    return _yxfStrToNumber<int64_t, char>(text, base);
}

uint64_t yxcStringUtilImpl::ToyxUInt64(const yxString& text, yxeStringNumBase base)
{
    return _yxfStrToNumber<uint64_t, char>(text, base);
}

double yxcStringUtilImpl::ToyxDouble(const yxString& text, yxeStringNumBase base)
{
    // In the binary case at most the type's mantissa digit count of bits is read; the other bases
    // use stream extraction.
    return _yxfStrToNumber<double, char>(text, base);
}

float yxcStringUtilImpl::ToyxFloat(const yxString& text, yxeStringNumBase base)
{
    return _yxfStrToNumber<float, char>(text, base);
}

yxString yxcStringUtilImpl::ToyxString(int16_t value)
{
    // Written in the classic locale, so there is no digit grouping: 12345 gives "12345".
    return _yxfNumberToStr<int16_t, char>(value);
}

yxString yxcStringUtilImpl::ToyxString(uint16_t value)
{
    return _yxfNumberToStr<uint16_t, char>(value);
}

yxString yxcStringUtilImpl::ToyxString(int32_t value)
{
    return _yxfNumberToStr<int32_t, char>(value);
}

yxString yxcStringUtilImpl::ToyxString(uint32_t value)
{
    return _yxfNumberToStr<uint32_t, char>(value);
}

yxString yxcStringUtilImpl::ToyxString(int64_t value)
{
    return _yxfNumberToStr<int64_t, char>(value);
}

yxString yxcStringUtilImpl::ToyxString(uint64_t value)
{
    return _yxfNumberToStr<uint64_t, char>(value);
}

yxString yxcStringUtilImpl::ToyxString(double value)
{
    // Six significant digits: 3.14159265 gives "3.14159" and 1e20 gives "1e+20"; reading the
    // output back as one word keeps the whole text for these types.
    return _yxfNumberToStr<double, char>(value);
}

} // namespace cmn
} // namespace yx
