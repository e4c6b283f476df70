# Installation-information walk over arbitrary decrypted documents.
yx_add_fuzz(kelcUtil_walk SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelcUtil_walk_fuzz.cpp LIBS kelcmn)
# The information file end to end: lookup, bounds, decryption by the signed module, walk.
yx_add_fuzz(kelinfo_read SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelinfo_read_fuzz.cpp LIBS kelcmn)
target_compile_definitions(fuzz_kelinfo_read PRIVATE ZQCF_PATH="$<TARGET_FILE:zqcf>")
add_dependencies(fuzz_kelinfo_read zqcf)
