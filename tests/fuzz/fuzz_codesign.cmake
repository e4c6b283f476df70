# Code-signature parsers: the signed-file layout, CMS block and code directory; requirement texts.
set(_cs_private ${CMAKE_SOURCE_DIR}/platform/codesign/src ${CMAKE_SOURCE_DIR}/platform/codesign/src/general)
yx_add_fuzz(codesign_block SOURCES ${CMAKE_CURRENT_LIST_DIR}/codesign_block_fuzz.cpp LIBS yxCodeSign)
target_include_directories(fuzz_codesign_block PRIVATE ${_cs_private})
target_compile_definitions(fuzz_codesign_block PRIVATE KEL_TEAM_ID="${KEL_TEAM_ID}")
yx_add_fuzz(codesign_requirement SOURCES ${CMAKE_CURRENT_LIST_DIR}/codesign_requirement_fuzz.cpp LIBS yxCodeSign)
target_include_directories(fuzz_codesign_requirement PRIVATE ${_cs_private})
# The signed-file layout around the genuine signature of the built module: patches to its
# original bytes, block and trailer; code directories and trailers on their own.
yx_add_fuzz(codesign_signedfile SOURCES ${CMAKE_CURRENT_LIST_DIR}/codesign_signedfile_fuzz.cpp LIBS yxCodeSign)
target_include_directories(fuzz_codesign_signedfile PRIVATE ${_cs_private})
target_compile_definitions(fuzz_codesign_signedfile PRIVATE ZQCF_PATH="$<TARGET_FILE:zqcf>")
add_dependencies(fuzz_codesign_signedfile zqcf)
# Requirement texts as the signing tool signs and verifies them, with the development vendor identity.
yx_add_fuzz(codesign_signtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/codesign_signtext_fuzz.cpp LIBS yxCodeSign)
target_include_directories(fuzz_codesign_signtext PRIVATE ${_cs_private})
target_compile_definitions(fuzz_codesign_signtext PRIVATE KEL_PKI_DIR="${KEL_PKI_DIR}" KEL_TEAM_ID="${KEL_TEAM_ID}")
