# The programs and the module this build makes that tests and benchmarks run, each passed under
# one compile definition. A target that runs them links kelBuiltPrograms and depends on the
# targets it runs.
add_library(kelBuiltPrograms INTERFACE)
target_compile_definitions(kelBuiltPrograms INTERFACE
  KELCODESIGN="$<TARGET_FILE:kelcodesign>"
  KELINFO="$<TARGET_FILE:kelinfo>"
  KELINFO_SANDBOX="$<TARGET_FILE:kelinfo_sandbox>"
  KELSANDBOX="$<TARGET_FILE:kelsandbox>"
  KELDEMO_UNINST="$<TARGET_FILE:keldemo_uninst>"
  KELDEMO_UNINST_UNSIGNED="$<TARGET_FILE:keldemo_uninst_unsigned>"
  KEL_HELPER="$<TARGET_FILE:keluninsthelper>"
  KEL_SANDBOX_HELPER="$<TARGET_FILE:keluninsthelper_sandbox>"
  ZQCF_PATH="$<TARGET_FILE:zqcf>")
