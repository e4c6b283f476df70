#!/usr/bin/env bash
# Every built manual page renders with man -l: no warning from the formatter, its NAME line
# names the page, and no build setting is left unfilled.
#   manpages_test.sh PAGE...
set -uo pipefail
failed=0
for page in "$@"; do
  name=$(basename "$page")          # e.g. kelinfo.yxc.5
  title=${name%.*}
  err=$(mktemp)
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$err")
  status=$?
  if [ $status -ne 0 ] || [ -s "$err" ]; then
    echo "$name: man -l failed (status $status): $(head -c 2000 "$err")"
    failed=1
  fi
  rm -f "$err"
  # The NAME section's first line: "title - what it is" (roff may mark the hyphen or break it).
  first=$(printf '%s\n' "$text" | sed -n '/^NAME$/{n;p;q}' | sed 's/^ *//')
  case "$first" in
    "$title - "*|"$title \\- "*) ;;
    *) echo "$name: the NAME line is '$first'"; failed=1 ;;
  esac
  if printf '%s\n' "$text" | grep -qE '@[A-Z_]+@'; then
    echo "$name: an unfilled build setting: $(printf '%s\n' "$text" | grep -oE '@[A-Z_]+@' | head -1)"
    failed=1
  fi
  lines=$(printf '%s\n' "$text" | wc -l)
  echo "$name: $lines lines"
done
exit $failed
