#!/usr/bin/env bash
# Learning that adapts ([Extras] Adapt=1) as a learner meets it, under a
# window manager with a tray:
#   - a left click on the word ("знаю") takes it off the screen at once, and
#     the answer is in lexor-progress.sqlite beside lexor.ini;
#   - the program killed with SIGKILL right then keeps the answer, and the
#     dictionary file is untouched;
#   - started again, "Успехи" in the tray menu opens the progress window with
#     its charts (a picture of it for the README), and lexor-dict stats
#     counts the word as known;
#   - a copy without Adapt loads neither Qt SQL nor a learning module, and
#     the learner's copy loads the window's module only once "Успехи" is
#     opened (what it then costs is printed for the README).
#   adapt.sh LEXOR LEXOR_DICT ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_desktop_test icewm "$@"
e2e_require sqlite3

BIN=$(dirname "$LEXOR")
# The four words of the other tests, then forty more for the history below.
WORDS=$E2E_WORDS
for i in $(seq 40); do WORDS+="word$i"$'\t'"слово $i"$'\n'; done
e2e_copy learner $'[TextOut]\nInterval=1\nDelay=60\n[Extras]\nAdapt=1\n[Status]\nWordCount=2\n' "$WORDS"
e2e_copy plain $'[TextOut]\nInterval=1\nDelay=60\nPosition=1\n'
# The modules the program loads when learning adapts lie beside it.
cp "$BIN/lexor-progress.so" "$BIN/lexor-progress-window.so" "${DIR[learner]}/" || fail "the learning modules are not built"
cp "$BIN/lexor-progress.so" "$BIN/lexor-progress-window.so" "${DIR[plain]}/"
DICT_BEFORE=$(md5sum <"${DIR[learner]}/main.lofw")
STORE="${DIR[learner]}/lexor-progress.sqlite"
e2e_start learner plain
e2e_start_watch

# loaded NAME PATTERN: the copy has a library of that name mapped.
loaded() { grep -q "$2" "/proc/${PID[$1]}/maps"; }
check "without Adapt neither SQLite nor a learning module is loaded" \
    eval '! loaded plain libsqlite3 && ! loaded plain lexor-progress'
# The store is opened as the settings are applied, which a slow start (a
# busy machine, a sanitizer build) may not have reached yet.
e2e_wait_for 60 loaded learner libsqlite3 || fail "with Adapt the store's SQLite is not loaded within 60 s"
check "with Adapt the store's SQLite is loaded, the progress window's module not yet" \
    eval 'loaded learner libsqlite3 && ! loaded learner lexor-progress-window'

# ---- a click on the word
e2e_click_word learner 100

# ---- killed at once: the answer stays
kill -KILL "${PID[learner]}"
wait "${PID[learner]}" 2>/dev/null
PID[learner]=
ROWS=$(sqlite3 "$STORE" "SELECT w.line || '|' || a.knew FROM answers a JOIN words w ON w.id = a.word") ||
    fail "the store cannot be read after SIGKILL"
echo "answers after SIGKILL: $ROWS"
check "the answer \"знаю\" to the first word is stored" test "$ROWS" = "cat#кошка|1"
check "sqlite3 finds the store whole" test "$(sqlite3 "$STORE" 'PRAGMA integrity_check')" = ok
check "the dictionary file is untouched" test "$(md5sum <"${DIR[learner]}/main.lofw")" = "$DICT_BEFORE"
STATS=$("$LEXOR_DICT" stats --store "$STORE" "${DIR[learner]}/main.lofw") || fail "lexor-dict stats failed"
echo "$STATS"
check "lexor-dict stats counts the word as known" eval '[ "$(printf "%s\n" "$STATS" | tr "\n" " ")" = "new: 43 learning: 0 known: 1 due today: 0 " ]'

e2e_store_history "$STORE"

# ---- "Успехи": the item below "Мой словарь"
# The copy without Adapt has done its part; its word would sit in the picture.
kill -TERM "${PID[plain]}"
e2e_wait_exit plain 30
e2e_launch learner
e2e_wait_icon learner
e2e_menu_command learner Down Down
e2e_wait_window learner '^Lexor 1\.7 beta - Успехи$'
e2e_wait_painted "$WIN"
e2e_wait_for 10 eval '[ "$(import -window "$WIN" -format "%k" info: 2>/dev/null || echo 0)" -gt 100 ]' ||
    fail "the progress window shows no chart"
check "the window's module is loaded once \"Успехи\" is open, and no Qt Charts" \
    eval 'loaded learner lexor-progress-window && ! loaded learner libQt6Charts'
# What the open window costs, for the README: resident memory and the
# shared objects mapped.
RSS_KB=$(awk '/^VmRSS:/ { print $2 }' "/proc/${PID[learner]}/status")
LIBS=$(awk '$6 ~ /\.so/ { print $6 }' "/proc/${PID[learner]}/maps" | sort -u | wc -l)
echo "measured: \"Успехи\" open: VmRSS ${RSS_KB} kB, ${LIBS} shared objects mapped"
FRAME=$(e2e_frame "$WIN")
e2e_geometry "$FRAME"
e2e_shot progress-screen.png
e2e_crop progress-screen.png readme-progress.png "$GX" "$GY" "$GW" "$GH"
echo "ok: \"Успехи\" opened ${GW}x${GH}; picture in $ART/readme-progress.png"
e2e_close_window "$WIN"
check "the program runs on after the window closed" e2e_alive "${PID[learner]}"
echo "PASS"
