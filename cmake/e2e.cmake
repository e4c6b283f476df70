# Test-only settings for scripts/systemd-e2e.sh (cmake -C cmake/e2e.cmake): the installable
# layout and units, but a product folder that belongs to the test. The script passes key
# material and a trust anchor made afresh for each run; this build is never shipped.
set(KEL_PRODUCT_DIR "/opt/kel-e2e/Example Product/" CACHE STRING "")
set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "")
set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "")
set(YX_BUILD_TESTS OFF CACHE BOOL "")
set(YX_BUILD_BENCH OFF CACHE BOOL "")
