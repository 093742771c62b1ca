#!/usr/bin/env bash
# A sanitizer build's executables carry the suppressions themselves: with no
# LSAN_OPTIONS in the environment, a leak inside the D-Bus library passes,
# and a leak in code of our own still fails, its report naming the function
# for both kinds of executable (the test programs' fast unwinder and the
# program's unwind tables).
set -u
status=0
for probe in "$@"; do
  kind=$(basename "$probe")
  out=$(env -u LSAN_OPTIONS -u ASAN_OPTIONS "$probe" own 2>&1); rc=$?
  if [ $rc -eq 0 ]; then
    echo "FAIL ($kind): a leak of our own passed"; status=1
  elif ! grep -q "lexorProbeOwnLeak" <<<"$out"; then
    echo "FAIL ($kind): the report does not name the leaking function:"; echo "$out"; status=1
  else
    echo "ok ($kind): a leak of our own fails, named"
  fi
  out=$(env -u LSAN_OPTIONS -u ASAN_OPTIONS "$probe" dbus 2>&1); rc=$?
  if [ $rc -ne 0 ]; then
    echo "FAIL ($kind): a leak inside libdbus was not suppressed (exit $rc):"; echo "$out"; status=1
  else
    echo "ok ($kind): a leak inside libdbus is suppressed"
  fi
done
exit $status
