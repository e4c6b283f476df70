# Code-signature parsers: the signed-file layout, CMS block and code directory; requirement texts.
set(_cs_private ${CMAKE_SOURCE_DIR}/platform/codesign/src ${CMAKE_SOURCE_DIR}/platform/codesign/src/general)
yx_add_fuzz(codesign_block SOURCES ${CMAKE_CURRENT_LIST_DIR}/codesign_block_fuzz.cpp LIBS yxCodeSign)
target_include_directories(fuzz_codesign_block PRIVATE ${_cs_private})
yx_add_fuzz(codesign_requirement SOURCES ${CMAKE_CURRENT_LIST_DIR}/codesign_requirement_fuzz.cpp LIBS yxCodeSign)
target_include_directories(fuzz_codesign_requirement PRIVATE ${_cs_private})
