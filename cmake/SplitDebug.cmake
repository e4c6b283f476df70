# Included at install time by kel_install_program()'s rules. Two modes:
#   KEL_SPLIT_MODE=strip  strips the installed copy of KEL_SPLIT_BUILT (at KEL_SPLIT_INSTALLED)
#   KEL_SPLIT_MODE=debug  writes the debug information of KEL_SPLIT_BUILT to
#                         <prefix>/lib/debug/.build-id/<xx>/<rest>.debug, where gdb finds it
# Both work from the build tree's unstripped file, so each mode runs alone (as the two package
# components are installed one at a time) and the two halves always carry one build id.
function(_kel_split_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_VARIABLE _out)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${_err}")
  endif()
  set(_out "${_out}" PARENT_SCOPE)
endfunction()

set(_dest "${KEL_SPLIT_INSTALLED}")
if(NOT IS_ABSOLUTE "${_dest}")
  set(_dest "${CMAKE_INSTALL_PREFIX}/${_dest}")
endif()
set(_dest "$ENV{DESTDIR}${_dest}")

if(KEL_SPLIT_MODE STREQUAL "strip")
  # As dh_strip does for programs: no symbols, no compiler notes; the build-id note stays.
  _kel_split_run(${KEL_SPLIT_OBJCOPY} --strip-unneeded --remove-section=.comment "${_dest}")
elseif(KEL_SPLIT_MODE STREQUAL "debug")
  _kel_split_run(env LC_ALL=C ${KEL_SPLIT_READELF} -n "${KEL_SPLIT_BUILT}")
  if(NOT _out MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${KEL_SPLIT_BUILT} has no build id")
  endif()
  # The install manifest names files without DESTDIR.
  set(_debug "${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
  get_filename_component(_dir "$ENV{DESTDIR}${_debug}" DIRECTORY)
  file(MAKE_DIRECTORY "${_dir}")
  message(STATUS "Installing: $ENV{DESTDIR}${_debug}")
  _kel_split_run(${KEL_SPLIT_OBJCOPY} --only-keep-debug --compress-debug-sections "${KEL_SPLIT_BUILT}"
    "$ENV{DESTDIR}${_debug}")
  file(CHMOD "$ENV{DESTDIR}${_debug}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_debug}")
else()
  message(FATAL_ERROR "KEL_SPLIT_MODE must be strip or debug")
endif()
