# The build's date, as Debian's tools take it: SOURCE_DATE_EPOCH from the environment when the
# build is configured, else the date of the newest entry of packaging/deb/changelog. Everything
# that records a date (the manual pages, the package's file times) uses KEL_SOURCE_DATE_EPOCH,
# so the same sources give the same package whenever they are built.
#
# The newest changelog entry must be this version's: a new version needs its entry first.
#
#   KEL_CHANGELOG               the changelog's path
#   KEL_SOURCE_DATE_EPOCH       seconds since 1970, UTC
#   KEL_SOURCE_DATE_FROM_CHANGELOG  1 when it is the changelog's date, else 0
include_guard(GLOBAL)

set(KEL_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/deb/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KEL_CHANGELOG})
file(STRINGS ${KEL_CHANGELOG} _kel_changelog_lines)
set(_kel_changelog_version "")
set(_kel_changelog_date "")
foreach(_line IN LISTS _kel_changelog_lines)
  # The package's name and maintainer are the build's settings (@KEL_PACKAGE_NAME@ and
  # @KEL_PACKAGE_MAINTAINER@, filled in by cmake/Packaging.cmake).
  if(_kel_changelog_version STREQUAL "" AND _line MATCHES "^([a-z0-9][a-z0-9.+-]*|@KEL_PACKAGE_NAME@) \\(([^)]+)\\) ")
    set(_kel_changelog_version "${CMAKE_MATCH_2}")
  elseif(_line MATCHES "^ -- (.+ <[^>]+>|@KEL_PACKAGE_MAINTAINER@)  (.+)$")
    set(_kel_changelog_date "${CMAKE_MATCH_2}")
    break()
  endif()
endforeach()
if(_kel_changelog_version STREQUAL "" OR _kel_changelog_date STREQUAL "")
  message(FATAL_ERROR "${KEL_CHANGELOG}: no entry in Debian's changelog format at the top")
endif()
if(NOT _kel_changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${KEL_CHANGELOG}: the newest entry is for version ${_kel_changelog_version}, "
    "but this is version ${PROJECT_VERSION}. Add an entry for ${PROJECT_VERSION} that says what changed.")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KEL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  set(_kel_date_from "the environment")
  set(KEL_SOURCE_DATE_FROM_CHANGELOG 0)
else()
  execute_process(COMMAND date -u -d "${_kel_changelog_date}" +%s
    RESULT_VARIABLE _rc OUTPUT_VARIABLE KEL_SOURCE_DATE_EPOCH ERROR_VARIABLE _err
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${KEL_CHANGELOG}: cannot read the date \"${_kel_changelog_date}\": ${_err}")
  endif()
  set(_kel_date_from "the changelog")
  set(KEL_SOURCE_DATE_FROM_CHANGELOG 1)
endif()
if(NOT KEL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not \"${KEL_SOURCE_DATE_EPOCH}\"")
endif()
message(STATUS "SOURCE_DATE_EPOCH: ${KEL_SOURCE_DATE_EPOCH} (from ${_kel_date_from})")
