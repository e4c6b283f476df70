/*
 * Runs the product's file and buffer ciphers through the vendor module manager, and keeps the key
 * buffer they all share. Each object holds one key buffer, mode and manager pointer. Construction
 * loads the product master key and IV in CBC mode, CreateAriaKeyWBLT swaps in the second key, and
 * every later cipher call uses whichever was set last. File operations read the whole source with
 * ReadWholeFile, run the module once over it and write the whole result with WriteWholeFile. The
 * two static methods build their own key and never touch an object's buffer.
 */
#include "kelcCrypto.h"

#include "kelDefine.h"
#include "kelKeySettings.h"
#include "kelfPlainText.h"
#include "yxCore/yxcFile.h"
#include "yxCore/yxcStringUtil.h"
#include "yxCrypto/yxcCrypto.h"
#include "yxCrypto/yxfWipe.h"

#include <string.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

using yx::cmn::yxcFile;
using yx::cmn::yxString;

namespace kel {
namespace cmn {
const uint8_t ariaMK[kelARIA_KEY_LENGTH] = KEL_SETTING_ARIA_MK;
const uint8_t yxWBLT_ARIA_MASTERKEY[kelARIA_KEY_LENGTH] = KEL_SETTING_WBLT_ARIA_MASTERKEY;
} // namespace cmn
} // namespace kel

namespace {

// The static_assert keeps this array the size of the key buffer's IV field, so the memcpy in
// CreateAriaKey fills that field exactly.
const uint8_t kIv[16] = KEL_SETTING_IV;
static_assert(sizeof kIv == sizeof(_tag_sk_key_buffer::iv), "the IV fills the key buffer's IV");

// Results of AesDecryptString: 12 when the key text or key size is refused, 13 when the data does
// not convert or decrypt.
constexpr uint32_t kAesKeyRefused = 12;
constexpr uint32_t kAesDecryptFailed = 13;

// Rounds up past n to the next multiple of 16, so there is always at least one spare byte for
// padding: 0 gives 16, 15 gives 16, 16 gives 32. An n above 4294967279 wraps to a small value.
uint32_t EncryptCapacity(uint32_t n)
{
    return (n + 16u) & ~uint32_t{0xF};
}

// Sets only keyLen, key and iv, with a null hexIv converted as an empty text; any other field of
// the buffer, and the object's mode, keep their values.
void SetWbltKey(_tag_sk_key_buffer& key, const char* hexIv)
{
    uint8_t iv[sizeof key.iv] = {};
    uint32_t length = sizeof iv;
    // A text the conversion refuses leaves the vector zero.
    yx::cmn::yxcStringUtil::ToHex(hexIv != nullptr ? hexIv : "", iv, length);
    key.keyLen = kel::cmn::kelARIA_KEY_LENGTH;
    std::memcpy(key.key, kel::cmn::yxWBLT_ARIA_MASTERKEY, sizeof key.key);
    std::memcpy(key.iv, iv, sizeof key.iv);
}

// Reads the whole file in one piece. Fails for a missing manager, an empty path, a file that
// does not open, is empty or larger than 32-bit lengths allow, or a read that comes up short
// (a short read would otherwise be taken as zero bytes).
bool ReadWholeFile(const yxcZqCryptoManager* manager, const yxString& path, std::vector<uint8_t>& data)
{
    // The manager test here is what lets callers use the manager after a successful read without
    // testing it again.
    if (manager == nullptr || path.empty()) {
        return false;
    }
    yxcFile file;
    if (!file.Open(path, yx::cmn::yxFILE_OPEN_LOAD)) {
        return false;
    }
    const uint64_t size = file.GetSize();
    // Zero and over-32-bit sizes are refused before anything is allocated, so the casts to
    // uint32_t cannot truncate.
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    data.assign(static_cast<size_t>(size), 0);
    const uint32_t count = file.Read(data.data(), static_cast<uint32_t>(size));
    file.Close();
    return count == size;
}

// Reads the file at path whole and decrypts it with key and mode; output holds the plaintext's
// length bytes.
bool DecryptWholeFile(yxcZqCryptoManager* manager, _tag_sk_key_buffer* key, ARIA_OP_MODE mode,
                      const yxString& path, std::vector<uint8_t>& output, uint32_t& length)
{
    std::vector<uint8_t> input;
    if (!ReadWholeFile(manager, path, input)) {
        return false;
    }
    // length goes in as the output capacity, the ciphertext size, and comes back as the plaintext
    // length, which callers use instead of output.size().
    length = static_cast<uint32_t>(input.size());
    output.assign(length, 0);
    return manager->ZqDecSymk(key, mode, input.data(), length, output.data(), &length) == 0;
}

// Writes length bytes to a file opened with options; true only when all of them were written.
bool WriteWholeFile(const yxString& path, uint32_t options, const uint8_t* data, uint32_t length)
{
    yxcFile file;
    if (!file.Open(path, options)) {
        return false;
    }
    const uint32_t count = file.Write(data, length);
    file.Close();
    return count == length;
}

} // namespace

kelcCrypto::kelcCrypto() : kelcCrypto(yxcZqCryptoManager::GetInstance("")) {}

kelcCrypto::kelcCrypto(yxcZqCryptoManager* manager)
    : m_KeyBuffer(), m_Mode(ARIA_OP_MODE_CBC), m_pManager(manager)
{
    CreateAriaKey();
}

kelcCrypto::~kelcCrypto()
{
    yx::cmn::yxfWipe(&m_KeyBuffer, sizeof m_KeyBuffer);
}

void kelcCrypto::CreateAriaKey()
{
    // Wiping first leaves every field other than keyLen, key and iv zero, whatever key was set
    // before.
    yx::cmn::yxfWipe(&m_KeyBuffer, sizeof m_KeyBuffer);
    m_KeyBuffer.keyLen = kel::cmn::kelARIA_KEY_LENGTH;
    std::memcpy(m_KeyBuffer.key, kel::cmn::ariaMK, sizeof m_KeyBuffer.key);
    std::memcpy(m_KeyBuffer.iv, kIv, sizeof m_KeyBuffer.iv);
    m_Mode = ARIA_OP_MODE_CBC;
}

void kelcCrypto::CreateAriaKeyWBLT(const char* hexIv)
{
    SetWbltKey(m_KeyBuffer, hexIv);
}

uint32_t kelcCrypto::GetEncryptCalcDataLen(uint32_t n) const
{
    return EncryptCapacity(n);
}

bool kelcCrypto::EncryptFile(const yxString& src, const yxString& dst)
{
    std::vector<uint8_t> input;
    if (!ReadWholeFile(m_pManager, src, input)) {
        return false;
    }
    const uint32_t size = static_cast<uint32_t>(input.size());
    // length is the capacity on the way in and the ciphertext length written on the way out; 100
    // plaintext bytes give a capacity of 112.
    uint32_t length = GetEncryptCalcDataLen(size);
    std::vector<uint8_t> output(length, 0);
    if (m_pManager->ZqEncSymk(&m_KeyBuffer, m_Mode, input.data(), size, output.data(), &length) != 0) {
        return false;
    }
    return WriteWholeFile(dst, yx::cmn::yxFILE_OPEN_REPLACE, output.data(), length);
}

bool kelcCrypto::DecryptFile(const yxString& src, const yxString& dst)
{
    std::vector<uint8_t> output;
    uint32_t length = 0;
    if (!DecryptWholeFile(m_pManager, &m_KeyBuffer, m_Mode, src, output, length)) {
        return false;
    }
    // The plaintext counts as delivered only once it is on disk.
    return WriteWholeFile(dst, yx::cmn::yxFILE_OPEN_REPLACE, output.data(), length);
}

bool kelcCrypto::DecryptFileToString(const yxString& path, yxString& out)
{
    std::vector<uint8_t> output;
    uint32_t length = 0;
    if (!DecryptWholeFile(m_pManager, &m_KeyBuffer, m_Mode, path, output, length)) {
        return false;
    }
    // The plaintext length is passed along, so the bytes past it in the ciphertext-sized buffer
    // are ignored.
    out = kel::cmn::_kelfPlainText(output, length);
    return true;
}

bool kelcCrypto::DecryptFileToData(const yxString& path, uint8_t** out, uint32_t& outLen)
{
    std::vector<uint8_t> input;
    // The test on out comes first, so nothing is allocated for a call that could not hand the
    // buffer back.
    if (out == nullptr || !ReadWholeFile(m_pManager, path, input)) {
        return false;
    }
    // outLen is at once the allocation size and the capacity given to the module, which then
    // replaces it with the plaintext length.
    outLen = static_cast<uint32_t>(input.size());
    *out = new uint8_t[outLen]();
    return m_pManager->ZqDecSymk(&m_KeyBuffer, m_Mode, input.data(), outLen, *out, &outLen) == 0;
}

bool kelcCrypto::DecryptData(const uint8_t* in, uint32_t len, uint8_t* out, uint32_t& outLen)
{
    // These tests repeat those of DecryptSpent so that no copy is made of input that would be
    // refused anyway.
    if (len == 0 || in == nullptr || m_pManager == nullptr) {
        return false;
    }
    // The module's input is not declared read-only.
    std::vector<uint8_t> copy(in, in + len);
    return DecryptSpent(copy, out, outLen);
}

bool kelcCrypto::DecryptSpent(std::vector<uint8_t>& in, uint8_t* out, uint32_t& outLen)
{
    // The size test guards the cast below; the manager test matters because no file read has
    // checked it.
    if (in.empty() || in.size() > std::numeric_limits<uint32_t>::max() || m_pManager == nullptr) {
        return false;
    }
    return m_pManager->ZqDecSymk(&m_KeyBuffer, m_Mode, in.data(), static_cast<uint32_t>(in.size()), out,
                                 &outLen) == 0;
}

bool kelcCrypto::EncryptStringToFile(const yxString& text, const yxString& path)
{
    // The limit keeps size plus 16 within 32 bits: the largest accepted size, 4294967279, gives a
    // capacity of 4294967280.
    if (m_pManager == nullptr || text.empty() || path.empty() ||
        text.size() > std::numeric_limits<uint32_t>::max() - 16u) {
        return false;
    }
    std::vector<uint8_t> input(text.begin(), text.end());
    const uint32_t size = static_cast<uint32_t>(input.size());
    uint32_t length = GetEncryptCalcDataLen(size);
    std::vector<uint8_t> output(length, 0);
    if (m_pManager->ZqEncSymk(&m_KeyBuffer, m_Mode, input.data(), size, output.data(), &length) != 0) {
        return false;
    }
    return WriteWholeFile(path, yx::cmn::yxFILE_OPEN_WRITE_ANEW, output.data(), length);
}

bool kelcCrypto::EncryptString(const yxString& text, uint8_t* out, uint32_t& outLen)
{
    if (m_pManager == nullptr || text.empty() || out == nullptr ||
        text.size() > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    std::vector<uint8_t> input(text.begin(), text.end());
    return m_pManager->ZqEncSymk(&m_KeyBuffer, m_Mode, input.data(), static_cast<uint32_t>(input.size()), out,
                                 &outLen) == 0;
}

uint32_t kelcCrypto::AesDecryptString(const yxString& hexKey, const yxString& hexData, yxString& out)
{
    // An odd-length key text does not convert; it is refused like a key of the wrong size.
    std::vector<unsigned char> key(hexKey.size() / 2, 0);
    // keyLength passes the vector size to the conversion as capacity and, times 8, becomes the bit
    // length the engine checks: 32 hex digits make 16 bytes, 128 bits.
    uint32_t keyLength = static_cast<uint32_t>(key.size());
    yx::cmn::yxcCrypto engine;
    if (!yx::cmn::yxcStringUtil::ToHex(hexKey, key.data(), keyLength) ||
        !engine.AesSetupKey(key.data(), keyLength * 8)) {
        // The key bytes are wiped on both paths; a key the engine accepted stays in force there
        // without this buffer.
        yx::cmn::yxfWipe(key.data(), key.size());
        return kAesKeyRefused;
    }
    yx::cmn::yxfWipe(key.data(), key.size());

    std::vector<unsigned char> data(hexData.size() / 2, 0);
    uint32_t dataLength = static_cast<uint32_t>(data.size());
    // One spare byte and a zero start mean plain always ends in a zero byte, so out stops there; a
    // failed decryption writes nothing, and out becomes empty.
    std::vector<unsigned char> plain(static_cast<size_t>(dataLength) + 1, 0);
    bool ok = false;
    // An odd-length data text does not convert, and the engine refuses its length anyway.
    if (yx::cmn::yxcStringUtil::ToHex(hexData, data.data(), dataLength)) {
        uint32_t length = dataLength;
        ok = engine.AesDecryptData(data.data(), dataLength, plain.data(), length);
    }
    out = reinterpret_cast<const char*>(plain.data());
    return ok ? 0 : kAesDecryptFailed;
}

yxString kelcCrypto::AriaEncryptWBLT(const char* hexIv, uint8_t* data, uint32_t len)
{
    yxcZqCryptoManager* manager = yxcZqCryptoManager::GetInstance("");
    if (manager == nullptr) {
        return "";
    }
    uint32_t length = EncryptCapacity(len);
    std::vector<uint8_t> output(length, 0);
    _tag_sk_key_buffer key{};
    SetWbltKey(key, hexIv);
    const uint32_t status = manager->ZqEncSymk(&key, ARIA_OP_MODE_CBC, data, len, output.data(), &length);
    // The local key is wiped before either return below.
    yx::cmn::yxfWipe(&key, sizeof key);
    if (status != 0 || length == 0) {
        return "";
    }
    static const char kDigits[] = "0123456789abcdef";
    yxString hex;
    hex.reserve(static_cast<size_t>(length) * 2);
    // Bounded by output.size() as well as by length; each byte becomes two digits, 0x3A giving
    // "3a".
    for (uint32_t i = 0; i < length && i < output.size(); ++i) {
        hex.push_back(kDigits[output[i] >> 4]);
        hex.push_back(kDigits[output[i] & 0xF]);
    }
    return hex;
}
