/*
 * Converts text between UTF-8, UTF-16 and UTF-32 through one generic loop, convert, that pairs a
 * decoder for the source form with an encoder for the target form. Each decoder reads one
 * character and returns a Decoded: a code point with the units it took, a partial result when the
 * source ends inside a character, or an illegal one. The loop stops at the first partial, illegal
 * or no-room result and writes back both pointers to the first unconverted unit, so a caller can
 * resume. yxUNI_LENIENT turns unpaired surrogates and out-of-range UTF-16/32 values into U+FFFD;
 * UTF-8 errors stay illegal in either mode.
 */
#include "yxUnicodeConvert.h"

#include <cstddef>
#include <functional>

namespace yx {
namespace cmn {
namespace {

constexpr yxUTF32 kReplacement = 0xFFFD;
constexpr yxUTF32 kMaxCodePoint = 0x10FFFF;
constexpr yxUTF32 kHighFirst = 0xD800;
constexpr yxUTF32 kHighLast = 0xDBFF;
constexpr yxUTF32 kLowFirst = 0xDC00;
constexpr yxUTF32 kLowLast = 0xDFFF;
constexpr yxUTF32 kPlaneOne = 0x10000;

// partial means the source ends inside a character that could still be well-formed; illegal means
// it can never be.
enum class Step { ok, partial, illegal };

struct Decoded {
    Step step;
    yxUTF32 codePoint;
    uint32_t units; // source units the character takes
    bool replaced;  // replaced a value that must still be reported as ill-formed
};

// Both carry zero units and are never consumed: convert breaks on them before advancing.
constexpr Decoded kPartial{Step::partial, 0, 0, false};
constexpr Decoded kIllegal{Step::illegal, 0, 0, false};

constexpr Decoded single(yxUTF32 codePoint)
{
    return Decoded{Step::ok, codePoint, 1, false};
}

// An unpaired surrogate or a value outside Unicode: an error unless the caller is lenient.
Decoded invalidValue(yxeUniFlags flags)
{
    // Only the exact yxUNI_LENIENT value replaces; a replacement takes one source unit, so after a
    // high surrogate followed by a non-low unit, the next unit is decoded on its own.
    return flags == yxUNI_LENIENT ? single(kReplacement) : kIllegal;
}

template <typename P>
bool validRange(P* begin, P* end)
{
    // Accepts an empty null/null range or two non-null pointers in order; std::less_equal gives a
    // total order even for unrelated pointers.
    return (begin == nullptr) == (end == nullptr) && std::less_equal<P*>()(begin, end);
}

// Length of the well-formed sequence this byte leads; 0 when it never leads one.
uint32_t utf8Length(yxUTF8 lead)
{
    // Example: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4; 0x80 to 0xC1 and 0xF5 to
    // 0xFF give 0.
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2) {
        return 0; // continuation bytes and the overlong leads 0xC0, 0xC1
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    if (lead < 0xF5) {
        return 4;
    }
    return 0;
}

// Whether bytes 1 .. count-1 may follow s[0]. The second byte's range is narrowed after the
// leads whose full range would allow overlong forms, surrogates or values above U+10FFFF.
bool utf8TrailsOk(const yxUTF8* s, uint32_t count)
{
    // Only count bytes are checked, so a truncated prefix can still be judged. Example: E0 9F is
    // refused (overlong), ED A0 (a surrogate), F4 90 (above U+10FFFF).
    for (uint32_t i = 1; i < count; ++i) {
        yxUTF8 lo = 0x80;
        yxUTF8 hi = 0xBF;
        if (i == 1) {
            switch (s[0]) {
            case 0xE0:
                lo = 0xA0;
                break;
            case 0xED:
                hi = 0x9F;
                break;
            case 0xF0:
                lo = 0x90;
                break;
            case 0xF4:
                hi = 0x8F;
                break;
            default:
                break;
            }
        }
        if (s[i] < lo || s[i] > hi) {
            return false;
        }
    }
    return true;
}

Decoded decodeUtf8(const yxUTF8* s, const yxUTF8* end, yxeUniFlags)
{
    // Flags are ignored: malformed UTF-8 is illegal even in lenient mode.
    const uint32_t need = utf8Length(s[0]);
    if (need == 0) {
        return kIllegal;
    }
    const std::ptrdiff_t avail = end - s;
    const uint32_t have = avail < static_cast<std::ptrdiff_t>(need) ? static_cast<uint32_t>(avail) : need;
    // The bytes present are checked before reporting partial, so E2 41 is illegal while E2 82 at
    // the end of the source is partial.
    if (!utf8TrailsOk(s, have)) {
        return kIllegal;
    }
    if (have < need) {
        return kPartial;
    }
    yxUTF32 cp = 0;
    switch (need) {
    case 1:
        cp = s[0];
        break;
    case 2:
        // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, U+00E9.
        cp = (yxUTF32(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
        break;
    case 3:
        cp = (yxUTF32(s[0] & 0x0F) << 12) | (yxUTF32(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        break;
    default:
        cp = (yxUTF32(s[0] & 0x07) << 18) | (yxUTF32(s[1] & 0x3F) << 12) | (yxUTF32(s[2] & 0x3F) << 6) |
             (s[3] & 0x3F);
        break;
    }
    return Decoded{Step::ok, cp, need, false};
}

Decoded decodeUtf16(const yxUTF16* s, const yxUTF16* end, yxeUniFlags flags)
{
    const yxUTF32 unit = s[0];
    if (unit >= kHighFirst && unit <= kHighLast) {
        // A high surrogate as the last unit is partial in either mode, since the low half may
        // arrive in the next call.
        if (end - s < 2) {
            return kPartial; // the low half may still come
        }
        const yxUTF32 low = s[1];
        if (low < kLowFirst || low > kLowLast) {
            return invalidValue(flags);
        }
        // Example: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
        return Decoded{Step::ok, ((unit - kHighFirst) << 10) + (low - kLowFirst) + kPlaneOne, 2, false};
    }
    if (unit >= kLowFirst && unit <= kLowLast) {
        return invalidValue(flags);
    }
    return single(unit);
}

Decoded decodeUtf32(const yxUTF32* s, const yxUTF32*, yxeUniFlags flags)
{
    const yxUTF32 value = *s;
    // Surrogates (D800 to DFFF) and values above 10FFFF are never scalar values.
    if ((value >= kHighFirst && value <= kLowLast) || value > kMaxCodePoint) {
        return invalidValue(flags);
    }
    return single(value);
}

// Towards UTF-8 a value above U+10FFFF is replaced in either mode and still reported.
Decoded decodeUtf32ForUtf8(const yxUTF32* s, const yxUTF32* end, yxeUniFlags flags)
{
    if (*s > kMaxCodePoint) {
        // replaced is set so convert writes U+FFFD, finishes, and then reports
        // yxUNI_SOURCE_ILLEGAL.
        return Decoded{Step::ok, kReplacement, 1, true};
    }
    return decodeUtf32(s, end, flags);
}

// Encoders write one code point (always a Unicode scalar value here) and return the units
// written, 0 when the target has no room for all of them.
template <typename T>
bool room(const T* t, const T* end, uint32_t need)
{
    // Compares the units left with need; nothing is written unless the whole character fits.
    return end - t >= static_cast<std::ptrdiff_t>(need);
}

uint32_t encodeUtf8(yxUTF32 cp, yxUTF8* t, yxUTF8* end)
{
    if (cp < 0x80) {
        if (!room(t, end, 1)) {
            return 0;
        }
        t[0] = static_cast<yxUTF8>(cp);
        return 1;
    }
    if (cp < 0x800) {
        if (!room(t, end, 2)) {
            return 0;
        }
        t[0] = static_cast<yxUTF8>(0xC0 | (cp >> 6));
        t[1] = static_cast<yxUTF8>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < kPlaneOne) {
        if (!room(t, end, 3)) {
            return 0;
        }
        // Example: U+20AC gives E2 (0xE0 | 2), 82 (0x80 | 0x02), AC (0x80 | 0x2C).
        t[0] = static_cast<yxUTF8>(0xE0 | (cp >> 12));
        t[1] = static_cast<yxUTF8>(0x80 | ((cp >> 6) & 0x3F));
        t[2] = static_cast<yxUTF8>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (!room(t, end, 4)) {
        return 0;
    }
    t[0] = static_cast<yxUTF8>(0xF0 | (cp >> 18));
    t[1] = static_cast<yxUTF8>(0x80 | ((cp >> 12) & 0x3F));
    t[2] = static_cast<yxUTF8>(0x80 | ((cp >> 6) & 0x3F));
    t[3] = static_cast<yxUTF8>(0x80 | (cp & 0x3F));
    return 4;
}

uint32_t encodeUtf16(yxUTF32 cp, yxUTF16* t, yxUTF16* end)
{
    if (cp < kPlaneOne) {
        if (!room(t, end, 1)) {
            return 0;
        }
        t[0] = static_cast<yxUTF16>(cp);
        return 1;
    }
    if (!room(t, end, 2)) {
        return 0;
    }
    // Example: U+1F600 has offset 0xF600; 0xF600 >> 10 = 0x3D gives D83D and 0xF600 & 0x3FF =
    // 0x200 gives DE00.
    const yxUTF32 offset = cp - kPlaneOne;
    t[0] = static_cast<yxUTF16>(kHighFirst + (offset >> 10));
    t[1] = static_cast<yxUTF16>(kLowFirst + (offset & 0x3FF));
    return 2;
}

uint32_t encodeUtf32(yxUTF32 cp, yxUTF32* t, yxUTF32* end)
{
    if (!room(t, end, 1)) {
        return 0;
    }
    t[0] = cp;
    return 1;
}

template <typename S, typename T, typename Decode, typename Encode>
yxeUniResult convert(const S** sourceStart, const S* sourceEnd, T** targetStart, T* targetEnd,
                     yxeUniFlags flags, Decode decode, Encode encode)
{
    // Bad arguments return at once, with neither pointer changed.
    if (sourceStart == nullptr || targetStart == nullptr || !validRange(*sourceStart, sourceEnd) ||
        !validRange(*targetStart, targetEnd)) {
        return yxUNI_SOURCE_ILLEGAL;
    }
    const S* s = *sourceStart;
    T* t = *targetStart;
    yxeUniResult result = yxUNI_OK;
    bool replaced = false;
    while (s < sourceEnd) {
        const Decoded d = decode(s, sourceEnd, flags);
        if (d.step == Step::partial) {
            result = yxUNI_SOURCE_EXHAUSTED;
            break;
        }
        if (d.step == Step::illegal) {
            result = yxUNI_SOURCE_ILLEGAL;
            break;
        }
        // On no room the current character is left unconsumed, so a retry with a larger target
        // starts at it.
        const uint32_t written = encode(d.codePoint, t, targetEnd);
        if (written == 0) {
            result = yxUNI_TARGET_EXHAUSTED;
            break;
        }
        s += d.units;
        t += written;
        replaced = replaced || d.replaced;
    }
    *sourceStart = s;
    *targetStart = t;
    // A replacement only turns an otherwise full success into yxUNI_SOURCE_ILLEGAL; an earlier
    // stop keeps its own result.
    return (result == yxUNI_OK && replaced) ? yxUNI_SOURCE_ILLEGAL : result;
}

} // namespace

yxeUniResult ConvertUTF8toUTF16(const yxUTF8** sourceStart, const yxUTF8* sourceEnd, yxUTF16** targetStart,
                                yxUTF16* targetEnd, yxeUniFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags, decodeUtf8, encodeUtf16);
}

yxeUniResult ConvertUTF8toUTF32(const yxUTF8** sourceStart, const yxUTF8* sourceEnd, yxUTF32** targetStart,
                                yxUTF32* targetEnd, yxeUniFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags, decodeUtf8, encodeUtf32);
}

yxeUniResult ConvertUTF16toUTF8(const yxUTF16** sourceStart, const yxUTF16* sourceEnd, yxUTF8** targetStart,
                                yxUTF8* targetEnd, yxeUniFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags, decodeUtf16, encodeUtf8);
}

yxeUniResult ConvertUTF16toUTF32(const yxUTF16** sourceStart, const yxUTF16* sourceEnd, yxUTF32** targetStart,
                                 yxUTF32* targetEnd, yxeUniFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags, decodeUtf16, encodeUtf32);
}

yxeUniResult ConvertUTF32toUTF8(const yxUTF32** sourceStart, const yxUTF32* sourceEnd, yxUTF8** targetStart,
                                yxUTF8* targetEnd, yxeUniFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags, decodeUtf32ForUtf8, encodeUtf8);
}

yxeUniResult ConvertUTF32toUTF16(const yxUTF32** sourceStart, const yxUTF32* sourceEnd, yxUTF16** targetStart,
                                 yxUTF16* targetEnd, yxeUniFlags flags)
{
    return convert(sourceStart, sourceEnd, targetStart, targetEnd, flags, decodeUtf32, encodeUtf16);
}

bool isLegalUTF8Sequence(const yxUTF8* source, const yxUTF8* sourceEnd)
{
    // At least one byte is needed; an empty or reversed range is false.
    if (source == nullptr || sourceEnd == nullptr || !std::less<const yxUTF8*>()(source, sourceEnd)) {
        return false;
    }
    const uint32_t need = utf8Length(*source);
    // The full sequence the lead announces must lie before sourceEnd.
    return need != 0 && sourceEnd - source >= static_cast<std::ptrdiff_t>(need) && isLegalUTF8(source, need);
}

bool isLegalUTF8(const yxUTF8* source, uint32_t length)
{
    // length must be exactly the lead's length: C3 A9 with length 3 is false.
    return source != nullptr && length != 0 && utf8Length(source[0]) == length &&
           utf8TrailsOk(source, length);
}

} // namespace cmn
} // namespace yx
