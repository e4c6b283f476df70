#!/usr/bin/env python3
"""Helpers of scripts/coverage.sh.

--objects BUILD            prints each instrumented ELF file under BUILD, one a line
--table SOURCE JSON [--files]
                           prints line and branch coverage per top folder from the summary that
                           `llvm-cov export -summary-only` wrote
"""
import json
import os
import sys

# Headers under include/<library>/ count with their library; the Unicode routines are part of
# yxCore. Tests, generated files and system headers are not measured.
FOLDERS = ["yxCore", "yxXml", "yxCrypto", "kel", "platform", "tools"]
ALIASES = {"unicode": "yxCore"}


def instrumented(path):
    try:
        with open(path, "rb") as f:
            if f.read(4) != b"\x7fELF":
                return False
            return b"__llvm_covmap" in f.read()
    except OSError:
        return False


def objects(build):
    for root, dirs, names in os.walk(build):
        dirs[:] = [d for d in dirs if d not in ("CMakeFiles", "profiles", "Testing", "_CPack_Packages")]
        for name in sorted(names):
            path = os.path.join(root, name)
            if os.path.isfile(path) and not os.path.islink(path) and instrumented(path):
                print(path)


def folder_of(source, path):
    rel = os.path.relpath(os.path.realpath(path), source)
    parts = rel.split(os.sep)
    if parts[0] in ("..", "build", "tests", "bench"):
        return None, rel
    top = parts[0]
    if top == "include" and len(parts) > 1:
        top = parts[1]
    top = ALIASES.get(top, top)
    return (top if top in FOLDERS else None), rel


def percent(covered, count):
    return "    -  " if count == 0 else "%6.1f%%" % (100.0 * covered / count)


def table(source, summary, list_files):
    with open(summary) as f:
        data = json.load(f)
    sums = {name: [0, 0, 0, 0] for name in FOLDERS}
    per_file = []
    for export in data["data"]:
        for entry in export["files"]:
            top, rel = folder_of(source, entry["filename"])
            if top is None:
                continue
            s = entry["summary"]
            row = [s["lines"]["covered"], s["lines"]["count"], s["branches"]["covered"], s["branches"]["count"]]
            sums[top] = [a + b for a, b in zip(sums[top], row)]
            per_file.append((rel, row))
    total = [sum(v[i] for v in sums.values()) for i in range(4)]
    print("%-10s %8s %8s %8s %8s %8s %8s" % ("folder", "lines", "covered", "lines%", "branches", "covered",
                                             "branch%"))
    for name in FOLDERS + ["total"]:
        lc, ln, bc, bn = total if name == "total" else sums[name]
        print("%-10s %8d %8d %8s %8d %8d %8s" % (name, ln, lc, percent(lc, ln), bn, bc, percent(bc, bn)))
    if list_files:
        print("\nfiles below 90 % of lines:")
        low = [(100.0 * r[0] / r[1], rel, r) for rel, r in per_file if r[1] and r[0] < 0.9 * r[1]]
        for pct, rel, r in sorted(low):
            print("  %6.1f%%  %4d/%-4d lines  %s" % (pct, r[0], r[1], rel))


def main(argv):
    if len(argv) == 2 and argv[0] == "--objects":
        objects(argv[1])
    elif len(argv) in (3, 4) and argv[0] == "--table":
        table(argv[1], argv[2], len(argv) == 4 and argv[3] == "--files")
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
