// Hexadecimal text to bytes: refuses exactly odd lengths and small buffers, writes nothing past
// the capacity, and text of hex digits comes back as the same digits in upper case.
#include "yxCore/yxcStringUtil.h"
#include "yxFuzzCheck.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace yx::cmn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    const uint32_t capacity = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Exactly the capacity, so the sanitizer sees any write beyond it.
    std::vector<unsigned char> buffer(capacity);
    uint32_t length = capacity;
    const bool ok = yxcStringUtil::ToHex(text, buffer.data(), length);
    const bool expectOk = text.size() % 2 == 0 && text.size() / 2 <= capacity;
    yxfFuzzCheck(ok == expectOk);
    if (!ok) {
        yxfFuzzCheck(length == capacity);
        return 0;
    }
    yxfFuzzCheck(length == text.size() / 2);

    bool allDigits = true;
    std::string upper;
    for (char c : text) {
        allDigits = allDigits && std::isxdigit(static_cast<unsigned char>(c));
        upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    const std::string back = yxcStringUtil::ToyxString(buffer.data(), length);
    yxfFuzzCheck(back.size() == 2 * static_cast<size_t>(length));
    if (allDigits) {
        yxfFuzzCheck(back == upper);
    }
    return 0;
}
