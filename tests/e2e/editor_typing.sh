#!/usr/bin/env bash
# Typing into the dictionary editor under a window manager, where keyboard
# focus goes as on a real desktop, and what reaches the saved file:
#   - keys inside a cell (Home, Left, Backspace) act where the cursor is;
#   - Enter moves from the word to its translation and on to the next row;
#   - Ctrl+S on a new dictionary asks for a file name and writes it;
#   - Alt+F4 with unsaved rows asks "Сохранить изменения в словаре?",
#     Escape keeps the editor open, Return saves and the editor closes;
#   - after the question typing goes on at the cell's caret, and Ctrl+Y
#     inside the cell redoes what its Ctrl+Z undid;
#   - SIGTERM with unsaved rows keeps them in a file of their own.
#   editor_typing.sh LEXOR LEXOR_DICT ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_desktop_test icewm "$@"

# No word comes during the test.
e2e_copy typing $'[TextOut]\nInterval=60\nDelay=5\n'
e2e_start typing

e2e_menu_command typing Down
e2e_wait_window typing '^Мои словари$'
EDITOR=$WIN
e2e_wait_opaque "$EDITOR"
e2e_wait_active "$EDITOR"

SAVED="$WORK/typed.lofw"
keys() { xdotool key --delay 60 "$@"; }
text() { xdotool type --delay 60 "$1"; }

text abcdef
keys Home
text XYZ
keys Return
text kat
keys Left Left BackSpace
text c
keys End Return
text dog
keys Return
text pyos
keys Return
e2e_shot editor-typed.png
keys ctrl+s
e2e_wait_window typing '^Сохранить|^Save' 30
DIALOG=$WIN
e2e_wait_active "$DIALOG"
text "$SAVED"
keys Return
e2e_wait_for 30 test -s "$SAVED" || fail "Ctrl+S wrote no file"
e2e_wait_for 30 eval '! e2e_viewable '"$DIALOG" || fail "the save dialog stayed open"
EXPORTED=$("$LEXOR_DICT" export "$SAVED") || fail "lexor-dict cannot read the saved file"
echo "saved: $(printf '%s' "$EXPORTED" | tr '\t\n' '/ ')"
check "the typed cells reached the file as typed" \
    test "$EXPORTED" = $'XYZabcdef\tcat\ndog\tpyos\n\t'

# One more word, then Alt+F4: the question comes, Escape keeps the editor.
e2e_wait_active "$EDITOR"
text fox
keys alt+F4
e2e_wait_window typing '^Lexor 1\.7 beta$' 30
QUESTION=$WIN
e2e_shot editor-question.png
keys Escape
e2e_wait_for 30 eval '! e2e_viewable '"$QUESTION" || fail "Escape did not close the question"
# The second Alt+F4 below asks again only if the editor stayed open.
check "Cancel keeps the editor open" e2e_viewable "$EDITOR"
check "nothing was written on Cancel" test "$("$LEXOR_DICT" export "$SAVED")" = "$EXPORTED"

# Back from the question the cell's text is not selected: typing goes on
# after "fox". Ctrl+Z, Ctrl+Y stay inside the cell.
e2e_wait_active "$EDITOR"
text es
keys ctrl+z ctrl+y

e2e_wait_active "$EDITOR"
keys alt+F4
e2e_wait_window typing '^Lexor 1\.7 beta$' 30
keys Return
e2e_wait_for 30 eval '! e2e_viewable '"$EDITOR" || fail "the editor did not close after saving"
check "Save in the question wrote the last word to the current file" \
    test "$("$LEXOR_DICT" export "$SAVED")" = $'XYZabcdef\tcat\ndog\tpyos\nfoxes\t'

# Unsaved rows when the program is ended from outside (a signal, as at the
# end of a session): nobody is asked, and the rows go to a file of their own
# in the settings folder.
BEFORE=$("$LEXOR_DICT" export "$SAVED")
e2e_menu_command typing Down
e2e_wait_window typing '^Мои словари$'
e2e_wait_opaque "$WIN"
e2e_wait_active "$WIN"
text wolf
keys Tab
kill -TERM "${PID[typing]}"
e2e_wait_exit typing 60
check "SIGTERM with unsaved rows ends the program with exit code 0 (got $RC)" test "$RC" = 0
KEPT=$(find "${DIR[typing]}" -maxdepth 1 -name '*unsaved-*.lofw' -print -quit)
check "the unsaved rows were kept in the settings folder" test -n "$KEPT"
check "with the word typed last ($("$LEXOR_DICT" export "$KEPT" | tr '\t\n' '/ '))" \
    eval '"$LEXOR_DICT" export "$KEPT" | grep -q "^wolf"'
check "and the end said where" grep -qF "$KEPT" "$WORK/typing.err"
check "the saved file stayed as it was" test "$("$LEXOR_DICT" export "$SAVED")" = "$BEFORE"
echo "PASS"
