// The signer's private key: a PEM file (encrypted or not) or a key in a PKCS#11 token named by
// an RFC 7512 URI, used through OpenSSL's engine for PKCS#11. Nothing here ever prompts.
#pragma once

#include "plat/yxcCodeSigner.h"

#include <openssl/evp.h>

#include <memory>
#include <string>

namespace yx {
namespace plat {

enum class yxeKeyLoad {
    Ok,
    Unreadable,    // the file cannot be read, or holds no private key
    Encrypted,     // an encrypted key and no pass phrase
    BadPassphrase, // the pass phrase does not decrypt the key
    NoEngine,      // a PKCS#11 URI, but OpenSSL's pkcs11 engine is not installed
    TokenFailed,   // the engine, the module, the PIN or the key in the token failed
};

class yxcSigningKey {
public:
    yxcSigningKey();
    ~yxcSigningKey();
    yxcSigningKey(const yxcSigningKey&) = delete;
    yxcSigningKey& operator=(const yxcSigningKey&) = delete;

    // source: a path, or a "pkcs11:" URI; its module-path, pin-value and pin-source (a path
    // or file:path) query attributes are honoured. passphrase (may be null): the key file's pass
    // phrase, or the token's PIN when the URI names none.
    yxeKeyLoad Load(const std::string& source, const std::string* passphrase);
    EVP_PKEY* Get() const { return m_key; }

private:
    EVP_PKEY* m_key = nullptr;
    void* m_engine = nullptr; // ENGINE*, held while the key is in use
};

} // namespace plat
} // namespace yx
