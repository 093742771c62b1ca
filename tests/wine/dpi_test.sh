#!/usr/bin/env bash
# Lexor for Windows on screens at 100 %, 150 % and 200 %, under Wine on a
# private X server with a tray: Wine takes the scale from the LogPixels
# value (96, 144, 192 dots per inch), as Windows does from the display
# settings. At each scale the options window, the dictionary editor and the
# word window grow with it (within a sixth of the scale; text does not grow
# exactly as the pixels do) and the word stays in the top right corner.
# Pictures of each window at each scale go into the artifact folder.
#   dpi_test.sh STAGE_DIR_OR_ZIP ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

if [ $# -ne 2 ]; then
    echo "usage: $0 STAGE_DIR_OR_ZIP ARTIFACT_DIR" >&2
    exit 2
fi
STAGE=$1
e2e_require "${E2E_DESKTOP_TOOLS[@]}" trayer timeout
WINE_TOOLS=(wine wineboot wineserver)
case $STAGE in *.zip) WINE_TOOLS+=(unzip) ;; esac
E2E_DEPS=windows e2e_require "${WINE_TOOLS[@]}"
[ -e "$STAGE" ] || { echo "FAIL: no portable folder or zip at $STAGE" >&2; exit 1; }
STAGE=$(realpath "$STAGE")
e2e_init "$2"
# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/lib.sh"
STARTED=$(now_ms)

wine_portable "$STAGE"
wine_desktop

# SIZE[window,DPI] is "W H" of each window, WORD_AT[DPI] where the word stood.
declare -A SIZE WORD_AT

# menu_window DPI NAME TITLE KEY...: opens the window that the tray menu's
# item (picked with KEYs) opens, keeps its size and picture, closes it.
menu_window() {
    local dpi=$1 name=$2 title=$3
    shift 3
    e2e_menu_command lexor "$@"
    e2e_wait_window lexor "$title" 60
    e2e_wait_painted "$WIN"
    e2e_geometry "$WIN"
    SIZE[$name,$dpi]="$GW $GH"
    e2e_shot "screen-$dpi.png"
    e2e_crop "screen-$dpi.png" "$name-$dpi.png" "$GX" "$GY" "$GW" "$GH"
    wine_close "$WIN"
}

# measure DPI: one run of the program at that scale.
measure() {
    local dpi=$1 w
    wineserver -k 2>/dev/null
    timeout 60 wineserver -w 2>/dev/null
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 ||
        fail "LogPixels could not be set to $dpi"
    timeout 60 wineserver -w 2>/dev/null
    printf '%s\r\n' '[General]' 'Dic=main.lofw' '[TextOut]' Interval=1 Delay=60 '[Status]' WordCount=2 \
        >"$APP/lexor.ini"
    e2e_launch_in lexor "$APP" wine lexor.exe
    e2e_wait_icon lexor 300

    menu_window "$dpi" options '^Lexor 1\.7 beta - Настройки$' Down Down
    menu_window "$dpi" editor '^Мои словари$' Down

    # The watch follows this run's process (a word already up counts).
    e2e_start_watch
    e2e_wait_for 180 eval '[ -n "$(e2e_word_event lexor on)" ]' || fail "no word within 3 minutes at $dpi dpi"
    read -r _ w < <(e2e_word_event lexor on)
    e2e_wait_painted "$w"
    e2e_geometry "$w" || fail "the word went at once at $dpi dpi"
    SIZE[word,$dpi]="$GW $GH"
    WORD_AT[$dpi]="$GX $GY $GW"
    e2e_shot "screen-$dpi.png"
    e2e_crop "screen-$dpi.png" "word-$dpi.png" "$GX" "$GY" "$GW" "$GH"
    kill -TERM "${E2E_HELPERS[-1]}" 2>/dev/null

    e2e_menu_command lexor Up
    e2e_wait_exit lexor 120
    check "at $dpi dpi the program ends with exit code 0 (got $RC)" test "$RC" = 0
    echo "ok: at $dpi dpi options ${SIZE[options,$dpi]}, editor ${SIZE[editor,$dpi]}, word ${SIZE[word,$dpi]}"
}

for dpi in 96 144 192; do measure "$dpi"; done

# grown WINDOW DPI: the window's width and height at DPI against 96 dpi are
# the scale, give or take a sixth.
grown() {
    local w0 h0 w h
    read -r w0 h0 <<<"${SIZE[$1,96]}"
    read -r w h <<<"${SIZE[$1,$2]}"
    awk -v a="$w" -v b="$w0" -v c="$h" -v d="$h0" -v s="$2" \
        'BEGIN { s /= 96; exit !(a / b > s * 5 / 6 && a / b < s * 7 / 6 && c / d > s * 5 / 6 && c / d < s * 7 / 6) }'
}
for dpi in 144 192; do
    for window in options editor word; do
        check "the $window grows with the scale at $dpi dpi (${SIZE[$window,96]} at 96, ${SIZE[$window,$dpi]})" \
            grown "$window" "$dpi"
    done
    read -r X Y W <<<"${WORD_AT[$dpi]}"
    check "the word stands in the top right corner at $dpi dpi ($X,$Y, ${W} wide)" \
        eval "((X + W == E2E_SCREEN_W && Y == 0))"
done
echo "PASS in $((($(now_ms) - STARTED) / 1000)) s"
