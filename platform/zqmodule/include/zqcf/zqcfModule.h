// Binary interface of the vendor crypto module "libzqcf_osx_u.dylib" as this stand-in
// implements it. The product never links the module: it loads it at run time and finds the
// C-linkage entry symbol "getCZq_cu".
//
// The entry returns the module object; its first word points to the operation table. Every
// operation takes the object first, and every one but initialise takes the context handle
// second. Results are 32-bit codes, 0 = success. Positions 2, 3, 8, 9 and 13 are implemented;
// every other position holds a function that fails with ZQCF_E_UNSUPPORTED.
//
//   2  initialise  (uint64_t* context)                         non-zero handle on success
//   3  release     (context)                                   unknown handle: ZQCF_E_CONTEXT
//   8  encrypt     (context, key buffer, mode, in, inLen, out, outLen*)
//   9  decrypt     (context, key buffer, mode, in, inLen, out, outLen*)
//  13  public-key encrypt (context, public key, in1, len1, in2, len2, out, outLen*)
//
// Symmetric: mode 2 is ARIA-256-CBC with PKCS#7 padding; key and IV come from the 52-byte key
// buffer (key length 32, then 32 key bytes, then 16 IV bytes). outLen carries the capacity on
// entry and the bytes produced on return. Encryption needs a capacity of the next multiple of
// 16 above inLen; decryption needs a non-zero multiple of 16 as input and a capacity of at
// least the plaintext length. Output bytes beyond the reported length are never written.
//
// Public-key: RSA-OAEP with SHA-256 (MGF1 with SHA-256, no label) over in1 followed by in2;
// either part may be empty. The key is a zqcf_rsa_public_key: a DER SubjectPublicKeyInfo of an
// RSA key, given by pointer and length. The capacity must be at least the modulus size.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum zqcf_result {
    ZQCF_OK = 0,
    ZQCF_E_ARGUMENT = 1,    // null pointer or length out of range
    ZQCF_E_CONTEXT = 2,     // unknown or zero context handle
    ZQCF_E_MODE = 3,        // mode other than 2
    ZQCF_E_BUFFER = 5,      // output capacity too small
    ZQCF_E_CRYPTO = 6,      // the cipher failed (bad padding, bad key, ...)
    ZQCF_E_KEY = 7,         // key buffer or public key not usable
    ZQCF_E_UNSUPPORTED = 8, // operation not offered
    ZQCF_E_INIT = 9,        // the module cannot open a context
};

enum { ZQCF_MODE_ARIA256_CBC = 2 };

typedef struct zqcf_key_buffer {
    uint32_t key_len;
    uint8_t key[32];
    uint8_t iv[16];
} zqcf_key_buffer;

typedef struct zqcf_rsa_public_key {
    const uint8_t* der; // DER SubjectPublicKeyInfo
    uint32_t der_len;
} zqcf_rsa_public_key;

typedef struct zqcf_module zqcf_module;

typedef uint32_t (*zqcf_unsupported_fn)(zqcf_module* self);
typedef int32_t (*zqcf_initialise_fn)(zqcf_module* self, uint64_t* context);
typedef int32_t (*zqcf_release_fn)(zqcf_module* self, uint64_t context);
typedef uint32_t (*zqcf_symmetric_fn)(zqcf_module* self, uint64_t context, zqcf_key_buffer* key,
                                      uint32_t mode, uint8_t* in, uint32_t in_len, uint8_t* out,
                                      uint32_t* out_len);
typedef uint32_t (*zqcf_public_key_fn)(zqcf_module* self, uint64_t context, zqcf_rsa_public_key* key,
                                       uint8_t* in1, uint32_t len1, uint8_t* in2, uint32_t len2, uint8_t* out,
                                       uint32_t* out_len);

enum { ZQCF_OPERATION_COUNT = 16 };

typedef struct zqcf_operations {
    zqcf_unsupported_fn op0;
    zqcf_unsupported_fn op1;
    zqcf_initialise_fn initialise;
    zqcf_release_fn release;
    zqcf_unsupported_fn op4;
    zqcf_unsupported_fn op5;
    zqcf_unsupported_fn op6;
    zqcf_unsupported_fn op7;
    zqcf_symmetric_fn encrypt;
    zqcf_symmetric_fn decrypt;
    zqcf_unsupported_fn op10;
    zqcf_unsupported_fn op11;
    zqcf_unsupported_fn op12;
    zqcf_public_key_fn public_key_encrypt;
    zqcf_unsupported_fn op14;
    zqcf_unsupported_fn op15;
} zqcf_operations;

struct zqcf_module {
    const zqcf_operations* ops;
};

typedef zqcf_module* (*zqcf_entry_fn)(void);

#ifdef __cplusplus
}
#endif
