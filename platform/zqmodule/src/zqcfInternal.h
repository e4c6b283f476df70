// Pieces of the module shared between its source files; nothing here is exported.
#pragma once

#include "zqcf/zqcfModule.h"

namespace zqcf {

// True when self is this module's object and context a handle it handed out.
bool IsOpenContext(const zqcf_module* self, uint64_t context);
// Appends "<pid> <operation>" to the build's record file in the recording variant; no-op otherwise.
void Record(const char* operation);

uint32_t EncryptSymmetric(zqcf_module* self, uint64_t context, zqcf_key_buffer* key, uint32_t mode,
                          uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen);
uint32_t DecryptSymmetric(zqcf_module* self, uint64_t context, zqcf_key_buffer* key, uint32_t mode,
                          uint8_t* in, uint32_t inLen, uint8_t* out, uint32_t* outLen);
uint32_t EncryptPublicKey(zqcf_module* self, uint64_t context, zqcf_rsa_public_key* key, uint8_t* in1,
                          uint32_t len1, uint8_t* in2, uint32_t len2, uint8_t* out, uint32_t* outLen);

} // namespace zqcf
