# Markup document: load from memory, walk every node with the cursor, read, print, reload.
yx_add_fuzz(xml SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_fuzz.cpp LIBS yxXml ${TINYXML_LIBRARY})
target_include_directories(fuzz_xml PRIVATE ${PROJECT_SOURCE_DIR}/yxXml/src ${TINYXML_INCLUDE_DIR})
target_compile_definitions(fuzz_xml PRIVATE TIXML_USE_STL)
