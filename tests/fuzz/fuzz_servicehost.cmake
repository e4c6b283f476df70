# Service host wire format.
yx_add_fuzz(svcwire SOURCES ${CMAKE_CURRENT_LIST_DIR}/svcwire_fuzz.cpp LIBS yxServiceHost)
# Connection admission under the per-uid and total caps.
yx_add_fuzz(svcadmit SOURCES ${CMAKE_CURRENT_LIST_DIR}/svcadmit_fuzz.cpp LIBS yxServiceHost)
target_include_directories(fuzz_svcadmit PRIVATE ${CMAKE_SOURCE_DIR}/platform/servicehost/src/general)
