#!/usr/bin/env bash
# The code style of the C and C++ sources: the root .clang-format, applied with clang-format-14.
#   scripts/format.sh --check              lists every file that differs and fails (CI runs this)
#   scripts/format.sh --apply              rewrites the files in place
#   scripts/format.sh --braces BUILD_DIR   puts braces around every if/else/loop body, with
#                                          clang-tidy-14 over BUILD_DIR's compile database
# The one-time restyle: braces over every configured build that together compile all sources
# (build/release has the benchmarks, build/fuzz the fuzz targets), then --apply:
#   bash scripts/test.sh release; bash scripts/fuzz.sh 1
#   scripts/format.sh --braces build/release; scripts/format.sh --braces build/fuzz
#   scripts/format.sh --apply
set -euo pipefail
. "$(dirname "$0")/lib.sh"
root=$(pwd)

sources() {
  git ls-files -z -- '*.c' '*.cpp' '*.h'
}

case "${1:-}" in
  --check)
    sources | xargs -0 clang-format-14 --dry-run --Werror
    ;;
  --apply)
    sources | xargs -0 clang-format-14 -i
    ;;
  --braces)
    build=${2:?"--braces needs a configured build folder"}
    # Every translation unit of the tree (not the generated ones in the build folder), and the
    # headers they include from the tree.
    run-clang-tidy-14 -p "$build" -quiet -fix \
      -clang-tidy-binary clang-tidy-14 -clang-apply-replacements-binary clang-apply-replacements-14 \
      -checks='-*,readability-braces-around-statements' \
      -header-filter="^$root/(include|yxCore|yxXml|yxCrypto|unicode|platform|kel|tools|tests|bench)/" \
      "^$root/(include|yxCore|yxXml|yxCrypto|unicode|platform|kel|tools|tests|bench)/" >/dev/null
    ;;
  *)
    echo "usage: $0 --check | --apply | --braces BUILD_DIR" >&2
    exit 2
    ;;
esac
