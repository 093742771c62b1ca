#!/usr/bin/env bash
# The include check on a small tree of its own: clean, it passes; each
# planted include against the layers fails it, naming the file and line.
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

put() {  # put FILE LINE...
  mkdir -p "$(dirname "$work/tree/$1")"
  local f=$1
  shift
  printf '%s\n' "$@" >"$work/tree/$f"
}
fresh() {
  rm -rf "$work/tree" "$work/qt"
  mkdir -p "$work/qt/QtWidgets" "$work/qt/QtCore"
  touch "$work/qt/QtWidgets/QWidget" "$work/qt/QtCore/QString"
  put cores/text/include/text/text.h '#pragma once'
  put cores/dict/include/dict/codec.h '#pragma once' '#include "text/text.h"' '#include <QString>'
  put cores/dict/codec.cpp '#include "dict/codec.h"' '#include <vector>'
  put kit/include/kit/Seams.h '#pragma once' '#include "dict/codec.h"'
  put kit/Seams.cpp '#include "kit/Seams.h"' '#include <QWidget>'
  put kit/include/kit/SpeechModule.h '#pragma once' '#include "kit/Seams.h"'
  put platform/include/platform/Platform.h '#pragma once'
  put platform/Platform.cpp '#include "platform/Platform.h"' '#if defined(Q_OS_WIN)' '#endif'
  put forms/tray/MainUnit.h '#pragma once' '#include "kit/Seams.h"'
  put forms/tray/MainUnit.cpp '#include "tray/MainUnit.h"' '#include "editor/DictUnit.h"'
  put forms/editor/DictUnit.h '#pragma once'
  put forms/editor/DictUnit.cpp '#include "editor/DictUnit.h"' '#include "platform/Platform.h"'
  put program/main.cpp '#include "tray/MainUnit.h"' '#include "version/version.h"'
}

fresh
out=$(bash "$check" "$work/tree" "$work/qt" 2>&1) || fail "a clean tree fails:"$'\n'"$out"

# file | line added at its end | what the report must say
while IFS='|' read -r file plant expect; do
  [[ -n $file ]] || continue
  fresh
  echo "$plant" >>"$work/tree/$file"
  line=$(wc -l <"$work/tree/$file")
  if out=$(bash "$check" "$work/tree" "$work/qt" 2>&1); then
    fail "passed with $plant in $file"
  fi
  grep -qF "$file:$line: " <<<"$out" || fail "$plant in $file: the report does not name $file:$line:"$'\n'"$out"
  grep -qF "$expect" <<<"$out" || fail "$plant in $file: the report does not say '$expect':"$'\n'"$out"
done <<'EOF'
cores/dict/codec.cpp|#include "kit/Seams.h"|cores/dict may not include kit
cores/text/include/text/text.h|#include "dict/codec.h"|cores/text may not include cores/dict
cores/dict/codec.cpp|#include <QWidget>|cores/dict may not use Qt Widgets
cores/dict/codec.cpp|#include <QtNetwork/QTcpSocket>|cores/dict may not use Qt Network
kit/Seams.cpp|#include "tray/MainUnit.h"|kit may not include forms/tray
platform/include/platform/Platform.h|#include "kit/Seams.h"|platform may not include kit
forms/tray/MainUnit.h|#include "../../program/main.cpp"|forms/tray may not include program
cores/dict/codec.cpp|#include "editor/Missing.h"|no header this folder may see
forms/tray/MainUnit.cpp|#include <xcb/xcb.h>|only platform/x11 talks to X11
kit/Seams.cpp|#include <Windows.h>|only platform/windows and *_win.cpp files talk to Windows
forms/editor/DictUnit.cpp|#include "tray/MainUnit.h"|a circle: forms/editor forms/tray
kit/include/kit/Seams.h|#include "kit/SpeechModule.h"|a circle of headers
cores/dict/codec.cpp|#ifdef Q_OS_WIN|only platform/ and *_win.cpp files ask which system this is
forms/tray/MainUnit.h|#  if !defined(_WIN32)|only platform/ and *_win.cpp files ask which system this is
EOF
echo "include check: all plants caught"
