#!/usr/bin/env bash
# Learning that adapts ([Extras] Adapt=1) in Lexor for Windows, under Wine on
# a private X server with a tray, as a learner meets it:
#   - lexor-dict.exe makes the dictionary, named relative to lexor.ini;
#   - a left click on the word ("знаю") takes it off the screen at once, and
#     the answer is in lexor-progress.sqlite beside lexor.ini (read here
#     with Linux's sqlite3: the file is the same on both systems);
#   - the program killed right then keeps the answer, and the dictionary file
#     is untouched; lexor-dict.exe stats counts the word as known;
#   - started again, "Успехи" in the tray menu opens the progress window with
#     its charts (a picture of it for the README).
#   adapt_test.sh STAGE_DIR_OR_ZIP ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

if [ $# -ne 2 ]; then
    echo "usage: $0 STAGE_DIR_OR_ZIP ARTIFACT_DIR" >&2
    exit 2
fi
STAGE=$1
e2e_require "${E2E_DESKTOP_TOOLS[@]}" trayer timeout sqlite3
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
for f in lexor-progress.dll lexor-progress-window.dll sqlite3.dll; do
    check "the portable folder holds $f" test -f "$APP/$f"
done
wine_desktop

# dict_exe ARG...: lexor-dict.exe run in the program's folder; its output
# goes to $WORK/dict.out and .err, its exit code to RC.
dict_exe() {
    (cd "$APP" && exec timeout 120 wine lexor-dict.exe "$@") >"$WORK/dict.out" 2>"$WORK/dict.err"
    RC=$?
}

# The four words of the other tests, then forty more for the history below.
WORDS=$E2E_WORDS
for i in $(seq 40); do WORDS+="word$i"$'\t'"слово $i"$'\n'; done
printf '%s' "$WORDS" >"$APP/слова.tsv"
dict_exe import слова.tsv слова.lofw
check "lexor-dict.exe import makes the dictionary (exit $RC: $(head -c 300 "$WORK/dict.err"))" test "$RC" = 0
DICT="$APP/слова.lofw"
DICT_BEFORE=$(md5sum <"$DICT")
STORE="$APP/lexor-progress.sqlite"
printf '%s\r\n' '[General]' 'Dic=слова.lofw' '[TextOut]' Interval=1 Delay=60 '[Extras]' Adapt=1 \
    '[Status]' WordCount=2 >"$APP/lexor.ini"

e2e_launch_in lexor "$APP" wine lexor.exe
e2e_wait_icon lexor 300
check "no message at start (settings, dictionary and store opened)" test -z "$(e2e_windows lexor '^Lexor 1\.7 beta')"
e2e_wait_for 60 test -f "$STORE" || fail "with Adapt no store beside lexor.ini within 60 s"
e2e_start_watch

# ---- a click on the word

e2e_click_word lexor 180

# ---- killed at once: the answer stays

kill -KILL "${PID[lexor]}"
wait "${PID[lexor]}" 2>/dev/null
PID[lexor]=
# The rest of the prefix goes too (Wine's tray may keep a dead program's
# icon), so the next start meets a tray with only its own.
wineserver -k 2>/dev/null
timeout 60 wineserver -w 2>/dev/null
ROWS=$(sqlite3 "$STORE" "SELECT w.line || '|' || a.knew FROM answers a JOIN words w ON w.id = a.word") ||
    fail "the store cannot be read after the kill"
echo "answers after the kill: $ROWS"
check "the answer \"знаю\" to the first word is stored" test "$ROWS" = "cat#кошка|1"
check "sqlite3 finds the store whole" test "$(sqlite3 "$STORE" 'PRAGMA integrity_check')" = ok
check "the dictionary file is untouched" test "$(md5sum <"$DICT")" = "$DICT_BEFORE"
dict_exe stats слова.lofw
STATS=$(tr -d '\r' <"$WORK/dict.out")
echo "$STATS"
check "lexor-dict.exe stats counts the word as known (exit $RC: $(head -c 300 "$WORK/dict.err"))" \
    eval '[ "$RC" = 0 ] && [ "$(printf "%s\n" "$STATS" | tr "\n" " ")" = "new: 43 learning: 0 known: 1 due today: 0 " ]'

e2e_store_history "$STORE"

# ---- "Успехи": the item below "Мой словарь"

e2e_launch_in lexor "$APP" wine lexor.exe
e2e_wait_icon lexor 300
check "no message at the second start (the store kept after the kill)" \
    test -z "$(e2e_windows lexor '^Lexor 1\.7 beta$')"
e2e_menu_command lexor Down Down
e2e_wait_window lexor '^Lexor 1\.7 beta - Успехи$' 60
PROGRESS=$WIN
e2e_wait_painted "$PROGRESS"
e2e_wait_for 20 eval '[ "$(import -window "$PROGRESS" -format "%k" info: 2>/dev/null || echo 0)" -gt 100 ]' ||
    fail "the progress window shows no chart"
e2e_geometry "$PROGRESS"
e2e_shot progress-screen.png
e2e_crop progress-screen.png readme-progress-windows.png "$GX" "$GY" "$GW" "$GH"
echo "ok: \"Успехи\" opened ${GW}x${GH}; picture in $ART/readme-progress-windows.png"
wine_close "$PROGRESS"
check "the program runs on after the window closed" e2e_alive "${PID[lexor]}"

e2e_menu_command lexor Up
e2e_wait_exit lexor 120
check "\"Выход\" ends the program with exit code 0 (got $RC)" test "$RC" = 0
check "sqlite3 finds the store whole after the end" test "$(sqlite3 "$STORE" 'PRAGMA integrity_check')" = ok
echo "PASS in $((($(now_ms) - STARTED) / 1000)) s"
