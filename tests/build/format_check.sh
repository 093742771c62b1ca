#!/usr/bin/env bash
# The layout check on a small tree of its own with the project's
# .clang-format: laid out, it passes; a file laid out otherwise fails it,
# named with its line, while templates and folders of no source are left
# alone; without clang-format it skips, and fails under CI=true.
set -u
check=$1
clang_format=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if ! out=$(bash "$check" "$work" 2>&1) && [[ $out == *"clang-format 14 is not installed"* ]]; then
  echo "$out"
  [[ ${CI:-} == true ]] && exit 1
  exit 77
fi

mkdir -p "$work/tree/cores/x" "$work/tree/kit" "$work/tree/build/x"
cp "$clang_format" "$work/tree/.clang-format"
printf '%s\n' '#pragma once' '' 'namespace lexor {' '' 'int twice(int n) { return 2 * n; }' '' \
  '}  // namespace lexor' >"$work/tree/cores/x/good.h"
# Neither a CMake template nor a build folder is checked.
printf 'int  @NAME@ ( ) ;\n' >"$work/tree/cores/x/template.h.in"
printf 'int  generated ( ) ;\n' >"$work/tree/build/x/moc_gen.cpp"

out=$(bash "$check" "$work/tree" 2>&1) || fail "a laid-out tree fails:"$'\n'"$out"
grep -q '^1 files keep the layout' <<<"$out" || fail "the check did not look at the one source:"$'\n'"$out"

printf '%s\n' '#include "x/good.h"' '' 'int f(int n) {' '    return  n;' '}' >"$work/tree/kit/bad.cpp"
if out=$(bash "$check" "$work/tree" 2>&1); then
  fail "passed with kit/bad.cpp laid out otherwise:"$'\n'"$out"
fi
grep -q '^kit/bad.cpp:3: differs from .clang-format' <<<"$out" || fail "the report does not name kit/bad.cpp:3:"$'\n'"$out"
grep -q 'cores/x/good.h' <<<"$out" && fail "the report names a file laid out well:"$'\n'"$out"

bash "$check" --fix "$work/tree" || fail "--fix failed"
out=$(bash "$check" "$work/tree" 2>&1) || fail "still fails after --fix:"$'\n'"$out"
[[ $(cat "$work/tree/build/x/moc_gen.cpp") == 'int  generated ( ) ;' ]] || fail "--fix touched a build folder"

# Without clang-format: a skip, or a failure under CI=true.
mkdir "$work/bin"
for tool in bash find sort sed awk wc dirname mktemp; do
  ln -s "$(command -v "$tool")" "$work/bin/$tool"
done
PATH=$work/bin CI= bash "$check" "$work/tree" >/dev/null 2>&1
rc=$?
((rc == 77)) || fail "without clang-format the check ended with $rc, not 77 (skipped)"
PATH=$work/bin CI=true bash "$check" "$work/tree" >/dev/null 2>&1
rc=$?
((rc == 1)) || fail "without clang-format under CI=true the check ended with $rc, not 1"
echo "format check: a laid-out tree passes, a file laid out otherwise is named"
