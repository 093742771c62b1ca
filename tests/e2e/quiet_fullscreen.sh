#!/usr/bin/env bash
# Quiet when busy ([Extras] QuietWhenBusy=1) under a window manager: while a
# fullscreen window is active no word comes and the position stays; once it
# is closed, the word that was due comes at the next look, a minute after
# the last. The mouse is kept moving, so the user is never idle.
#   quiet_fullscreen.sh LEXOR LEXOR_DICT ARTIFACT_DIR FULLSCREEN_WINDOW
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
LEXOR=$1
LEXOR_DICT=$2
FULLSCREEN=$4
e2e_require Xvfb icewm xdotool xwininfo xprop xdpyinfo import convert display
e2e_init "$3"
e2e_start_x
e2e_start_icewm

e2e_copy quiet $'[TextOut]\nInterval=1\nDelay=4\n[Status]\nWordCount=2\n[Extras]\nQuietWhenBusy=1\n'
e2e_launch quiet
e2e_wait_icon quiet
e2e_start_watch
# The screen-saver extension's library is loaded at the first look, not at
# start.
saver_loaded() { grep -q 'libxcb-screensaver' "/proc/${PID[quiet]}/maps"; }
check "the screen-saver library is not loaded at start" eval '! saver_loaded'

# A user at the keyboard: input every few seconds, so that the idle time
# never reaches the interval.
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

# The first word is due one interval after start; well past it, none came.
echo "waiting 100 s: the word due after a minute must stay away"
quiet_until=$((LAUNCHED[quiet] + 100000))
e2e_wait_for 100 eval '[ -n "$(e2e_word_event quiet on)" ] || (($(now_ms) > quiet_until))'
check "no word while the fullscreen window is active: $(cat "$WORK/words.log")" test -z "$(e2e_word_event quiet on)"
check "the position stays (WordCount $(e2e_word_count quiet))" test "$(e2e_word_count quiet)" = 2
check "the fullscreen window is still the active one" test "$(xdotool getactivewindow 2>/dev/null)" = "$FS"
if compgen -G '/usr/lib/*/libxcb-screensaver.so.0' >/dev/null || [ -e /usr/lib/libxcb-screensaver.so.0 ]; then
    check "the screen-saver library was loaded for the look" saver_loaded
elif [ "${CI:-}" = true ]; then
    fail "libxcb-screensaver0 is not installed (scripts/install-deps.sh build installs it)"
fi

kill -TERM "$FS_PID"
e2e_wait_for 30 eval '! e2e_viewable "$FS"' || fail "the fullscreen window did not close"
CLOSED=$(now_ms)
echo "fullscreen window closed; the next look is at most a minute away"

e2e_wait_for 90 eval '[ -n "$(e2e_word_event quiet on)" ]' || fail "no word within 90 s of closing the fullscreen window"
read -r t w < <(e2e_word_event quiet on)
echo "word after $((t - CLOSED)) ms, $((t - LAUNCHED[quiet])) ms after start"
check "the word comes within a minute of the window closing" eval "((t - CLOSED <= 65000))"
check "it comes at a retry, a whole number of minutes after start" \
    eval "(((t - LAUNCHED[quiet]) % 60000 < 8000 || (t - LAUNCHED[quiet]) % 60000 > 55000))"
e2e_shot word.png
e2e_wait_for 30 eval '[ -n "$(e2e_word_event quiet off)" ]' || fail "the word did not go"
e2e_wait_for 10 eval '[ "$(e2e_word_count quiet)" = 3 ]'
check "the word shown was the one that was due (WordCount $(e2e_word_count quiet))" test "$(e2e_word_count quiet)" = 3

kill -TERM "${PID[quiet]}"
e2e_wait_exit quiet 60
check "SIGTERM ends the program with exit code 0 (got $RC)" test "$RC" = 0
echo "PASS"
