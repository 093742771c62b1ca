#!/usr/bin/env bash
# The word cycle as a user sees it, under a window manager with a taskbar.
# Two copies run from two folders at once: "right" with the default place
# (top right) in white on red, "left" with Position=1 (top left) in yellow on
# blue. Each must show its next word after one interval, framed by the
# window, for Delay seconds, without a taskbar entry, and store the next
# WordCount once it is hidden; then "right" ends by the menu's "Выход" and
# "left" by SIGTERM, each storing the next WordCount.
#   word_window.sh LEXOR LEXOR_DICT ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_desktop_test icewm "$@"

e2e_copy right $'[TextOut]\nInterval=1\nDelay=8\nBgColor=$000000FF\n[Status]\nWordCount=2\n'
e2e_copy left $'[TextOut]\nInterval=1\nDelay=8\nPosition=1\nColor=clYellow\nBgColor=$00FF0000\n[Status]\nWordCount=3\n'
declare -A BG=([right]='#FF0000' [left]='#0000FF') INK=([right]='#FFFFFF' [left]='#FFFF00')
declare -A TEXT=([right]=' cat - кошка ' [left]=' dog - собака ')
COPIES=(right left)

e2e_start "${COPIES[@]}"
e2e_shot tray.png
for c in "${COPIES[@]}"; do
    check "'$c' has a tray icon and no taskbar entry" test -z "$(e2e_taskbar_entries "$c")"
done
echo "waiting a minute for the first words"

# word_painted NAME WINDOW IMAGE: true once the screenshot shows the window
# placed and painted: its corners in the background colour and some text in
# its own. Sets GEOM.
word_painted() {
    local c=$1 img=$3
    e2e_geometry "$2" || return 1
    GEOM[$c]="$GX $GY $GW $GH"
    [ "$(e2e_pixel "$img" "$GX" "$GY")" = "${BG[$c]}" ] &&
        [ "$(e2e_pixel "$img" $((GX + GW - 1)) $((GY + GH - 1)))" = "${BG[$c]}" ] &&
        fgt "$(e2e_share "$img" "${GW}x${GH}+${GX}+${GY}" "${INK[$c]}")" 0.003
}

# Look at each word while it is shown, until it is seen painted; one
# screenshot serves every word waiting to be looked at, since both copies
# show theirs at about the same time. The watcher keeps the times.
e2e_start_watch
declare -A SEEN=() WORD=() LOOKED=() GONE=() GEOM=() TASKBAR=()
deadline=$((LAUNCHED[right] + 100000))
while :; do
    waiting=()
    for c in "${COPIES[@]}"; do
        if [ -z "${SEEN[$c]:-}" ] && read -r t w < <(e2e_word_event "$c" on); then
            SEEN[$c]=$t
            WORD[$c]=$w
        fi
        [ -n "${SEEN[$c]:-}" ] && [ -z "${LOOKED[$c]:-}" ] && waiting+=("$c")
    done
    if ((${#waiting[@]} > 0)); then
        e2e_shot screen.png
        for c in "${waiting[@]}"; do
            if word_painted "$c" "${WORD[$c]}" "$ART/screen.png"; then
                cp "$ART/screen.png" "$ART/word-$c.png"
                TASKBAR[$c]=$(e2e_taskbar_entries "$c")
                LOOKED[$c]=1
            elif ! e2e_viewable "${WORD[$c]}"; then
                fail "the word of '$c' was gone before it was seen painted"
            fi
        done
        continue
    fi
    for c in "${COPIES[@]}"; do
        [ -n "${SEEN[$c]:-}" ] && read -r t w < <(e2e_word_event "$c" off) && GONE[$c]=$t
    done
    [ -n "${GONE[right]:-}" ] && [ -n "${GONE[left]:-}" ] && break
    (($(now_ms) > deadline)) && fail "no word came and went within 100 s: $(cat "$WORK/words.log")"
    sleep 0.2
done
rm -f "$ART/screen.png"

for c in "${COPIES[@]}"; do
    after=$((SEEN[$c] - LAUNCHED[$c]))
    shown=$((GONE[$c] - SEEN[$c]))
    read -r X Y W H <<<"${GEOM[$c]}"
    echo "'$c': word after $after ms (tray icon at $((ICON_SEEN[$c] - LAUNCHED[$c])) ms), shown $shown ms, at ${W}x${H}+${X}+${Y}"
    # The interval runs from start-up, which lies between the launch and the
    # moment the tray icon was seen; the rest is polling slack.
    check "'$c': the first word comes one interval after start" \
        eval "((after >= 59000 && SEEN[$c] - ICON_SEEN[$c] <= 65000))"
    check "'$c': the word stays for Delay (8 s)" eval "((shown >= 7000 && shown <= 11000))"
    case $c in
    right) check "'right': word window at the top-right corner" eval "((X + W == E2E_SCREEN_W && Y == 0))" ;;
    left) check "'left': word window at the top-left corner" eval "((X == 0 && Y == 0))" ;;
    esac
    check "'$c': word window is one line, narrower than the screen" eval "((W > 0 && W < E2E_SCREEN_W && H > 0 && H < 100))"
    check "'$c': no taskbar entry while the word is shown" test -z "${TASKBAR[$c]}"

    img="$ART/word-$c.png"
    region="${W}x${H}+${X}+${Y}"
    for corner in "$X $Y" "$((X + W - 1)) $Y" "$X $((Y + H - 1))" "$((X + W - 1)) $((Y + H - 1))"; do
        # shellcheck disable=SC2086
        check "'$c': window corner ($corner) in the background colour ${BG[$c]}" \
            test "$(e2e_pixel "$img" $corner)" = "${BG[$c]}"
    done
    # The coloured area ends where the window ends.
    if [ "$c" = right ]; then side_x=$((X - 1)); else side_x=$((X + W)); fi
    check "'$c': the colour stops at the window's side" test "$(e2e_pixel "$img" "$side_x" $((Y + H / 2)))" != "${BG[$c]}"
    check "'$c': the colour stops at the window's bottom" test "$(e2e_pixel "$img" $((X + W / 2)) $((Y + H)))" != "${BG[$c]}"
    bg_share=$(e2e_share "$img" "$region" "${BG[$c]}")
    ink_share=$(e2e_share "$img" "$region" "${INK[$c]}")
    echo "'$c': background ${bg_share}, text colour ${ink_share} of the window"
    check "'$c': the window is mostly background colour" fgt "$bg_share" 0.5
    check "'$c': the text is drawn in its colour ${INK[$c]}" fgt "$ink_share" 0.003
    # The window is the label: the text with its leading and trailing space
    # fills it, so no side has more than about two characters of margin.
    box=$(e2e_ink_box "$img" "$region" "${BG[$c]}")
    IFS='x+' read -r IW IH IX _ <<<"$box"
    cw=$((W / ${#TEXT[$c]}))
    echo "'$c': text box $box in ${W}x${H}, about $cw px a character"
    check "'$c': window sized to the text (margins $IX/$((W - IX - IW)) px)" \
        eval "((IW > 0 && IX > 0 && IX <= 2 * cw && W - IX - IW > 0 && W - IX - IW <= 2 * cw && IH * 2 >= H))"
done

# Pictures for the README: the word in its corner.
read -r X Y W H <<<"${GEOM[right]}"
e2e_crop word-right.png readme-word.png $((X - 120)) 0 $((W + 120)) $((H + 40))

# The position is stored as soon as a word is hidden, before any exit.
check "'right' stored the next WordCount 3 once its word was hidden (got $(e2e_word_count right))" \
    test "$(e2e_word_count right)" = 3
e2e_menu_command right Up
e2e_wait_exit right 60
check "\"Выход\" ends the program with exit code 0 (got $RC)" test "$RC" = 0
check "\"Выход\" stores the next WordCount 3 (got $(e2e_word_count right))" test "$(e2e_word_count right)" = 3

kill -TERM "${PID[left]}"
e2e_wait_exit left 60
check "SIGTERM ends the program with exit code 0 (got $RC)" test "$RC" = 0
check "SIGTERM stores the next WordCount 4 (got $(e2e_word_count left))" test "$(e2e_word_count left)" = 4
echo "PASS"
