# Signs build outputs with the signing tool (tools/kelcodesign) and the development PKI
# (cmake/DevPki.cmake).
#
#   kel_codesign(<target> IDENTIFIER <id>
#                [IDENTITY vendor|otherteam|nomarker|rogue]   default: vendor
#                [REQUIREMENT <text>])                       default: the designated requirement
#                                                             made from <id> and the leaf's team
#
# After every link of <target> (POST_BUILD), its output file is signed in place: the original
# bytes, then the CMS block, then the trailer. A target needing signed and unsigned (or
# differently signed) files makes them as separate targets, or copies the output at test time.
#   vendor     chains to the trust anchor, leaf OU = KEL_TEAM_ID, both Developer ID markers
#   otherteam  the same chain, another team's OU
#   nomarker   the vendor's OU, but a leaf without the application marker
#   rogue      like vendor, but chained to a second root the build does not trust
#
# Example:  add_library(zq SHARED ...)  kel_codesign(zq IDENTIFIER "${KEL_VENDOR_DOMAIN}.zqcf")
include_guard(GLOBAL)

function(kel_codesign target)
  cmake_parse_arguments(CS "" "IDENTIFIER;IDENTITY;REQUIREMENT" "" ${ARGN})
  if(NOT CS_IDENTIFIER)
    message(FATAL_ERROR "kel_codesign(${target}): IDENTIFIER is required")
  endif()
  if(CS_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kel_codesign(${target}): unknown arguments ${CS_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT CS_IDENTITY)
    set(CS_IDENTITY vendor)
  endif()
  if(NOT CS_IDENTITY IN_LIST KEL_PKI_IDENTITIES)
    message(FATAL_ERROR "kel_codesign(${target}): IDENTITY must be one of ${KEL_PKI_IDENTITIES}")
  endif()
  set(_req)
  if(DEFINED CS_REQUIREMENT)
    set(_req --requirement "${CS_REQUIREMENT}")
  endif()
  add_dependencies(${target} kelcodesign)
  # Relinked, and so signed again, whenever the signing tool changes: a file signed by an
  # earlier tool may carry a layout the checks no longer accept.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:kelcodesign>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:kelcodesign> sign --force
            --key ${KEL_PKI_DIR}/${CS_IDENTITY}.key
            --chain ${KEL_PKI_DIR}/${CS_IDENTITY}.chain.pem
            --identifier "${CS_IDENTIFIER}" ${_req}
            $<TARGET_FILE:${target}>
    COMMENT "Signing ${target} as ${CS_IDENTIFIER} (${CS_IDENTITY})"
    VERBATIM)
endfunction()
