#!/usr/bin/env bash
# Checks that every #include of the program's sources runs one way:
#   program -> forms -> kit, platform -> cores,
# a core includes only the cores it links, no core includes a header of Qt's
# GUI, Widgets or Network modules, only platform/x11 includes X11's headers,
# only platform/windows and *_win.cpp files include Windows' headers, only
# platform/ and *_win.cpp files ask in an #if whether this is Windows (a
# core or tool has a *_win.cpp and a *_posix.cpp file that CMake chooses),
# and no two folders, nor two headers, include each other,
# directly or round a circle. Each wrong include is named by file and line.
#
#   scripts/check-includes.sh [SOURCE_DIR [QT_INCLUDE_DIR]]
#
# QT_INCLUDE_DIR (Qt's header root) lets bare class headers such as
# <QWidget> be told apart by module; without it only <QtWidgets/...> forms are.
set -u
src=${1:-$(dirname "$0")/..}
qt=${2:-}
cd "$src" || { echo "no source folder: $src" >&2; exit 2; }
if [[ -n $qt && ! -d $qt/QtCore ]]; then
  echo "no Qt headers in $qt" >&2
  exit 2
fi

# The folders, most specific first: a file belongs to the first that matches.
folders=(kit/speech kit/progress kit/http kit platform program tools/lexor-dict 'forms/*' 'cores/*')

# What a folder may include besides its own files ('-': nothing else).
# Cores follow their CMake links.
rules='
cores/version    -
cores/text       -
cores/fileio     -
cores/platform   -
cores/fade       -
cores/learn      -
cores/cycle      cores/text
cores/dict       cores/fileio cores/text
cores/settings   cores/fileio cores/text cores/learn
cores/update     cores/fileio cores/text cores/version
tools/lexor-dict cores/dict cores/fileio cores/text cores/version cores/learn cores/settings kit/progress
kit/speech       -
kit/progress     cores/learn
kit/http         cores/version
platform         cores/platform cores/settings cores/fileio
kit              kit/speech kit/progress kit/http platform cores/*
forms/*          forms/* kit kit/progress platform cores/*
program          forms/* kit platform cores/*
'

# The Qt modules a folder may use; folders not named may use any.
qt_rules='
cores/*          Core
tools/lexor-dict Core
kit/progress     Core
'
# The modules whose headers are told apart.
qt_modules=(Gui Widgets Network)

# Where a quoted include is looked for after the including file's folder:
# every library's public headers, and the forms' folder.
roots=(forms program/include kit/include kit/speech/include kit/progress/include kit/http/include platform/include tools/lexor-dict/include)
for d in cores/*/include; do [[ -d $d ]] && roots+=("$d"); done
# From here on a * is a pattern of the tables, never a file name.
set -f

failures=0
fail() { echo "$1"; failures=$((failures + 1)); }

# The macros an #if asks about Windows with.
windows_macros='_WIN32|_WIN64|WIN32|WIN64|Q_OS_WIN|Q_OS_WIN32|Q_OS_WIN64|Q_OS_WINDOWS|__MINGW32__|__MINGW64__|_MSC_VER'

folder_of() {
  local path=$1 f
  for f in "${folders[@]}"; do
    if [[ $f == *'/*' ]]; then
      local base=${f%/*}
      if [[ $path == "$base"/*/* ]]; then
        local rest=${path#"$base"/}
        echo "$base/${rest%%/*}"
        return
      fi
    elif [[ $path == "$f"/* ]]; then
      echo "$f"
      return
    fi
  done
}

rule_for() {  # rule_for TABLE FOLDER: the words after the first key matching FOLDER
  local table=$1 folder=$2 key rest
  while read -r key rest; do
    [[ -n $key ]] || continue
    # shellcheck disable=SC2053  # the key is a pattern
    if [[ $folder == $key ]]; then
      echo "${rest:--}"
      return 0
    fi
  done <<<"$table"
  return 1
}

may_include() {  # may_include FROM TO
  local from=$1 to=$2 allowed pat
  [[ $from == "$to" ]] && return 0
  allowed=$(rule_for "$rules" "$from") || return 1
  for pat in $allowed; do
    # shellcheck disable=SC2053
    [[ $to == $pat ]] && return 0
  done
  return 1
}

resolve() {  # resolve FILE INCLUDE: the project path the include names
  local file=$1 inc=$2 r here=${1%/*}
  if [[ -e $here/$inc ]]; then
    if [[ $inc == *..* ]]; then
      realpath -m --relative-to=. "$here/$inc"
    else
      echo "$here/$inc"
    fi
    return
  fi
  for r in "${roots[@]}"; do
    if [[ -e $r/$inc ]]; then
      echo "$r/$inc"
      return
    fi
  done
  # Generated in the build folder from cores/version.
  [[ $inc == version/version.h ]] && echo "cores/version/$inc"
}

qt_module_of() {  # qt_module_of HEADER: the module of a Qt header, if told apart
  local h=$1 m
  if [[ $h =~ ^Qt([A-Za-z]+)/ ]]; then
    echo "${BASH_REMATCH[1]}"
    return
  fi
  [[ -n $qt && $h == Q* && $h != */* ]] || return
  for m in "${qt_modules[@]}"; do
    if [[ -e $qt/Qt$m/$h ]]; then
      echo "$m"
      return
    fi
  done
}

declare -A edge_at=() header_edge_at=()
while IFS= read -r file; do
  from=$(folder_of "$file")
  [[ -n $from ]] || continue
  qt_allowed=$(rule_for "$qt_rules" "$from") || qt_allowed=''
  while IFS=: read -r line text; do
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      inc=${BASH_REMATCH[1]}
      target=$(resolve "$file" "$inc")
      if [[ -z $target ]]; then
        fail "$file:$line: \"$inc\" is no header this folder may see"
        continue
      fi
      to=$(folder_of "$target")
      if [[ -z $to ]]; then
        fail "$file:$line: \"$inc\" lies outside the program's folders"
      elif ! may_include "$from" "$to"; then
        fail "$file:$line: \"$inc\": $from may not include $to"
      elif [[ $from != "$to" && -z ${edge_at["$from $to"]:-} ]]; then
        edge_at["$from $to"]="$file:$line"
      fi
      if [[ $file == *.h && $target == *.h && $target != "$file" ]]; then
        header_edge_at["$file $target"]="$file:$line"
      fi
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      # A desktop's own headers stay in its folder under platform/.
      if [[ $header =~ ^(xcb|X11)/ && $file != platform/x11/* ]]; then
        fail "$file:$line: <$header>: only platform/x11 talks to X11"
      fi
      # Windows' own headers: only platform/windows and the Windows files
      # of a core or tool (NAME_win.cpp).
      if [[ ${header,,} =~ ^(windows|winbase|winreg|winuser|shellapi|shlobj|io)\.h$ &&
            $file != platform/windows/* && $file != *_win.cpp ]]; then
        fail "$file:$line: <$header>: only platform/windows and *_win.cpp files talk to Windows"
      fi
      if [[ -n $qt_allowed ]]; then
        module=$(qt_module_of "$header")
        if [[ -n $module && " $qt_allowed " != *" $module "* ]]; then
          fail "$file:$line: <$header>: $from may not use Qt $module"
        fi
      fi
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file")
  if [[ $file != platform/* && $file != *_win.cpp ]]; then
    while IFS=: read -r line _; do
      fail "$file:$line: an #if on Windows: only platform/ and *_win.cpp files ask which system this is"
    done < <(grep -nE "^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b.*\b($windows_macros)\b" "$file")
  fi
done < <(find program forms kit platform cores tools -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | LC_ALL=C sort)

circles() {  # circles EDGES: the members of each circle among the edges "A B", a line each
  tsort 2>&1 >/dev/null <<<"$1" | awk '
    /: input contains a loop:$/ { if (m != "") print m; m = ""; next }
    sub(/^tsort: /, "") { m = m (m == "" ? "" : " ") $0 }
    END { if (m != "") print m }'
}

# A circle between folders that each may include the other (forms/*).
if ((${#edge_at[@]})); then
  while read -r -a members; do
    for a in "${members[@]}"; do
      for b in "${members[@]}"; do
        [[ -n ${edge_at["$a $b"]:-} ]] && fail "${edge_at["$a $b"]}: $a includes $b, which includes it back (a circle: ${members[*]})"
      done
    done
  done < <(circles "$(printf '%s\n' "${!edge_at[@]}")")
fi

# A circle of headers, even within one folder: a type both need goes into a
# header of its own.
if ((${#header_edge_at[@]})); then
  while read -r -a members; do
    for a in "${members[@]}"; do
      for b in "${members[@]}"; do
        [[ -n ${header_edge_at["$a $b"]:-} ]] && fail "${header_edge_at["$a $b"]}: $a includes $b, which includes it back (a circle of headers: ${members[*]})"
      done
    done
  done < <(circles "$(printf '%s\n' "${!header_edge_at[@]}")")
fi

if ((failures)); then
  echo "$failures include(s) against the layers"
  exit 1
fi
echo "includes: every arrow runs one way"
