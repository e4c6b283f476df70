// Text-to-number and number-to-text templates behind the string utility's number members.
#pragma once

#include "yxCore/yxcStringUtil.h"

#include <cstdint>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>

namespace yx {
namespace cmn {

// Reads a whole number of type T: decimal, octal and hexadecimal text by stream extraction
// (leading white space and a sign accepted, range checked; unsigned types negate modulo their
// width as extraction does); binary text by its first value-bit-count digits. Anything that is
// not a whole number in range gives 0; a binary text with other characters than '0' and '1'
// throws std::invalid_argument.
template <typename T, typename C>
T _yxfStrToNumber(const std::basic_string<C>& text, yxeStringNumBase base)
{
    if (text.empty()) {
        return T(0);
    }
    std::basic_string<C> body(text);
    if (base == yxNUMBASE_AUTO) {
        base = yxNUMBASE_DEC;
        if (body[0] == C('b')) {
            base = yxNUMBASE_BIN;
        } else if (body[0] == C('o')) {
            base = yxNUMBASE_OCT;
        } else if (body[0] == C('x')) {
            base = yxNUMBASE_HEX;
        }
        if (base != yxNUMBASE_DEC) {
            body.erase(0, 1);
        }
    }

    std::ios_base::fmtflags field;
    switch (base) {
    case yxNUMBASE_BIN: {
        for (const C c : body) {
            if (c != C('0') && c != C('1')) {
                throw std::invalid_argument("binary number text holds a character other than 0 and 1");
            }
        }
        // At most 64 value bits, so the digits always fit the accumulator and then T.
        const size_t digits = static_cast<size_t>(std::numeric_limits<T>::digits);
        uint64_t value = 0;
        for (size_t i = 0; i < body.size() && i < digits; ++i) {
            value = (value << 1) | (body[i] == C('1') ? 1u : 0u);
        }
        return static_cast<T>(value);
    }
    case yxNUMBASE_OCT:
        field = std::ios_base::oct;
        break;
    case yxNUMBASE_DEC:
        field = std::ios_base::dec;
        break;
    case yxNUMBASE_HEX:
        field = std::ios_base::hex;
        break;
    default:
        return T(0);
    }

    std::basic_istringstream<C> in(body);
    in.imbue(std::locale::classic());
    in.setf(field, std::ios_base::basefield);
    T value{};
    in >> value;
    if (in.fail()) {
        return T(0);
    }
    // Anything left after the number, trailing white space included, spoils it.
    if (in.peek() != std::basic_istringstream<C>::traits_type::eof()) {
        return T(0);
    }
    return value;
}

// Writes a number by stream insertion with default flags: decimal integers, a double in
// general notation with 6 significant digits.
template <typename T, typename C>
std::basic_string<C> _yxfNumberToStr(T value)
{
    std::basic_ostringstream<C> out;
    out.imbue(std::locale::classic());
    out << value;
    std::basic_istringstream<C> in(out.str());
    std::basic_string<C> word;
    in >> word;
    return word;
}

} // namespace cmn
} // namespace yx
