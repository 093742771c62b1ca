#!/usr/bin/env bash
# Checks that every C++ source of Lexor's own keeps the layout .clang-format
# describes, as clang-format 14 (Debian 12's) lays it out; each file that
# differs is named with the lines where it does.
#
#   scripts/check-format.sh [--fix] [SOURCE_DIR]
#
# --fix formats those same files in place instead. Without clang-format 14
# the check is skipped (exit 77), except under CI=true, where a dropped
# install step must not pass for a green run.
set -u
fix=
if [[ ${1:-} == --fix ]]; then
  fix=1
  shift
fi
src=${1:-$(dirname "$0")/..}
cd "$src" || { echo "no source folder: $src" >&2; exit 2; }

# Another version lays the same code out differently, so only 14 counts.
cf=
for c in clang-format-14 clang-format; do
  if command -v "$c" >/dev/null && [[ $("$c" --version 2>/dev/null) =~ version\ 14\. ]]; then
    cf=$c
    break
  fi
done
if [[ -z $cf ]]; then
  echo "clang-format 14 is not installed (scripts/install-deps.sh test installs it): layout not checked"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
fi

# The folders of Lexor's own code; the .in templates are C++ only once
# CMake has filled them in.
mapfile -t files < <(find bench cores forms fuzz kit platform program tests tools -type f \
                       \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | LC_ALL=C sort)
if ((${#files[@]} == 0)); then
  echo "no C++ sources under $src"
  exit 2
fi

if [[ -n $fix ]]; then
  exec "$cf" -i -- "${files[@]}"
fi

out=$("$cf" --dry-run --Werror -- "${files[@]}" 2>&1)
rc=$?
# One line per file, at its first difference, with the lines of the others.
report=$(sed -nE 's/^([^:]+):([0-9]+):[0-9]+: (warning|error): code should be clang-formatted.*/\1 \2/p' <<<"$out" |
         awk 'function flush() { if (f) print f ":" first ": differs from .clang-format in " n " place" (n > 1 ? "s" : "") \
                                   (n > 1 ? ", lines " l (k > 10 ? " ..." : "") : "") }
              $1 != f { flush(); f = $1; first = $2; n = 0; k = 0; l = ""; last = "" }
              { n++; if ($2 != last && ++k <= 10) l = l (k > 1 ? " " : "") $2; last = $2 }
              END { flush() }')
if [[ -n $report ]]; then
  echo "$report"
  echo "$(wc -l <<<"$report") of ${#files[@]} files differ from .clang-format; scripts/check-format.sh --fix formats them"
  exit 1
fi
if ((rc != 0)); then
  # clang-format itself failed (an option it does not know, a file it cannot read).
  echo "$cf failed:"
  echo "$out"
  exit 1
fi
echo "${#files[@]} files keep the layout of .clang-format"
