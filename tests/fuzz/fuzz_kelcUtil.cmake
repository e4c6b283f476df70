# Installation-information walk over arbitrary decrypted documents.
yx_add_fuzz(kelcUtil_walk SOURCES ${CMAKE_CURRENT_LIST_DIR}/kelcUtil_walk_fuzz.cpp LIBS kelcmn)
