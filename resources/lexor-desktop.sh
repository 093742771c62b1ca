#!/bin/sh
# Registers this Lexor folder with the desktop, for the current user only.
#
#   lexor-desktop.sh menu       add Lexor to the applications menu
#   lexor-desktop.sh autostart  start Lexor with the desktop session
#   lexor-desktop.sh remove     take both entries away again
#
# The entries, lexor-portable.desktop, hold this folder's absolute path: after
# moving the folder, run the script again from its new place. An entry that
# starts another Lexor still there is left alone. Lexor keeps its settings
# in this folder, so it has to stay writable.
set -eu

usage() {
    sed -n '2,11s/^# \{0,1\}//p' "$0" >&2
    exit 2
}

[ $# -eq 1 ] || usage

self=$(readlink -f -- "$0")
dir=$(dirname -- "$self")
[ -x "$dir/lexor" ] || {
    echo "lexor-desktop.sh: no lexor program beside this script in $dir" >&2
    exit 1
}

# XDG base directories; an unset, empty or relative value means the default.
case ${XDG_DATA_HOME:-} in
/*) data_home=$XDG_DATA_HOME ;;
*) data_home=$HOME/.local/share ;;
esac
case ${XDG_CONFIG_HOME:-} in
/*) config_home=$XDG_CONFIG_HOME ;;
*) config_home=$HOME/.config ;;
esac
# Not lexor.desktop: that is the installed package's, which this folder's
# entries must neither hide nor replace.
menu_entry=$data_home/applications/lexor-portable.desktop
autostart_entry=$config_home/autostart/lexor-portable.desktop

case $dir in
*"
"*)
    echo "lexor-desktop.sh: a folder name with a line break cannot go into a desktop entry" >&2
    exit 1
    ;;
esac

# A desktop entry's string values escape the backslash.
escape_string() {
    printf '%s' "$1" | sed 's/\\/\\\\/g'
}

# Exec: the program as one quoted argument, with ", `, $ and \ escaped inside
# the quotes and % doubled, then escaped like any string value.
exec_value() {
    quoted=$(printf '%s' "$1" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
    escape_string "\"$quoted\""
}

# entry_program FILE: the program the entry's Exec starts, read back as
# exec_value writes it.
entry_program() {
    sed -n 's/^Exec[[:space:]]*=[[:space:]]*//p' "$1" | head -n 1 |
        sed -e 's/\\\\/\\/g' -e 's/^"\(.*\)".*$/\1/' -e 's/\\\(.\)/\1/g' -e 's/%%/%/g'
}

# foreign FILE: whether the entry starts another Lexor that is still there
# (one that is gone, as after a move of this folder, may be replaced).
foreign() {
    [ -e "$1" ] || return 1
    program=$(entry_program "$1")
    [ "$program" != "$dir/lexor" ] && [ -e "$program" ]
}

# write_entry FILE: writes the entry beside FILE, then puts it in place, so a
# desktop never reads half an entry. printf, not echo: some shells' echo
# would eat the backslashes.
write_entry() {
    if foreign "$1"; then
        printf 'lexor-desktop.sh: %s starts another Lexor (%s); it stays as it is\n' "$1" "$program" >&2
        exit 1
    fi
    mkdir -p -- "$(dirname -- "$1")"
    tmp=$1.tmp.$$
    # Path: the sample dictionary main.lofw is looked up in the working folder.
    printf '%s\n' "[Desktop Entry]" "Type=Application" "Version=1.0" "Name=Lexor" \
        "Comment=Изучение иностранных слов" \
        "Exec=$(exec_value "$dir/lexor")" \
        "Path=$(escape_string "$dir")" \
        "Icon=$(escape_string "$dir/lexor.png")" \
        "Terminal=false" "StartupNotify=false" "Categories=Education;" >"$tmp"
    mv -f -- "$tmp" "$1"
    printf 'written: %s\n' "$1"
}

case $1 in
menu)
    write_entry "$menu_entry"
    ;;
autostart)
    write_entry "$autostart_entry"
    ;;
remove)
    for f in "$menu_entry" "$autostart_entry"; do
        if foreign "$f"; then
            printf 'left as it is: %s (it starts %s)\n' "$f" "$program"
        elif [ -e "$f" ]; then
            rm -f -- "$f"
            printf 'removed: %s\n' "$f"
        fi
    done
    ;;
*)
    usage
    ;;
esac
