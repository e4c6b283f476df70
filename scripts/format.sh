#!/usr/bin/env bash
# The code style of the C and C++ sources: the root .clang-format, applied with clang-format-14.
# The style is pinned to that version (another formats some constructs differently); Debian 12
# has it, Debian 13 does not.
#   scripts/format.sh --check              lists every file that differs and fails (CI runs this);
#                                          where clang-format-14 is missing it says so and passes,
#                                          checking nothing
#   scripts/format.sh --apply              rewrites the files in place (fails where
#                                          clang-format-14 is missing)
#   scripts/format.sh --braces BUILD_DIR   puts braces around every if/else/loop body, with the
#                                          release's clang-tidy over BUILD_DIR's compile database
# The one-time restyle: braces over every configured build that together compile all sources
# (build/release has the benchmarks, build/fuzz the fuzz targets), then --apply:
#   bash scripts/test.sh release; bash scripts/fuzz.sh 1
#   scripts/format.sh --braces build/release; scripts/format.sh --braces build/fuzz
#   scripts/format.sh --apply
set -euo pipefail
. "$(dirname "$0")/lib.sh"
root=$(pwd)
pinned=clang-format-14

# The sentence said where the pinned clang-format is missing.
pinned_missing() {
  local offered
  offered=$(yx_llvm_version 2>/dev/null) || offered=""
  case $offered in
    14) echo "format: $pinned, the version the code style is pinned to, is not installed (scripts/setup.sh installs it)" ;;
    "") echo "format: $pinned, the version the code style is pinned to, is not installed here" ;;
    *) echo "format: $pinned, the version the code style is pinned to, is not in this release (it offers" \
      "clang-format-$offered, which formats differently); the code style is checked on Debian 12" ;;
  esac
}

sources() {
  git ls-files -z -- '*.c' '*.cpp' '*.h'
}

case "${1:-}" in
  --check)
    if ! command -v "$pinned" >/dev/null; then
      echo "$(pinned_missing): check skipped"
      exit 0
    fi
    sources | xargs -0 "$pinned" --dry-run --Werror
    ;;
  --apply)
    if ! command -v "$pinned" >/dev/null; then
      echo "$(pinned_missing): nothing formatted" >&2
      exit 1
    fi
    sources | xargs -0 "$pinned" -i
    ;;
  --braces)
    build=${2:?"--braces needs a configured build folder"}
    # Every translation unit of the tree (not the generated ones in the build folder), and the
    # headers they include from the tree.
    llvm=$(yx_llvm_version)
    "run-clang-tidy-$llvm" -p "$build" -quiet -fix \
      -clang-tidy-binary "clang-tidy-$llvm" -clang-apply-replacements-binary "clang-apply-replacements-$llvm" \
      -checks='-*,readability-braces-around-statements' \
      -header-filter="^$root/(include|yxCore|yxXml|yxCrypto|unicode|platform|kel|tools|tests|bench)/" \
      "^$root/(include|yxCore|yxXml|yxCrypto|unicode|platform|kel|tools|tests|bench)/" >/dev/null
    ;;
  *)
    echo "usage: $0 --check | --apply | --braces BUILD_DIR" >&2
    exit 2
    ;;
esac
