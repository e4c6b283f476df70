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
