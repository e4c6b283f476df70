# Install rules shared by every folder. Everything installed belongs to the component "runtime"
# unless it says otherwise; the separate debug information is the component "debug". A
# `cmake --install` installs both; the Debian package makes one package of each.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME runtime)
# Installed folders do not depend on the installing shell's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(KEL_OBJCOPY_EXECUTABLE NAMES objcopy REQUIRED)
find_program(KEL_READELF_EXECUTABLE NAMES readelf REQUIRED)

# kel_install_program(<target> DESTINATION <folder> [COMMAND <name>])
# Installs the program (or shared library) stripped (component runtime) and its debug
# information under <prefix>/lib/debug/.build-id/ (component debug). A shared library's
# development link goes to the component dev. With COMMAND, an administrator's command
# <bindir>/<KEL_COMMAND_PREFIX><name> runs it (a relative symbolic link), so that the tools of
# products built with other settings lie side by side.
function(kel_install_program target)
  cmake_parse_arguments(P "" "DESTINATION;COMMAND" "" ${ARGN})
  if(NOT P_DESTINATION OR P_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kel_install_program(${target} DESTINATION <folder> [COMMAND <name>])")
  endif()
  if(P_COMMAND)
    set(_link "${CMAKE_INSTALL_BINDIR}/${KEL_COMMAND_PREFIX}${P_COMMAND}")
    file(RELATIVE_PATH _target "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}"
      "${CMAKE_INSTALL_PREFIX}/${P_DESTINATION}/$<TARGET_FILE_NAME:${target}>")
    install(CODE "
      set(_link \"\${CMAKE_INSTALL_PREFIX}/${_link}\")
      message(STATUS \"Installing: \$ENV{DESTDIR}\${_link}\")
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      file(CREATE_LINK \"${_target}\" \"\$ENV{DESTDIR}\${_link}\" SYMBOLIC)
      list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_link}\")
    " COMPONENT runtime)
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${P_DESTINATION} COMPONENT runtime
    LIBRARY DESTINATION ${P_DESTINATION} COMPONENT runtime NAMELINK_COMPONENT dev)
  set_property(GLOBAL APPEND PROPERTY KEL_INSTALLED_TARGETS ${target}) # see package_contents
  set(_vars "
    set(KEL_SPLIT_BUILT \"$<TARGET_FILE:${target}>\")
    set(KEL_SPLIT_INSTALLED \"${P_DESTINATION}/$<TARGET_FILE_NAME:${target}>\")
    set(KEL_SPLIT_OBJCOPY \"${KEL_OBJCOPY_EXECUTABLE}\")
    set(KEL_SPLIT_READELF \"${KEL_READELF_EXECUTABLE}\")")
  set(_script "${PROJECT_SOURCE_DIR}/cmake/SplitDebug.cmake")
  install(CODE "${_vars}\n    set(KEL_SPLIT_MODE strip)\n    include(\"${_script}\")" COMPONENT runtime)
  install(CODE "${_vars}\n    set(KEL_SPLIT_MODE debug)\n    include(\"${_script}\")" COMPONENT debug)
endfunction()
