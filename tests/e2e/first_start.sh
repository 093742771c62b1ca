#!/usr/bin/env bash
# A first start: no lexor.ini beside the program. With a bare tray host and
# no window manager, the program shows its tray icon and its missing-settings
# message, goes on once the message is dismissed with Return, and at the end
# creates lexor.ini with the position it stopped at.
#   first_start.sh LEXOR LEXOR_DICT ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_desktop_test trayer "$@"

e2e_copy first -
e2e_launch first
e2e_wait_window first '^Lexor 1\.7 beta$'
BOX=$WIN
echo "ok: a message box titled \"Lexor 1.7 beta\" came up ($BOX)"
e2e_wait_painted "$BOX"
e2e_geometry "$BOX"
e2e_shot message.png
e2e_crop message.png readme-message.png "$GX" "$GY" "$GW" "$GH"
e2e_wait_icon first
echo "ok: the tray icon is there while the message shows, so the user sees whose message it is"

xdotool key Return
e2e_wait_for 30 eval '! e2e_viewable '"$BOX" || fail "Return did not dismiss the message"
check "after the message the program goes on with its tray icon" e2e_tray_icon first >/dev/null
check "no further message follows (the dictionary loaded)" test -z "$(e2e_windows first '^Lexor 1\.7 beta')"
check "nothing is written at start" test ! -e "${DIR[first]}/lexor.ini"

kill -TERM "${PID[first]}"
e2e_wait_exit first 60
check "SIGTERM ends the program with exit code 0 (got $RC)" test "$RC" = 0
check "the end creates lexor.ini with WordCount 2, the first line (got '$(e2e_word_count first)')" \
    test "$(e2e_word_count first)" = 2
echo "PASS"
