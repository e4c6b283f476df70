# Compiler and linker hardening for the optimised builds (Release, RelWithDebInfo): the builds
# that get installed. FORTIFY needs optimisation to act, and the sanitizer builds have checks of
# their own that these would only blur, so Debug and sanitized builds go without.
#
# Where dpkg-buildflags exists, the flags are Debian's own with every hardening feature on
# (hardening=+all), as a Debian package of this source would be built; an administrator's
# DEB_BUILD_MAINT_OPTIONS and DEB_*FLAGS_* still apply. Its -g and -O are left to the build
# type. Elsewhere the same hardening is set by hand.
#
# Either way neither the source folder nor the build folder enters the programs (__FILE__ in
# macros, debug information): both are mapped to fixed names, so any two build folders of the
# same sources give the same bytes. The build folder's map comes last, as GCC and Clang give
# the last matching map precedence and the build folder may lie inside the source folder. A
# coverage build (YX_COVERAGE) keeps the real folders, so that its reports find the sources and
# the counts of every build of them add up file by file.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

# _kel_dpkg_buildflags(<FLAGS kind> <out>): dpkg-buildflags --get <kind> as a list, without -g
# and -O levels; empty when the tool fails.
function(_kel_dpkg_buildflags kind out)
  set(_options "hardening=+all")
  if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
    string(APPEND _options " $ENV{DEB_BUILD_MAINT_OPTIONS}") # later options win
  endif()
  # The source folder as the working folder: dpkg maps the folder it runs in to ".".
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=${_options}"
    ${KEL_DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _flags ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
  endif()
  separate_arguments(_flags UNIX_COMMAND "${_flags}")
  list(FILTER _flags EXCLUDE REGEX "^-(g|O[0-9sgz]?)$")
  if(YX_COVERAGE)
    list(FILTER _flags EXCLUDE REGEX "^-f(file|debug|macro)-prefix-map=")
  endif()
  set(${out} "${_flags}" PARENT_SCOPE)
endfunction()

if(NOT (YX_SANITIZE OR YX_FUZZ))
  set(_opt "$<CONFIG:Release,RelWithDebInfo>")
  find_program(KEL_DPKG_BUILDFLAGS dpkg-buildflags)
  # Some toolchains predefine _FORTIFY_SOURCE with another level.
  add_compile_options("$<${_opt}:-U_FORTIFY_SOURCE>")
  if(KEL_DPKG_BUILDFLAGS)
    _kel_dpkg_buildflags(CPPFLAGS _cpp)
    _kel_dpkg_buildflags(CFLAGS _c)
    _kel_dpkg_buildflags(CXXFLAGS _cxx)
    _kel_dpkg_buildflags(LDFLAGS _ld)
    foreach(_f IN LISTS _cpp)
      add_compile_options("$<${_opt}:${_f}>")
    endforeach()
    foreach(_f IN LISTS _c)
      add_compile_options("$<$<AND:${_opt},$<COMPILE_LANGUAGE:C>>:${_f}>")
    endforeach()
    foreach(_f IN LISTS _cxx)
      add_compile_options("$<$<AND:${_opt},$<COMPILE_LANGUAGE:CXX>>:${_f}>")
    endforeach()
    foreach(_f IN LISTS _ld)
      add_link_options("$<${_opt}:${_f}>")
    endforeach()
    set(KEL_HARDENING_FROM "dpkg-buildflags")
  else()
    add_compile_options(
      "$<${_opt}:-D_FORTIFY_SOURCE=2>"
      "$<${_opt}:-fstack-protector-strong>"
      "$<${_opt}:-Wformat>"
      "$<${_opt}:-Werror=format-security>")
    if(NOT YX_COVERAGE)
      add_compile_options("$<${_opt}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>")
    endif()
    add_link_options("$<${_opt}:LINKER:-z,relro>")
    set(KEL_HARDENING_FROM "the built-in defaults")
  endif()
  # Bound at load time even where dpkg's defaults would not ask for it.
  add_link_options("$<${_opt}:LINKER:-z,now>")
  if(NOT YX_COVERAGE)
    add_compile_options("$<${_opt}:-ffile-prefix-map=${CMAKE_BINARY_DIR}=./build>")
  endif()
  message(STATUS "Hardening flags of the optimised builds: from ${KEL_HARDENING_FROM}")
endif()
