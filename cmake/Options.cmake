# Build options shared by every target: warnings, sanitizers, fuzzing.
option(YX_WERROR "Treat warnings as errors" OFF)
option(YX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(YX_FUZZ "Build the libFuzzer targets (Clang only)" OFF)
option(YX_COVERAGE "Instrument for source-based coverage (Clang; scripts/coverage.sh)" OFF)
option(YX_BUILD_TESTS "Build the tests" ON)
option(YX_BUILD_BENCH "Build the benchmarks" ON)

add_compile_options(-Wall -Wextra -Wpedantic)
if(YX_WERROR)
  add_compile_options(-Werror)
endif()

if(YX_SANITIZE OR YX_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(YX_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "YX_FUZZ needs Clang (libFuzzer)")
endif()
if(YX_FUZZ)
  # Coverage feedback from the libraries under test, not only from the fuzz entry points.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(YX_COVERAGE AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "YX_COVERAGE needs Clang (source-based coverage)")
endif()
if(YX_COVERAGE)
  # Profiles go to the build folder by default, so that a program started with a cleaned
  # environment (the uninstaller, by the helper) is counted too and writes nothing elsewhere.
  set(_yx_profile "${CMAKE_BINARY_DIR}/profiles/%p-%m.profraw")
  add_compile_options(-fprofile-instr-generate=${_yx_profile} -fcoverage-mapping)
  add_compile_definitions(YX_COVERAGE_BUILD)
  add_link_options(-fprofile-instr-generate=${_yx_profile})
endif()
