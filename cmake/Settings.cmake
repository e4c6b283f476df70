# Compile-time settings. Nothing reads them at run time: they become constants in the
# generated header kelBuildSettings.h (target kelBuildSettings).
set(KEL_PRODUCT_DIR "/Applications/Corvane/Tessaly V1/" CACHE STRING "Product folder, with trailing slash")
set(KEL_VENDOR_DOMAIN "com.corvane" CACHE STRING "Vendor's reversed domain")
set(KEL_TEAM_ID "CRVNTSLY42" CACHE STRING "Vendor's 10-character developer team identifier")
set(KEL_RUN_DIR "/run" CACHE STRING "Folder holding the helper's service socket")

string(LENGTH "${KEL_TEAM_ID}" _kel_team_len)
if(NOT _kel_team_len EQUAL 10)
  message(FATAL_ERROR "KEL_TEAM_ID must have 10 characters")
endif()

set(KEL_SETTINGS_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelBuildSettings.h.in ${KEL_SETTINGS_DIR}/kelBuildSettings.h @ONLY)
add_library(kelBuildSettings INTERFACE)
target_include_directories(kelBuildSettings INTERFACE ${KEL_SETTINGS_DIR})

# Product key material, as hexadecimal text. The defaults are development values: a release
# build passes its own on the command line and never commits them (cmake/DevKeys.cmake refuses
# to install a helper that carries them unless asked to).
set(KEL_DEV_ARIA_MK "6b656c2d6465762d6172696d6b2d3030303030303030303030303030303030a1")
set(KEL_DEV_IV "6b656c2d6465762d69762d3030303031")
set(KEL_DEV_WBLT_ARIA_MASTERKEY "6b656c2d6465762d77626c742d6d6b2d303030303030303030303030303030b2")
set(KEL_ARIA_MK "${KEL_DEV_ARIA_MK}"
    CACHE STRING "Product master key (32 bytes as 64 hexadecimal digits)")
set(KEL_IV "${KEL_DEV_IV}"
    CACHE STRING "Initialisation vector of the product file cipher (16 bytes as 32 hexadecimal digits)")
set(KEL_WBLT_ARIA_MASTERKEY "${KEL_DEV_WBLT_ARIA_MASTERKEY}"
    CACHE STRING "Key of the hex-text encryption (32 bytes as 64 hexadecimal digits)")

# Turns hexadecimal text into a C initialiser list in <out>; stops the configuration when the
# text is not exactly <bytes> bytes of hexadecimal digits.
function(kel_hex_to_initialiser name bytes out)
  math(EXPR _digits "${bytes} * 2")
  if(NOT "${${name}}" MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "${name} must be hexadecimal digits")
  endif()
  string(LENGTH "${${name}}" _len)
  if(NOT _len EQUAL _digits)
    message(FATAL_ERROR "${name} must have ${_digits} hexadecimal digits")
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1, " _list "${${name}}")
  set(${out} "${_list}" PARENT_SCOPE)
endfunction()
