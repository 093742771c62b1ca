#!/usr/bin/env bash
# The tray menu and the three windows it opens, under a window manager.
# Four copies run from four folders at once, so that one minute of waiting
# covers them all:
#   "editor", "options", "about": each opens its window from the menu and
#       keeps it open past the moment its next word was due; no word may
#       appear while the window is open (on a busy machine a word may have
#       come before the window opened: it starts the count anew);
#   "resume": opens the options first and closes them at once; its first
#       word must come one full interval after the close, not one after the
#       start.
# "editor" also has its menu checked: seven visible entries, that is five
# items with a separator after the second and the fourth. No copy maps a
# network library or an image plugin at start; "about" has the update
# check's HTTP module beside it and loads it with its window.
#   tray_windows.sh LEXOR LEXOR_DICT ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_desktop_test icewm "$@"

INI=$'[TextOut]\nInterval=1\nDelay=5\n'
COPIES=(editor options about resume)
for c in "${COPIES[@]}"; do e2e_copy "$c" "$INI"; done
cp "$(dirname "$LEXOR")/lexor-http.so" "${DIR[about]}/" || fail "the HTTP module is not built"
e2e_start "${COPIES[@]}"
e2e_start_watch
# mapped NAME PATTERN: the copy has a file of that name mapped.
mapped() { grep -Eq "$2" "/proc/${PID[$1]}/maps"; }
for c in "${COPIES[@]}"; do
    check "'$c' maps neither a network library nor an image plugin at start" \
        eval '! mapped '"$c"' "libQt6Network|lexor-http|/imageformats/"'
done

declare -A WIN_OF=() OPENED=()
# e2e_open NAME KEYS TITLE_REGEX SHOT [readme]: picks the item, waits for
# its window, takes a screenshot (and a picture of the window for the README).
e2e_open() {
    local c=$1 keys=$2 title=$3 shot=$4 readme=${5:-}
    # shellcheck disable=SC2086
    e2e_menu_command "$c" $keys
    e2e_wait_window "$c" "$title"
    WIN_OF[$c]=$WIN
    OPENED[$c]=$(now_ms)
    echo "ok: '$c' opened the window \"$(xdotool getwindowname "$WIN")\" ($WIN)"
    # Fully faded in and painted before the picture.
    e2e_wait_opaque "$WIN"
    e2e_wait_painted "$WIN"
    local frame
    frame=$(e2e_frame "$WIN")
    e2e_geometry "$frame"
    e2e_shot "$shot.png"
    [ -z "$readme" ] || e2e_crop "$shot.png" "readme-$shot.png" "$GX" "$GY" "$GW" "$GH"
    check "'$c': the window has a taskbar button of its own" \
        eval "xprop -root _NET_CLIENT_LIST | grep -qi '$(printf '0x%x' "$WIN")' && \
              ! xprop -id $WIN _NET_WM_STATE | grep -q SKIP_TASKBAR"
}

# ---- a window opened and closed: the cycle starts a full interval anew
e2e_open resume "Down Down" '^Lexor 1\.7 beta - Настройки$' resume-options
e2e_close_window "${WIN_OF[resume]}"
RESUMED=$(now_ms)
RESUME_SENT=$CLOSE_SENT
echo "ok: 'resume' closed its window with Alt+F4, $(((RESUMED - LAUNCHED[resume]) / 1000)) s after its start"

# ---- the menu
e2e_open_menu editor
e2e_geometry "$MENU"
read -r MX MY MW MH <<<"$GX $GY $GW $GH"
eval "$(xdotool getwindowgeometry --shell --prefix ICON_ "${ICON[editor]}")"
echo "menu ${MW}x${MH}+${MX}+${MY}, tray icon at ${ICON_X},${ICON_Y}"
check "the menu opens at the tray icon" \
    eval "((MX <= ICON_X + ICON_WIDTH && MX + MW >= ICON_X && MY + MH <= ICON_Y + ICON_HEIGHT + 5 && MY + MH >= ICON_Y - 5))"
e2e_shot menu.png
import -window "$MENU" "$ART/menu-0.png"
right=$((MX + MW > ICON_X + ICON_WIDTH ? MX + MW : ICON_X + ICON_WIDTH))
e2e_crop menu.png readme-menu.png $((MX - 16)) $((MY - 16)) $((right - MX + 32)) $((E2E_SCREEN_H - MY + 16))

# Walk the menu with the keyboard: each Down moves the highlight to the next
# item, past separators, and after the last item back to the first. The
# highlighted band is where a column at the menu's right edge changes colour.
band() {
    import -window "$MENU" "$ART/menu-$1.png"
    paste <(e2e_column "$ART/menu-0.png" $((MW - 4)) "$MH") <(e2e_column "$ART/menu-$1.png" $((MW - 4)) "$MH") |
        awk '$1 != $2 {if (first == "") first = NR - 1; last = NR - 1} END {print first, last}'
}
BANDS=()
for i in 1 2 3 4 5 6; do
    e2e_menu_key Down
    BANDS+=("$(band "$i")")
done
echo "highlighted rows, Down 1 to 6: ${BANDS[*]/ /-}"
read -r a1 b1 <<<"${BANDS[0]}"
h=$((b1 - a1 + 1))
starts=()
for i in 0 1 2 3 4; do
    read -r a b <<<"${BANDS[i]}"
    check "menu item $((i + 1)) is highlighted as a band as high as the first ($a-$b)" \
        eval "[ -n '$a' ] && ((b - a + 1 == h))"
    starts+=("$a")
done
check "the sixth Down comes back to the first item: five items" test "${BANDS[5]}" = "${BANDS[0]}"
check "items 1-2 and 3-4 adjoin, a separator lies between 2-3 and between 4-5 (${starts[*]})" \
    eval "((starts[1] - starts[0] == h && starts[3] - starts[2] == h && \
            starts[2] - starts[1] > h && starts[4] - starts[3] > h))"
check "the menu ends below the fifth item (height $MH)" eval "((MH >= starts[4] + h && MH <= starts[4] + h + 12))"
xdotool key Escape
e2e_wait_for 30 eval '! e2e_viewable '"$MENU" || fail "Escape did not close the menu"

# ---- three windows held open past the interval
e2e_open editor "Down" '^Мои словари$' editor readme
e2e_open options "Down Down" '^Lexor 1\.7 beta - Настройки$' options readme
e2e_open about "Up Up" '^О программе\.\.\.$' about readme
check "the About window's update check has loaded the HTTP module and Qt Network" \
    eval 'mapped about /lexor-http\.so && mapped about libQt6Network'
# words_since NAME TIME_MS: the copy's words that came after that moment.
words_since() { awk -v c="$1" -v t="$2" '$2 == c && $4 == "on" && $1 > t' "$WORK/words.log"; }
# Hold the three windows open past the moment their next word was due: one
# interval (and some slack) after the last word shown before the window
# opened, or else after start-up.
hold_until=0
for c in editor options about; do
    due=$((ICON_SEEN[$c] + 70000))
    last=$(awk -v c="$c" -v t="${OPENED[$c]}" '$2 == c && $4 == "on" && $1 <= t {w = $1} END {print w}' "$WORK/words.log")
    if [ -n "$last" ]; then
        echo "'$c' showed a word before its window opened (the machine is slow): it counts from there"
        due=$((last + 70000))
    fi
    ((due > hold_until)) && hold_until=$due
done
echo "keeping the windows open for $(((hold_until - $(now_ms)) / 1000)) s"
while (($(now_ms) < hold_until)); do
    for c in editor options about; do
        e2e_viewable "${WIN_OF[$c]}" || fail "the window of '$c' closed by itself"
    done
    if [ ! -e "$ART/word-after-window.png" ] && read -r _ w < <(e2e_word_event resume on); then
        e2e_wait_for 5 e2e_painted "$w"
        e2e_shot word-after-window.png
    fi
    sleep 1
done
for c in editor options about; do
    check "'$c' showed no word while a window from its menu was open" test -z "$(words_since "$c" "${OPENED[$c]}")"
done
e2e_shot windows-open.png

for c in about options editor; do
    e2e_close_window "${WIN_OF[$c]}"
    echo "ok: '$c' closed its window with Alt+F4"
done

# The cycle went on: "resume" showed its word one interval after its window
# closed.
e2e_wait_for 60 eval '[ -n "$(e2e_word_event resume on)" ]' || fail "'resume' showed no word after its window closed"
read -r t _ < <(e2e_word_event resume on)
[ -e "$ART/word-after-window.png" ] || e2e_shot word-after-window.png
after=$((t - RESUMED))
echo "'resume': word $after ms after its window was seen gone, $((t - RESUME_SENT)) ms after the close request"
# The interval restarts between the close request and the window's going.
check "'resume': the first word comes one full interval after the window closed" \
    eval "((t - RESUME_SENT >= 59000 && after <= 65000))"
for c in editor options about; do
    check "'$c' still shows no word right after its window closed" test -z "$(words_since "$c" "${OPENED[$c]}")"
done
echo "PASS"
