# Base64 decoding and ARIA/AES decryption of arbitrary bytes.
yx_add_fuzz(base64_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/base64_decode_fuzz.cpp LIBS yxCrypto)
yx_add_fuzz(block_decrypt SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_decrypt_fuzz.cpp LIBS yxCrypto)
target_include_directories(fuzz_block_decrypt PRIVATE ${PROJECT_SOURCE_DIR}/yxCrypto/src)
