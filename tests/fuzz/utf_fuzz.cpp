// Unicode routines and the string conversions over them: no input may crash, overrun or loop,
// conversions must agree with each other, and converting in small target pieces must give the
// same output as converting at once.
#include "yxCore/yxcStringUtil.h"
#include "yxFuzzCheck.h"
#include "yxUnicodeConvert.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace yx::cmn;

namespace {
template <typename T>
std::vector<T> unitsFrom(const uint8_t* data, size_t size)
{
    std::vector<T> units(size / sizeof(T));
    if (!units.empty()) {
        std::memcpy(units.data(), data, units.size() * sizeof(T));
    }
    return units;
}

// Converts all of source with a target of `room` units at a time, resuming after each full
// target, and returns the final result code. Checks the pointer contract on the way.
template <typename S, typename T, typename Routine>
yxeUniResult convertInPieces(Routine routine, const std::vector<S>& source, size_t room, yxeUniFlags flags,
                             std::vector<T>& out)
{
    out.clear();
    const S* from = source.data();
    const S* end = source.data() + source.size();
    std::vector<T> piece(room);
    for (;;) {
        T* to = piece.data();
        const S* before = from;
        const yxeUniResult r = routine(&from, end, &to, piece.data() + piece.size(), flags);
        yxfFuzzCheck(r >= yxUNI_OK && r <= yxUNI_SOURCE_ILLEGAL);
        yxfFuzzCheck(from >= before && from <= end);
        yxfFuzzCheck(to >= piece.data() && to <= piece.data() + piece.size());
        out.insert(out.end(), piece.data(), to);
        if (r != yxUNI_TARGET_EXHAUSTED) {
            yxfFuzzCheck(r != yxUNI_OK || from == end);
            return r;
        }
        // Four units always hold a character, so a target that large must make progress.
        yxfFuzzCheck(room < 4 || from > before);
        if (from == before && to == piece.data()) {
            piece.resize(piece.size() + 1);
        }
    }
}

// A value above U+10FFFF that UTF-32 to UTF-8 replaced is reported only by the call that ends
// the conversion, so a resumed conversion may report success where one call reports it.
template <typename S, typename T, typename Routine>
void piecesMatchWhole(Routine routine, const std::vector<S>& source, size_t room, yxeUniFlags flags,
                      bool replacementMayGoUnreported = false)
{
    std::vector<T> whole;
    std::vector<T> pieces;
    const yxeUniResult a = convertInPieces<S, T>(routine, source, source.size() * 4 + 4, flags, whole);
    const yxeUniResult b = convertInPieces<S, T>(routine, source, room, flags, pieces);
    yxfFuzzCheck(a == b || (replacementMayGoUnreported && a == yxUNI_SOURCE_ILLEGAL && b == yxUNI_OK));
    yxfFuzzCheck(whole == pieces);
}

bool wellFormedUtf8(const std::string& text)
{
    const yxUTF8* s = reinterpret_cast<const yxUTF8*>(text.data());
    const yxUTF8* end = s + text.size();
    while (s < end) {
        if (!isLegalUTF8Sequence(s, end)) {
            return false;
        }
        s += (*s < 0x80) ? 1 : (*s < 0xE0) ? 2 : (*s < 0xF0) ? 3 : 4;
    }
    return true;
}

std::wstring wideFrom(const std::vector<uint32_t>& points)
{
    std::wstring w;
    for (uint32_t p : points) {
        w.push_back(static_cast<wchar_t>(p));
    }
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const size_t room = 1 + data[0] % 8;
    const yxeUniFlags flags = (data[0] & 0x80) ? yxUNI_LENIENT : yxUNI_STRICT;
    ++data;
    --size;

    const std::vector<yxUTF8> bytes(data, data + size);
    const std::vector<yxUTF16> units = unitsFrom<yxUTF16>(data, size);
    const std::vector<yxUTF32> points = unitsFrom<yxUTF32>(data, size);

    piecesMatchWhole<yxUTF8, yxUTF16>(ConvertUTF8toUTF16, bytes, room, flags);
    piecesMatchWhole<yxUTF8, yxUTF32>(ConvertUTF8toUTF32, bytes, room, flags);
    piecesMatchWhole<yxUTF16, yxUTF8>(ConvertUTF16toUTF8, units, room, flags);
    piecesMatchWhole<yxUTF16, yxUTF32>(ConvertUTF16toUTF32, units, room, flags);
    piecesMatchWhole<yxUTF32, yxUTF8>(ConvertUTF32toUTF8, points, room, flags, true);
    piecesMatchWhole<yxUTF32, yxUTF16>(ConvertUTF32toUTF16, points, room, flags);

    // String level: UTF-8 converts exactly when it is well-formed, and comes back unchanged.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::wstring utf16 = yxcStringUtil::Utf8To16(text);
    const std::wstring utf32 = yxcStringUtil::Utf8To32(text);
    const bool legal = wellFormedUtf8(text);
    yxfFuzzCheck(utf16.empty() == (text.empty() || !legal));
    yxfFuzzCheck(utf32.empty() == utf16.empty());
    if (!utf16.empty()) {
        yxfFuzzCheck(yxcStringUtil::Utf16To8(utf16) == text);
        yxfFuzzCheck(yxcStringUtil::Utf32To8(utf32) == text);
        yxfFuzzCheck(yxcStringUtil::Utf16To32(utf16) == utf32);
        yxfFuzzCheck(yxcStringUtil::Utf32To16(utf32) == utf16);
    }

    // Arbitrary wide input: whatever converts must convert back to itself.
    const std::wstring wide = wideFrom(points);
    const std::string from32 = yxcStringUtil::Utf32To8(wide);
    if (!from32.empty()) {
        yxfFuzzCheck(yxcStringUtil::Utf8To32(from32) == wide);
    }
    std::wstring wide16;
    for (yxUTF16 u : units) {
        wide16.push_back(static_cast<wchar_t>(u));
    }
    const std::string from16 = yxcStringUtil::Utf16To8(wide16);
    if (!from16.empty()) {
        yxfFuzzCheck(yxcStringUtil::Utf8To16(from16) == wide16);
    }
    return 0;
}
