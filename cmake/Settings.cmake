# Compile-time settings. Nothing reads them at run time: they become constants in the
# generated header kelBuildSettings.h (target kelBuildSettings).
set(KEL_PRODUCT_DIR "/Applications/Corvane/Tessaly V1/" CACHE STRING "Product folder, with trailing slash")
set(KEL_VENDOR_DOMAIN "com.corvane" CACHE STRING "Vendor's reversed domain")
set(KEL_TEAM_ID "CRVNTSLY42" CACHE STRING "Vendor's 10-character developer team identifier")
set(KEL_RUN_DIR "/run" CACHE STRING "Folder holding the helper's service socket")

# Bounds of the installation-information file, wherever it is read. A real file has one
# entry of about 160 bytes per installed file and four levels of elements.
set(KEL_INFO_FILE_MAX 4194304 CACHE STRING "Largest information file read, in bytes")
set(KEL_INFO_NESTING_MAX 64 CACHE STRING "Deepest element nesting read from an information file")
foreach(_cap KEL_INFO_FILE_MAX KEL_INFO_NESTING_MAX)
  if(NOT "${${_cap}}" MATCHES "^[1-9][0-9]*$" OR "${${_cap}}" GREATER 1073741824)
    message(FATAL_ERROR "${_cap} must be a whole number from 1 to 1073741824")
  endif()
endforeach()
# The owner the helper trusts besides root: none for the installable helper; the sandbox
# helper trusts the user who builds it.
set(KEL_EXTRA_TRUSTED_UID -1)
execute_process(COMMAND id -u OUTPUT_VARIABLE KEL_BUILD_UID OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT KEL_BUILD_UID MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cannot tell the building user's uid")
endif()

string(LENGTH "${KEL_TEAM_ID}" _kel_team_len)
if(NOT _kel_team_len EQUAL 10)
  message(FATAL_ERROR "KEL_TEAM_ID must have 10 characters")
endif()

set(KEL_SETTINGS_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelBuildSettings.h.in ${KEL_SETTINGS_DIR}/kelBuildSettings.h @ONLY)
add_library(kelBuildSettings INTERFACE)
target_include_directories(kelBuildSettings INTERFACE ${KEL_SETTINGS_DIR})

# Product key material, as hexadecimal text. The defaults are development values: a release
# build passes its own on the command line and never commits them.
set(KEL_ARIA_MK "6b656c2d6465762d6172696d6b2d3030303030303030303030303030303030a1"
    CACHE STRING "Product master key (32 bytes as 64 hexadecimal digits)")
set(KEL_IV "6b656c2d6465762d69762d3030303031"
    CACHE STRING "Initialisation vector of the product file cipher (16 bytes as 32 hexadecimal digits)")
set(KEL_WBLT_ARIA_MASTERKEY "6b656c2d6465762d77626c742d6d6b2d303030303030303030303030303030b2"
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
