#!/usr/bin/env bash
# Two of the [Extras] learning aids as a user meets them, under a window
# manager with a tray. Two copies run at once, so that their waits overlap:
#   "pause" (PauseItem=1): "Пауза" is checked through the tray menu before
#       the first word; for two intervals no word comes and WordCount stays;
#       unchecked, the next word comes one full interval later;
#   "reveal" (RevealAfter=5, Delay=4, top right): its first word shows the
#       word alone, then the window grows to the whole entry in the same
#       corner, and stays for Delay from there.
#   learning_aids.sh LEXOR LEXOR_DICT ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/lib.sh"
e2e_desktop_test icewm "$@"

e2e_copy pause $'[TextOut]\nInterval=1\nDelay=2\n[Extras]\nPauseItem=1\n[Status]\nWordCount=3\n'
e2e_copy reveal $'[TextOut]\nInterval=1\nDelay=4\nPosition=3\n[Extras]\nRevealAfter=5\n[Status]\nWordCount=2\n'
e2e_start pause reveal
e2e_start_watch

# stored_paused NAME VALUE: true once the copy's lexor.ini holds Paused=VALUE.
stored_paused() { tr -d '\r' <"${DIR[$1]}/lexor.ini" | grep -qx "Paused=$2"; }
# words_since NAME TIME_MS: the copy's words that came after that moment.
words_since() { awk -v c="$1" -v t="$2" '$2 == c && $4 == "on" && $1 > t' "$WORK/words.log"; }
word_on_screen() { e2e_word_windows | grep -q "^$1 "; }

# ---- pause: "Пауза" is the item just above "Выход"
e2e_menu_command pause Up Up
e2e_wait_for 30 stored_paused pause 1 || fail "checking \"Пауза\" did not store Paused=1"
PAUSED=$(now_ms)
echo "ok: 'pause' paused $(((PAUSED - LAUNCHED[pause]) / 1000)) s after its start"
# A word already on screen (a slow machine) finishes its time first; the
# place it leaves is the one that must stay.
e2e_wait_for 30 eval '! word_on_screen pause' || fail "the word of 'pause' did not go"
WC_BEFORE=$(e2e_word_count pause)

# ---- reveal: the word alone, then the whole entry in the same corner
e2e_wait_for 100 eval '[ -n "$(e2e_word_event reveal on)" ]' || fail "'reveal' showed no word within 100 s"
read -r T_ON RW < <(e2e_word_event reveal on)
e2e_geometry "$RW" || fail "the word window of 'reveal' went at once"
read -r X1 Y1 W1 H1 <<<"$GX $GY $GW $GH"
e2e_wait_for 5 e2e_painted "$RW"
e2e_shot reveal-word.png
# The window grows at the reveal; polled closely so that the time is exact.
grown() { e2e_geometry "$RW" && ((GW != W1)); }
e2e_wait_for 30 grown || fail "the word window of 'reveal' did not change its size (${W1}x${H1})"
T_REVEAL=$(now_ms)
read -r X2 Y2 W2 H2 <<<"$GX $GY $GW $GH"
e2e_wait_for 5 e2e_painted "$RW"
e2e_shot reveal-entry.png
e2e_wait_for 30 eval '[ -n "$(e2e_word_event reveal off)" ]' || fail "the word of 'reveal' did not go"
read -r T_OFF _ < <(e2e_word_event reveal off)
echo "'reveal': word ${W1}x${H1}+${X1}+${Y1}, entry ${W2}x${H2}+${X2}+${Y2} $((T_REVEAL - T_ON)) ms later, gone $((T_OFF - T_REVEAL)) ms after that"
check "'reveal': the window grows at the reveal" eval "((W2 > W1))"
check "'reveal': both texts sit in the top-right corner" \
    eval "((X1 + W1 == E2E_SCREEN_W && Y1 == 0 && X2 + W2 == E2E_SCREEN_W && Y2 == 0))"
check "'reveal': the whole entry comes after RevealAfter (5 s)" eval "((T_REVEAL - T_ON >= 4000))"
check "'reveal': Delay (4 s) counts from the reveal" eval "((T_OFF - T_REVEAL >= 3000))"

# ---- pause: two intervals without a word
hold_until=$((PAUSED + 125000))
echo "keeping 'pause' paused for $(((hold_until - $(now_ms)) / 1000)) s more"
while (($(now_ms) < hold_until)); do
    [ -z "$(words_since pause "$PAUSED")" ] || break
    sleep 1
done
check "'pause' showed no word for two intervals" test -z "$(words_since pause "$PAUSED")"
check "'pause' kept WordCount $WC_BEFORE (got $(e2e_word_count pause))" test "$(e2e_word_count pause)" = "$WC_BEFORE"

# ---- unchecked: the next word comes one full interval later
e2e_menu_command pause Up Up
# Return has gone to the menu: the interval starts from about now.
RESUME_SENT=$(now_ms)
e2e_wait_for 30 stored_paused pause 0 || fail "unchecking \"Пауза\" did not store Paused=0"
e2e_wait_for 90 eval '[ -n "$(words_since pause "$RESUME_SENT")" ]' || fail "'pause' showed no word after it was unchecked"
read -r t _ < <(words_since pause "$RESUME_SENT")
echo "'pause': word $((t - RESUME_SENT)) ms after it was unchecked"
check "'pause': the first word comes a full interval after unchecking" eval "((t - RESUME_SENT >= 59000 && t - RESUME_SENT <= 70000))"
e2e_wait_for 30 eval '[ "$(e2e_word_count pause)" = $((WC_BEFORE + 1)) ]' ||
    fail "'pause' did not store WordCount $((WC_BEFORE + 1)) after its word (got $(e2e_word_count pause))"
echo "ok: 'pause' went on from WordCount $WC_BEFORE"
echo "PASS"
