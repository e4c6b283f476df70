# Compile-time settings, all in one place. Nothing reads them at run time: they become
# constants in generated headers, and the paths and names derived from them are handed to the
# targets that need them through INTERFACE targets.
#
#   kelBuildSettings    kelBuildSettings.h: product and vendor names, product folder and the
#                       names inside it, vendor domain, team and its requirement, run folder
#   kelSandboxSettings  the same header for the sandbox helper (folders inside the build tree)
#   kelKeySettings      kelKeySettings.h: the product key material (private to the file cipher)
#   yxCryptoSettings    yxCryptoSettings.h: the cipher engine's fixed ARIA-CBC vector
#   kelHelperPaths      compile definitions naming the helper, its sandbox and its generated files
include(GNUInstallDirs)

set(KEL_PRODUCT_NAME "Tessaly" CACHE STRING "Product's name, as people read it")
set(KEL_VENDOR_NAME "Corvane" CACHE STRING "Vendor's name, as people read it")
set(KEL_PRODUCT_DIR "/Applications/Corvane/Tessaly V1/" CACHE STRING "Product folder, with trailing slash")
set(KEL_VENDOR_DOMAIN "com.corvane" CACHE STRING "Vendor's reversed domain")
set(KEL_TEAM_ID "CRVNTSLY42" CACHE STRING "Vendor's 10-character developer team identifier")
set(KEL_PACKAGE_NAME "tessaly-uninstall-helper" CACHE STRING "Name of the Debian package")
set(KEL_PACKAGE_MAINTAINER "Corvane Packaging <packaging@corvane.com>" CACHE STRING
  "Maintainer of the Debian package, as \"Name <address>\"")
# The names inside the product folder: the vendor module, the information file and the
# uninstaller, relative to the product folder.
set(KEL_MODULE_FILE "libzqcf_osx_u.dylib" CACHE STRING "Vendor module's file name in the product folder")
set(KEL_INFO_FILE "kelinfo.yxc" CACHE STRING "Information file's name in the product folder")
set(KEL_UNINST_SUBPATH "KEL/keluninst.app/Contents/MacOS/keluninst" CACHE STRING
  "Uninstaller's path relative to the product folder")
set(KEL_RUN_DIR "/run" CACHE STRING "Folder holding the helper's service socket")
set(KEL_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where cmake --install puts the helper's systemd units")

# The development code-signing PKI is made in KEL_PKI_DIR (cmake/DevPki.cmake); its root is the
# default trust anchor.
set(KEL_PKI_DIR ${CMAKE_BINARY_DIR}/pki)
set(KEL_TRUST_ANCHOR "${KEL_PKI_DIR}/root.pem" CACHE FILEPATH "PEM certificate every code signature must chain to")

# Bounds of the installation-information file, wherever it is read. A real file has one
# entry of about 160 bytes per installed file and four levels of elements. Products with
# runtimes and frameworks record hundreds of thousands of files: 128 MiB holds 500,000 entries
# with room for long names (bench/helper/bigproduct_bench measures the helper on such a file).
set(KEL_INFO_FILE_MAX 134217728 CACHE STRING "Largest information file read, in bytes")
# 4 MiB was the default once; it refused products of 48,000 files. A build tree still carrying
# it takes the current default.
if(KEL_INFO_FILE_MAX STREQUAL "4194304")
  set(KEL_INFO_FILE_MAX 134217728 CACHE STRING "Largest information file read, in bytes" FORCE)
endif()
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
# The fixed initial vector of ARIA-CBC: a build constant shared by encryption and decryption.
set(YX_ARIA_IV "5f3a9c0e71d24b86a0e39d174c28f6b5"
    CACHE STRING "ARIA-CBC initial vector of the cipher engine (16 bytes as 32 hexadecimal digits)")

# Every name is checked before anything uses it (cmake/SettingsCheck.cmake); the product folder
# gets its trailing slash there when it lacks one.
include(${CMAKE_CURRENT_LIST_DIR}/SettingsCheck.cmake)
kel_check_settings()

# kel_hex_to_initialiser(<variable> <bytes>|ANY <out>)
# Turns the hexadecimal text in <variable> into a C initialiser list in <out>; stops the
# configuration when the text is not whole bytes of hexadecimal digits, or not <bytes> of them.
function(kel_hex_to_initialiser name bytes out)
  if(NOT "${${name}}" MATCHES "^([0-9A-Fa-f][0-9A-Fa-f])+$")
    message(FATAL_ERROR "${name} must be hexadecimal digits, two per byte")
  endif()
  if(NOT bytes STREQUAL "ANY")
    math(EXPR _digits "${bytes} * 2")
    string(LENGTH "${${name}}" _len)
    if(NOT _len EQUAL _digits)
      message(FATAL_ERROR "${name} must have ${_digits} hexadecimal digits")
    endif()
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1, " _list "${${name}}")
  set(${out} "${_list}" PARENT_SCOPE)
endfunction()

set(KEL_SETTINGS_DIR ${CMAKE_BINARY_DIR}/generated)

# The designated-requirement text that names the vendor's team: a developer CA, a developer
# leaf, and the leaf's organisational unit. The helper's embedded property list, the module
# manager and the signer's default requirement all take it from here. KEL_TEAM_CLAUSES is
# followed by a team identifier; KEL_TEAM_REQUIREMENT is the whole requirement for this team.
set(KEL_TEAM_CLAUSES "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate leaf[subject.OU] = ")
set(KEL_TEAM_REQUIREMENT "anchor apple generic and ${KEL_TEAM_CLAUSES}${KEL_TEAM_ID}")

# ---- Product settings, for the installable build.
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelBuildSettings.h.in ${KEL_SETTINGS_DIR}/kelBuildSettings.h @ONLY)
add_library(kelBuildSettings INTERFACE)
target_include_directories(kelBuildSettings INTERFACE ${KEL_SETTINGS_DIR})

# ---- Sandbox settings: product folder and run dir in the build tree, for the demo and the
# end-to-end tests. Everything else is the product's.
# The sandbox product folder has the product folder's own name; the scripts read both folders
# from the cache (scripts/lib.sh, yx_build_setting).
set(KEL_SANDBOX_DIR ${CMAKE_BINARY_DIR}/sandbox)
string(REGEX REPLACE "/+$" "" _kel_product "${KEL_PRODUCT_DIR}")
get_filename_component(_kel_product_name "${_kel_product}" NAME)
set(KEL_SANDBOX_PRODUCT_DIR "${KEL_SANDBOX_DIR}/${_kel_product_name}/" CACHE INTERNAL
  "Sandbox product folder, with trailing slash")
set(KEL_SANDBOX_RUN_DIR "${KEL_SANDBOX_DIR}/run" CACHE INTERNAL "Sandbox run folder")
function(_kel_sandbox_settings)
  set(KEL_PRODUCT_DIR "${KEL_SANDBOX_PRODUCT_DIR}")
  set(KEL_RUN_DIR "${KEL_SANDBOX_RUN_DIR}")
  set(KEL_EXTRA_TRUSTED_UID ${KEL_BUILD_UID})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kelBuildSettings.h.in
    ${KEL_SETTINGS_DIR}/sandbox/kelBuildSettings.h @ONLY)
endfunction()
_kel_sandbox_settings()
add_library(kelSandboxSettings INTERFACE)
target_include_directories(kelSandboxSettings INTERFACE ${KEL_SETTINGS_DIR}/sandbox)

# ---- Key material: one private header, included by one source file, readable by its owner
# alone. (CMakeCache.txt holds the values too and CMake rewrites it with the umask's mode:
# scripts/package.sh keeps its build folder private; see the README.)
kel_hex_to_initialiser(KEL_ARIA_MK 32 KEL_ARIA_MK_BYTES)
kel_hex_to_initialiser(KEL_IV 16 KEL_IV_BYTES)
kel_hex_to_initialiser(KEL_WBLT_ARIA_MASTERKEY 32 KEL_WBLT_ARIA_MASTERKEY_BYTES)
file(MAKE_DIRECTORY ${KEL_SETTINGS_DIR}/keys)
file(CHMOD ${KEL_SETTINGS_DIR}/keys DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelKeySettings.h.in ${KEL_SETTINGS_DIR}/keys/kelKeySettings.h @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
file(CHMOD ${KEL_SETTINGS_DIR}/keys/kelKeySettings.h PERMISSIONS OWNER_READ OWNER_WRITE) # also when unchanged
add_library(kelKeySettings INTERFACE)
target_include_directories(kelKeySettings INTERFACE ${KEL_SETTINGS_DIR}/keys)

kel_hex_to_initialiser(YX_ARIA_IV 16 YX_ARIA_IV_BYTES)
configure_file(${CMAKE_CURRENT_LIST_DIR}/yxCryptoSettings.h.in ${KEL_SETTINGS_DIR}/crypto/yxCryptoSettings.h @ONLY)
add_library(yxCryptoSettings INTERFACE)
target_include_directories(yxCryptoSettings INTERFACE ${KEL_SETTINGS_DIR}/crypto)

# ---- The helper: its names, where it is installed, where its generated files go, and the
# file the recording module variants write their calls to.
set(KEL_HELPER_ID "${KEL_VENDOR_DOMAIN}.keluninsthelper")
set(KEL_UNINST_ID "${KEL_VENDOR_DOMAIN}.keluninst")
# Everything installed carries the helper's identifier, so that products of other settings
# install beside this one: the helper and the tools live in a folder named by it, and the
# commands an administrator types are named by it (<identifier>-kelinfo), as are the manual pages.
set(KEL_HELPER_LIBEXEC_DIR "${CMAKE_INSTALL_LIBEXECDIR}/${KEL_HELPER_ID}")
set(KEL_HELPER_INSTALLED "${CMAKE_INSTALL_FULL_LIBEXECDIR}/${KEL_HELPER_ID}/keluninsthelper")
set(KEL_COMMAND_PREFIX "${KEL_HELPER_ID}-")
set(KEL_SOCKET_PATH "${KEL_RUN_DIR}/${KEL_HELPER_ID}")
# The client library talks to this build's socket, so each product has its own: a private
# library folder named by the helper's identifier (the pkg-config file gives the programs built
# with it a run path there), its headers under an include folder of the same name, and its
# pkg-config file named <identifier>-keluninstclient.
set(KEL_CLIENT_LIB_DIR "${CMAKE_INSTALL_LIBDIR}/${KEL_HELPER_ID}")
set(KEL_CLIENT_INCLUDE_DIR "${CMAKE_INSTALL_INCLUDEDIR}/${KEL_HELPER_ID}")
set(KEL_CLIENT_PC_NAME "${KEL_COMMAND_PREFIX}keluninstclient")
# The folder holding the product folder: the service may write there and nowhere else.
get_filename_component(KEL_VENDOR_DIR "${_kel_product}" DIRECTORY)
set(KEL_HELPER_GENERATED_DIR ${KEL_SETTINGS_DIR}/helper)
set(ZQCF_RECORD_FILE ${KEL_SETTINGS_DIR}/zqcf_calls.log)
add_library(kelHelperPaths INTERFACE)
target_compile_definitions(kelHelperPaths INTERFACE
  KEL_SANDBOX_PRODUCT_DIR="${KEL_SANDBOX_PRODUCT_DIR}"
  KEL_SANDBOX_RUN_DIR="${KEL_SANDBOX_RUN_DIR}"
  KEL_HELPER_ID="${KEL_HELPER_ID}"
  KEL_UNINST_ID="${KEL_UNINST_ID}"
  KEL_HELPER_GENERATED_DIR="${KEL_HELPER_GENERATED_DIR}"
  KEL_HELPER_INSTALLED="${KEL_HELPER_INSTALLED}")

# The vendor module's signing identifier.
set(ZQCF_IDENTIFIER "${KEL_VENDOR_DOMAIN}.libzqcf_osx_u")
