# Service host wire format.
yx_add_fuzz(svcwire SOURCES ${CMAKE_CURRENT_LIST_DIR}/svcwire_fuzz.cpp LIBS yxServiceHost)
