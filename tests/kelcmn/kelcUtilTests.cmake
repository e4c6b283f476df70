# Installation information: real encrypted information files in temporary product trees,
# through the built and signed module. Included from this folder's CMakeLists.txt.
if(TARGET kelcmn AND TARGET zqcf_recording)
  file(GLOB _kelcutil_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kelcUtil*_test.cpp)
  foreach(_src IN LISTS _kelcutil_tests)
    get_filename_component(_name ${_src} NAME_WE)
    yx_add_gtest(kelcmn_${_name} SOURCES ${_src} ${CMAKE_CURRENT_LIST_DIR}/kelcUtilTestTree.cpp
      LIBS kelcmn OpenSSL::Crypto LABELS kelcmn)
    target_compile_definitions(kelcmn_${_name} PRIVATE
      ZQCF_MODULE_PATH="$<TARGET_FILE:zqcf>"
      ZQCF_RECORDING_MODULE_PATH="$<TARGET_FILE:zqcf_recording>"
      ZQCF_RECORD_FILE="${ZQCF_RECORD_FILE}")
    add_dependencies(kelcmn_${_name} zqcf zqcf_recording)
  endforeach()
endif()
