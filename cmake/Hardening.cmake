# Compiler and linker hardening for the optimised builds (Release, RelWithDebInfo): the builds
# that get installed. FORTIFY needs optimisation to act, and the sanitizer builds have checks of
# their own that these would only blur, so Debug and sanitized builds go without.
include(CheckPIESupported)
check_pie_supported(LANGUAGES C CXX)

if(NOT (YX_SANITIZE OR YX_FUZZ))
  set(_opt "$<CONFIG:Release,RelWithDebInfo>")
  add_compile_options(
    "$<${_opt}:-fstack-protector-strong>"
    # Some toolchains predefine it with another level.
    "$<${_opt}:-U_FORTIFY_SOURCE>"
    "$<${_opt}:-D_FORTIFY_SOURCE=2>")
  add_link_options("$<${_opt}:LINKER:-z,relro,-z,now>")
endif()
