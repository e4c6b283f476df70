#!/usr/bin/env bash
# Every built manual page renders with man -l: no warning from the formatter, its NAME line
# names the page, no build setting is left unfilled, and every reference to a page of this
# build uses the name the page is installed under (<helper identifier>(8) for the helper's,
# <command prefix><page> for the others), never the bare one, which another product may own.
#   manpages_test.sh HELPER_ID COMMAND_PREFIX PAGE...
set -uo pipefail
helper_id=$1 prefix=$2
shift 2
failed=0
# The installed pages, "title(section)", and the bare names they are installed instead of.
titles=() bare=()
for page in "$@"; do
  name=$(basename "$page")
  title=${name%.*}
  titles+=("$title(${name##*.})")
  if [ "$title" = "$helper_id" ]; then
    bare+=("${helper_id##*.}")
  else
    bare+=("${title#"$prefix"}")
  fi
done
for page in "$@"; do
  name=$(basename "$page")          # e.g. <prefix>kelinfo.yxc.5
  title=${name%.*}
  err=$(mktemp)
  # Every warning but groff's "cannot adjust line" (its break category, on by default since
  # groff 1.23): a filled line that holds a long path cannot be spread to both margins, which
  # says nothing of the page's markup.
  text=$(MANWIDTH=80 LC_ALL=C.UTF-8 MANROFFOPT=-Wbreak man --warnings -l "$page" 2>"$err")
  status=$?
  if [ $status -ne 0 ] || [ -s "$err" ]; then
    echo "$name: man -l failed (status $status): $(head -c 2000 "$err")"
    failed=1
  fi
  rm -f "$err"
  # The NAME section's first line: "title - what it is" (roff may mark the hyphen or break it,
  # and spread the words of a line that continues).
  first=$(printf '%s\n' "$text" | sed -n '/^NAME$/{n;p;q}' | sed 's/^ *//' | tr -s ' ')
  case "$first" in
    "$title - "*|"$title \\- "*) ;;
    *) echo "$name: the NAME line is '$first'"; failed=1 ;;
  esac
  if printf '%s\n' "$text" | grep -qE '@[A-Z_]+@'; then
    echo "$name: an unfilled build setting: $(printf '%s\n' "$text" | grep -oE '@[A-Z_]+@' | head -1)"
    failed=1
  fi
  # References, read from lines too wide to break (a line may break after a name's hyphen).
  refs=$(MANWIDTH=4000 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -oE '[A-Za-z0-9_.+-]+\([1-9]\)' | sort -u)
  own=0
  for ref in $refs; do
    ref_name=${ref%(*}
    for b in "${bare[@]}"; do
      if [ "$ref_name" = "$b" ]; then
        echo "$name: refers to $ref, not to the name it is installed under"
        failed=1
      fi
    done
    if [ "$ref_name" = "$helper_id" ] || [ "${ref_name#"$prefix"}" != "$ref_name" ]; then
      own=$((own + 1))
      if ! printf '%s\n' "${titles[@]}" | grep -qxF "$ref"; then
        echo "$name: refers to $ref, which this build does not make"
        failed=1
      fi
    fi
  done
  lines=$(printf '%s\n' "$text" | wc -l)
  echo "$name: $lines lines, $own references to this build's pages"
done
exit $failed
