# Text conversions of the string utilities: Unicode forms, number parsing, hexadecimal text.
yx_add_fuzz(utf SOURCES ${CMAKE_CURRENT_LIST_DIR}/utf_fuzz.cpp LIBS yxCore)
target_include_directories(fuzz_utf PRIVATE ${CMAKE_SOURCE_DIR}/unicode)
yx_add_fuzz(number SOURCES ${CMAKE_CURRENT_LIST_DIR}/number_fuzz.cpp LIBS yxCore)
# Date-time text and format strings, against the C library's calendar and strftime.
yx_add_fuzz(datetime_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/datetime_text_fuzz.cpp LIBS yxCore)
yx_add_fuzz(hex SOURCES ${CMAKE_CURRENT_LIST_DIR}/hex_fuzz.cpp LIBS yxCore)
