#!/usr/bin/env bash
# Quiet when busy or away ([Extras] QuietWhenBusy=1) on a real X server
# under a window manager, with a word due every minute:
#   1. nobody has touched keyboard or mouse since the X server started, so
#      the first word (due after a minute) stays away: the user is away;
#   2. then a user moves the mouse every few seconds, but a fullscreen
#      window is active: the look a minute later keeps the word away too,
#      and the position stays;
#   3. once the fullscreen window is closed, the word that was due comes at
#      the next look, a whole number of minutes after the first.
#   quiet_fullscreen.sh LEXOR LEXOR_DICT ARTIFACT_DIR FULLSCREEN_WINDOW
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
FULLSCREEN=$4
e2e_desktop_test icewm "$@"

e2e_copy quiet $'[TextOut]\nInterval=1\nDelay=4\n[Status]\nWordCount=2\n[Extras]\nQuietWhenBusy=1\n'
e2e_start quiet
e2e_start_watch
# The screen-saver extension's library is loaded at the first look, not at
# start.
saver_loaded() { grep -q 'libxcb-screensaver' "/proc/${PID[quiet]}/maps"; }
check "the screen-saver library is not loaded at start" eval '! saver_loaded'

# no_word_until T_MS: waits until then, or until a word comes.
no_word_until() {
    local until=$1
    e2e_wait_for $(((until - $(now_ms)) / 1000 + 5)) eval '[ -n "$(e2e_word_event quiet on)" ] || (($(now_ms) > until))'
    [ -z "$(e2e_word_event quiet on)" ]
}

# 1. Away: no input at all since the X server started. The look itself is
# seen from outside: it loads the screen-saver library. Later looks come a
# whole number of minutes after it, however long the start took.
echo "waiting for the first look, a minute after start, with nobody at the keyboard"
if compgen -G '/usr/lib/*/libxcb-screensaver.so.0' >/dev/null || [ -e /usr/lib/libxcb-screensaver.so.0 ]; then
    e2e_wait_for 150 saver_loaded || fail "no look within 150 s of start: the screen-saver library was never loaded"
    LOOK=$(now_ms)
    echo "first look $((LOOK - LAUNCHED[quiet])) ms after start"
    check "no word while the user is away: $(cat "$WORK/words.log")" no_word_until $((LOOK + 10000))
elif [ "${CI:-}" = true ]; then
    fail "libxcb-screensaver0 is not installed (scripts/install-deps.sh build installs it)"
else
    LOOK=$((LAUNCHED[quiet] + 60000))
    check "no word while the user is away: $(cat "$WORK/words.log")" no_word_until $((LOOK + 15000))
fi
check "the position stays (WordCount $(e2e_word_count quiet))" test "$(e2e_word_count quiet)" = 2

# 2. A user at the keyboard (input every few seconds, so that the idle time
# stays far below the interval) watching a fullscreen window.
(while :; do
    xdotool mousemove_relative -- 1 0 mousemove_relative -- -1 0 2>/dev/null
    sleep 3
done) &
E2E_HELPERS+=($!)

"$FULLSCREEN" >"$WORK/fullscreen.log" 2>&1 &
FS_PID=$!
E2E_HELPERS+=($FS_PID)
e2e_wait_for 30 eval '[ -n "$(xdotool search --onlyvisible --name "^Fullscreen$" 2>/dev/null)" ]' ||
    fail "the fullscreen window did not come up"
FS=$(xdotool search --onlyvisible --name '^Fullscreen$' | head -n 1)
e2e_wait_active "$FS"
e2e_wait_for 30 eval 'xprop -id "$FS" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN' ||
    fail "the window manager did not make the window fullscreen"
e2e_geometry "$FS"
check "the fullscreen window covers the screen (${GW}x${GH}+${GX}+${GY})" \
    eval "((GX == 0 && GY == 0 && GW == E2E_SCREEN_W && GH == E2E_SCREEN_H))"
e2e_shot fullscreen.png
if (($(now_ms) > LOOK + 50000)); then
    fail "the fullscreen window came up too late to be there at the second look"
fi

echo "waiting past the second look, a minute after the first"
check "no word while the fullscreen window is active: $(cat "$WORK/words.log")" \
    no_word_until $((LOOK + 75000))
check "the position stays (WordCount $(e2e_word_count quiet))" test "$(e2e_word_count quiet)" = 2
check "the fullscreen window is still the active one" test "$(xdotool getactivewindow 2>/dev/null)" = "$FS"

# 3. The fullscreen window goes; the user is still there.
kill -TERM "$FS_PID"
e2e_wait_for 30 eval '! e2e_viewable "$FS"' || fail "the fullscreen window did not close"
CLOSED=$(now_ms)
echo "fullscreen window closed; the next look is at most a minute away"

e2e_wait_for 90 eval '[ -n "$(e2e_word_event quiet on)" ]' || fail "no word within 90 s of closing the fullscreen window"
read -r t w < <(e2e_word_event quiet on)
echo "word after $((t - CLOSED)) ms, $((t - LOOK)) ms after the first look"
check "the word comes within a minute of the window closing" eval "((t - CLOSED <= 65000))"
check "it comes at a look, a whole number of minutes after the first" \
    eval "(((t - LOOK) % 60000 < 8000 || (t - LOOK) % 60000 > 55000))"
e2e_shot word.png
e2e_wait_for 30 eval '[ -n "$(e2e_word_event quiet off)" ]' || fail "the word did not go"
e2e_wait_for 10 eval '[ "$(e2e_word_count quiet)" = 3 ]'
check "the word shown was the one that was due (WordCount $(e2e_word_count quiet))" test "$(e2e_word_count quiet)" = 3

kill -TERM "${PID[quiet]}"
e2e_wait_exit quiet 60
check "SIGTERM ends the program with exit code 0 (got $RC)" test "$RC" = 0
echo "PASS"
