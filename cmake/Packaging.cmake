# The Debian package, made by `cpack -G DEB` in an optimised build configured with the install
# prefix /usr (scripts/package.sh does both). Two packages: KEL_PACKAGE_NAME with the helper, its
# units, the tools, their man pages and the maintainer scripts that enable the socket; and
# KEL_PACKAGE_NAME-dbg with the programs' separate debug information. Every text of theirs comes
# from the settings (cmake/Settings.cmake): the package's name and maintainer, the product's and
# the vendor's names.
if(PROJECT_VERSION)
  set(KEL_PACKAGE_VERSION "${PROJECT_VERSION}")
else()
  set(KEL_PACKAGE_VERSION "1.5")
endif()

set(_pkg_in ${PROJECT_SOURCE_DIR}/packaging/deb)
set(_pkg_out ${CMAKE_BINARY_DIR}/packaging/deb)

# A package that carries any development value (cmake/DevKeys.cmake) says so wherever an
# administrator looks: the Description (its synopsis too, which dpkg -l and apt list show), a
# Provides an administrator can refuse or query, and a warning from its postinst. Provides,
# because a field of our own would be one that Debian's tools do not know.
set(KEL_PACKAGE_DEV_NOTICE "")
set(KEL_PACKAGE_DEV_PROVIDES "${KEL_PACKAGE_NAME}-development-keys")
if(KEL_DEV_VALUES_IN_USE)
  set(KEL_PACKAGE_DEV_NOTICE "built with the development trust anchor and keys: not for production")
  string(REPLACE ";" ", " _kel_dev_names "${KEL_DEV_VALUES_IN_USE}")
endif()

foreach(_script postinst prerm postrm)
  configure_file(${_pkg_in}/${_script}.in ${_pkg_out}/${_script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
# The licence's short name is one word, as the copyright format wants it.
string(REGEX REPLACE "[^A-Za-z0-9.+]+" "-" KEL_VENDOR_NAME_TOKEN "${KEL_VENDOR_NAME}")
string(REGEX REPLACE "^-+|-+$" "" KEL_VENDOR_NAME_TOKEN "${KEL_VENDOR_NAME_TOKEN}")
configure_file(${_pkg_in}/copyright.in ${_pkg_out}/copyright @ONLY)
# The changelog as written, under this build's package name and maintainer
# (cmake/SourceDate.cmake has checked that its newest entry is this version's).
configure_file(${KEL_CHANGELOG} ${_pkg_out}/changelog @ONLY)

set(_docdir ${CMAKE_INSTALL_DATADIR}/doc/${KEL_PACKAGE_NAME})
# Both packages carry the copyright and the changelog, as every Debian package must.
set(_dbgdocdir ${CMAKE_INSTALL_DATADIR}/doc/${KEL_PACKAGE_NAME}-dbg)
install(FILES ${_pkg_out}/copyright DESTINATION ${_docdir} COMPONENT runtime)
install(FILES ${_pkg_out}/copyright DESTINATION ${_dbgdocdir} COMPONENT debug)
# Debian keeps changelogs and man pages compressed, without a time stamp (gzip -n): the same
# sources give the same package. The install manifest names files without DESTDIR.
foreach(_component runtime debug)
  if(_component STREQUAL "runtime")
    set(_dir ${_docdir})
  else()
    set(_dir ${_dbgdocdir})
  endif()
  install(CODE "
    set(_changelog \"\${CMAKE_INSTALL_PREFIX}/${_dir}/changelog.gz\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${_changelog}\")
    execute_process(COMMAND gzip -9nc \"${_pkg_out}/changelog\"
      OUTPUT_FILE \"\$ENV{DESTDIR}\${_changelog}\" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR \"gzip of the changelog failed\")
    endif()
    file(CHMOD \"\$ENV{DESTDIR}\${_changelog}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_changelog}\")
  " COMPONENT ${_component})
endforeach()
foreach(_component runtime dev)
install(CODE "
  set(_kept)
  foreach(_f IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    if(_f MATCHES \"/share/man/man[1-9]/[^/]+\\\\.[1-9]$\" AND EXISTS \"\$ENV{DESTDIR}\${_f}\")
      execute_process(COMMAND gzip -9nf \"\$ENV{DESTDIR}\${_f}\" RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR \"gzip of \${_f} failed\")
      endif()
      set(_f \"\${_f}.gz\")
    endif()
    list(APPEND _kept \"\${_f}\")
  endforeach()
  set(CMAKE_INSTALL_MANIFEST_FILES \"\${_kept}\")
" COMPONENT ${_component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${KEL_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${KEL_PACKAGE_VERSION}")
set(CPACK_PACKAGE_VENDOR "${KEL_VENDOR_NAME}")
set(CPACK_PACKAGE_CONTACT "${KEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES OFF) # kel_install_program strips and keeps the debug information
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime debug)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME "${KEL_PACKAGE_NAME}")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${_pkg_out}/postinst ${_pkg_out}/prerm ${_pkg_out}/postrm)
# The first line is the synopsis.
set(_description "A root service, started by systemd on demand, that runs the ${KEL_PRODUCT_NAME}
uninstaller for the logged-in user once it has verified the uninstaller's
code signature and its recorded SHA-256. Installing the package enables the
service's socket. The package also holds the vendor's command-line tools.")
if(KEL_PACKAGE_DEV_NOTICE)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${KEL_PRODUCT_NAME} uninstall helper (development keys: not for production)
It was ${KEL_PACKAGE_DEV_NOTICE}.
Its development values:
${_kel_dev_names}.

${_description}")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_PROVIDES "${KEL_PACKAGE_DEV_PROVIDES}")
else()
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "${KEL_PRODUCT_NAME} uninstall helper: root service that runs the verified uninstaller
${_description}")
endif()

set(CPACK_DEBIAN_DEBUG_PACKAGE_NAME "${KEL_PACKAGE_NAME}-dbg")
set(CPACK_DEBIAN_DEBUG_PACKAGE_SECTION debug)
set(CPACK_DEBIAN_DEBUG_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEBUG_PACKAGE_DEPENDS "${KEL_PACKAGE_NAME} (= ${KEL_PACKAGE_VERSION})")
set(CPACK_DEBIAN_DEBUG_DESCRIPTION "debug information of the ${KEL_PRODUCT_NAME} uninstall helper and its tools
The separate debug information of the programs in ${KEL_PACKAGE_NAME},
under ${CMAKE_INSTALL_PREFIX}/lib/debug/.build-id/, where gdb finds it by build id.")
# ---- Development package: KEL_PACKAGE_NAME-dev, the component dev. What a vendor builds
# against: the client library's header, its link and pkg-config file, the module's header and
# the module's manual page (section 3). The shared library itself is in the main package, which
# this one depends on exactly; so its documentation folder is a link to the main package's.
list(APPEND CPACK_COMPONENTS_ALL dev)
# The main package carries the shared library, in the product's private library folder
# (a product's library talks to its own helper only): no shlibs file and no ldconfig trigger,
# as for any private library; the programs built with it find it through their run path.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME "${KEL_PACKAGE_NAME}-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${KEL_PACKAGE_NAME} (= ${KEL_PACKAGE_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION "development files of the uninstall helper's client library and module
The C header, link and pkg-config file (${KEL_CLIENT_PC_NAME}) of the library
with which a product's uninstaller asks the uninstall helper, the header of the
vendor crypto module's interface, and its manual page
${KEL_COMMAND_PREFIX}zqcf_module(3).")
install(CODE "
  set(_link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/${KEL_PACKAGE_NAME}-dev\")
  get_filename_component(_parent \"\${_link}\" DIRECTORY)
  file(MAKE_DIRECTORY \"\${_parent}\")
  file(CREATE_LINK ${KEL_PACKAGE_NAME} \"\${_link}\" SYMBOLIC)
" COMPONENT dev)
# ---- End of the development package.

# cpack dates the packages' files and archive members from SOURCE_DATE_EPOCH; it takes the
# build's, the one the manual pages were dated with, whatever its own environment says.
set(CPACK_PROJECT_CONFIG_FILE ${_pkg_out}/CPackProjectConfig.cmake)
file(CONFIGURE OUTPUT ${CPACK_PROJECT_CONFIG_FILE}
  CONTENT "set(ENV{SOURCE_DATE_EPOCH} \"@KEL_SOURCE_DATE_EPOCH@\")\n" @ONLY)
include(CPack)

# What the packages hold, and nothing else: scripts/package.sh builds this target, not the
# demo's and the tests' programs.
get_property(_installed GLOBAL PROPERTY KEL_INSTALLED_TARGETS)
add_custom_target(package_contents)
add_dependencies(package_contents ${_installed} manpages)
