// OpenSSL 3 keeps the engine interface deprecated; Debian 12 has no PKCS#11 provider, and the
// engine is what the signing tools of that platform use.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "yxSigningKey.h"

#include "plat/yxFdIo.h"
#include "plat/yxFileKind.h"
#include "yxOpenSslFree.h"

#include <openssl/bio.h>
#include <openssl/engine.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ui.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace yx {
namespace plat {

namespace {

constexpr size_t kPinMax = 256;

struct PassState {
    const std::string* passphrase;
    bool asked = false;
};

// Hands over the pass phrase; never prompts. Without one, records that the key is encrypted.
int PassCallback(char* buf, int size, int, void* userdata)
{
    PassState* state = static_cast<PassState*>(userdata);
    state->asked = true;
    if (!state->passphrase || size <= 0 || state->passphrase->size() >= static_cast<size_t>(size)) {
        return -1;
    }
    std::memcpy(buf, state->passphrase->data(), state->passphrase->size());
    return static_cast<int>(state->passphrase->size());
}

int Hex(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// RFC 3986 percent-decoding; false for a malformed escape.
bool PercentDecode(const std::string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        if (i + 2 >= in.size() || Hex(in[i + 1]) < 0 || Hex(in[i + 2]) < 0) {
            return false;
        }
        out.push_back(static_cast<char>(Hex(in[i + 1]) * 16 + Hex(in[i + 2])));
        i += 2;
    }
    return true;
}

// The first line of a file, bounded.
bool ReadPinFile(const std::string& path, std::string& pin)
{
    const yx::plat::yxcFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    char buf[kPinMax + 1];
    size_t got = 0;
    if (!fd.IsOpen() || !yx::plat::yxfReadAtMost(fd.Get(), buf, sizeof(buf), got)) {
        return false;
    }
    pin.assign(buf, got);
    pin = pin.substr(0, pin.find_first_of("\r\n"));
    return pin.size() <= kPinMax;
}

// The URI split into what the engine reads (path attributes) and what is handled here.
struct Pkcs11Uri {
    std::string engineUri; // "pkcs11:" and the path attributes
    std::string modulePath;
    std::string pin;
    bool hasPin = false;
};

bool ParseUri(const std::string& uri, Pkcs11Uri& out)
{
    const size_t query = uri.find('?');
    out.engineUri = uri.substr(0, query);
    if (query == std::string::npos) {
        return true;
    }
    const std::string rest = uri.substr(query + 1);
    size_t start = 0;
    while (start <= rest.size()) {
        const size_t amp = rest.find('&', start);
        const std::string attr =
            rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const size_t eq = attr.find('=');
        std::string value;
        if (eq == std::string::npos || !PercentDecode(attr.substr(eq + 1), value)) {
            return false;
        }
        const std::string name = attr.substr(0, eq);
        if (name == "module-path") {
            out.modulePath = value;
        } else if (name == "pin-value") {
            out.pin = value;
            out.hasPin = true;
        } else if (name == "pin-source") {
            if (value.compare(0, 5, "file:") == 0) {
                value = value.substr(5);
            }
            if (!ReadPinFile(value, out.pin)) {
                return false;
            }
            out.hasPin = true;
        }
        // Other query attributes (module-name, ...) are the engine's default module's business.
        if (amp == std::string::npos) {
            break;
        }
        start = amp + 1;
    }
    return true;
}

} // namespace

bool yxfIsPkcs11Uri(const std::string& source)
{
    return source.compare(0, 7, "pkcs11:") == 0;
}

yxcSigningKey::yxcSigningKey() = default;

yxcSigningKey::~yxcSigningKey()
{
    EVP_PKEY_free(m_key);
    if (m_engine) {
        ENGINE_finish(static_cast<ENGINE*>(m_engine));
        ENGINE_free(static_cast<ENGINE*>(m_engine));
    }
}

yxeKeyLoad yxcSigningKey::Load(const std::string& source, const std::string* passphrase)
{
    if (!yxfIsPkcs11Uri(source)) {
        // A regular file only, opened so that a FIFO or a terminal at the path cannot hold us up.
        const int fd = yx::plat::yxfOpenRegularFile(source);
        std::unique_ptr<BIO, BioFree> bio(fd >= 0 ? BIO_new_fd(fd, BIO_CLOSE) : nullptr);
        if (!bio) {
            if (fd >= 0) {
                close(fd);
            }
            return yxeKeyLoad::Unreadable;
        }
        PassState state{passphrase};
        m_key = PEM_read_bio_PrivateKey(bio.get(), nullptr, PassCallback, &state);
        ERR_clear_error();
        if (m_key) {
            return yxeKeyLoad::Ok;
        }
        if (state.asked) {
            return passphrase ? yxeKeyLoad::BadPassphrase : yxeKeyLoad::Encrypted;
        }
        return yxeKeyLoad::Unreadable;
    }

    Pkcs11Uri uri;
    if (!ParseUri(source, uri)) {
        return yxeKeyLoad::TokenFailed;
    }
    if (!uri.hasPin && passphrase) {
        uri.pin = *passphrase;
        uri.hasPin = true;
    }
    ENGINE_load_builtin_engines();
    ENGINE* engine = ENGINE_by_id("pkcs11");
    ERR_clear_error();
    if (!engine) {
        return yxeKeyLoad::NoEngine;
    }
    if ((!uri.modulePath.empty() &&
         ENGINE_ctrl_cmd_string(engine, "MODULE_PATH", uri.modulePath.c_str(), 0) != 1) ||
        (uri.hasPin && ENGINE_ctrl_cmd_string(engine, "PIN", uri.pin.c_str(), 0) != 1) ||
        ENGINE_init(engine) != 1) {
        ENGINE_free(engine);
        ERR_clear_error();
        return yxeKeyLoad::TokenFailed;
    }
    m_engine = engine;
    // UI_null: a token that wants a PIN nobody gave fails instead of asking on the terminal.
    m_key =
        ENGINE_load_private_key(engine, uri.engineUri.c_str(), const_cast<UI_METHOD*>(UI_null()), nullptr);
    ERR_clear_error();
    return m_key ? yxeKeyLoad::Ok : yxeKeyLoad::TokenFailed;
}

} // namespace plat
} // namespace yx
