#!/usr/bin/env bash
# Lexor for Windows as a user meets it, run under Wine on a private X server
# with a tray (trayer, no window manager). The portable folder (or its zip)
# is put into a folder with a Cyrillic name, beside a lexor.ini that names a
# dictionary with a Cyrillic name in another Cyrillic folder. Then:
#   - lexor-dict.exe exports that dictionary byte for byte as the Linux
#     build's lexor-dict does, the Cyrillic paths given on its command line;
#   - lexor.exe docks its icon in the tray; a second start from the same
#     folder ends at once and leaves the first running;
#   - it shows the word at WordCount in
#     the top right corner in its colours and hides it after Delay;
#   - the tray menu opens the dictionary editor with its Open dialog, and
#     the options window, whose colour button opens Qt's colour dialog with
#     Qt's Russian texts;
#   - "Выход" ends the program, which leaves lexor.ini with CR LF line ends
#     and the next WordCount.
#   e2e_test.sh STAGE_DIR_OR_ZIP LINUX_LEXOR_DICT ARTIFACT_DIR
# shellcheck source=tests/e2e/lib.sh
source "$(dirname "$0")/../e2e/lib.sh"

if [ $# -ne 3 ]; then
    echo "usage: $0 STAGE_DIR_OR_ZIP LINUX_LEXOR_DICT ARTIFACT_DIR" >&2
    exit 2
fi
STAGE=$1
LEXOR_DICT=$2
e2e_require "${E2E_DESKTOP_TOOLS[@]}" trayer cmp timeout
WINE_TOOLS=(wine wineboot wineserver winepath)
case $STAGE in *.zip) WINE_TOOLS+=(unzip) ;; esac
E2E_DEPS=windows e2e_require "${WINE_TOOLS[@]}"
[ -e "$STAGE" ] || { echo "FAIL: no portable folder or zip at $STAGE" >&2; exit 1; }
[ -x "$LEXOR_DICT" ] || { echo "FAIL: no Linux lexor-dict at $LEXOR_DICT" >&2; exit 1; }
STAGE=$(realpath "$STAGE")
LEXOR_DICT=$(realpath "$LEXOR_DICT")
e2e_init "$3"
# shellcheck source=tests/wine/lib.sh
source "$(dirname "$0")/lib.sh"
STARTED=$(now_ms)

# colour_box IMAGE GEOMETRY COLOUR: the bounding box (WxH+X+Y) of the
# region's pixels that have exactly that colour.
colour_box() {
    convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
        -format '%@' info:
}

# ---- the portable folder, in a folder with a Cyrillic name

wine_portable "$STAGE"

# The dictionary, made by the Linux build, elsewhere under Cyrillic names.
DOCS="$WORK/Мои документы"
DICT="$DOCS/Мои слова.lofw"
mkdir -p "$DOCS"
printf '%s' "$E2E_WORDS" >"$WORK/words.tsv"
"$LEXOR_DICT" import "$WORK/words.tsv" "$DICT" >/dev/null || fail "lexor-dict import failed"
"$LEXOR_DICT" export "$DICT" >"$WORK/linux-export.tsv" || fail "the Linux lexor-dict export failed"

# ---- Wine, on the test's own X server and tray

wine_desktop
# --help says what the build has: on Windows both of QuietWhenBusy's looks.
HELP=$(cd "$APP" && timeout 120 wine lexor.exe --help 2>/dev/null | tr -d '\r')
check "lexor.exe --help lists both of QuietWhenBusy's looks as built: $(grep QuietWhenBusy <<<"$HELP")" \
    eval '[ "$(grep -Ec "QuietWhenBusy, .*: +yes$" <<<"$HELP")" = 2 ] && ! grep -q "QuietWhenBusy.*not built" <<<"$HELP"'
check "lexor.exe --help lists the speech module as built: $(grep 'speech module' <<<"$HELP")" \
    eval 'grep -Eq "speech module for \[Extras\] Speak: +yes$" <<<"$HELP"'
DICT_WIN=$(winepath -w "$DICT" 2>/dev/null)
case $DICT_WIN in
[A-Z]:\\*'\Мои документы\Мои слова.lofw') echo "ok: the dictionary's Windows path is $DICT_WIN" ;;
*) fail "winepath gave no Windows path for the dictionary: '$DICT_WIN'" ;;
esac

# Settings as the program writes them: CR LF line ends. Words in white on
# red, one minute after the start, for 8 seconds, from the first entry.
printf '%s\r\n' '[General]' "Dic=$DICT_WIN" '[TextOut]' Interval=1 Delay=8 'BgColor=$000000FF' \
    '[Status]' WordCount=2 >"$APP/lexor.ini"
cp "$APP/lexor.ini" "$WORK/lexor.ini.start"
BG='#FF0000' INK='#FFFFFF'

check "the tray holds no icon before the program starts" eval '! e2e_tray_icon >/dev/null'
e2e_launch_in lexor "$APP" wine lexor.exe
e2e_wait_icon lexor 300
echo "ok: the tray icon docked in trayer $(((ICON_SEEN[lexor] - LAUNCHED[lexor]) / 1000)) s after the start"
e2e_shot tray.png
check "no message at start (settings and dictionary read)" test -z "$(e2e_windows lexor '^Lexor 1\.7 beta')"
e2e_start_watch

# ---- lexor-dict.exe, while the first word is due

# dict_exe FOLDER ARG...: lexor-dict.exe run in FOLDER, for two minutes at
# most; its output goes to $WORK/dict.out and .err, its exit code to RC.
dict_exe() {
    local folder=$1
    shift
    (cd "$folder" && exec timeout 120 wine "$APP/lexor-dict.exe" "$@") >"$WORK/dict.out" 2>"$WORK/dict.err"
    RC=$?
}
dict_exe "$WORK" export "$DICT_WIN"
check "lexor-dict.exe export to standard output succeeds (exit $RC: $(head -c 300 "$WORK/dict.err"))" test "$RC" = 0
check "its output is byte for byte the Linux build's" cmp "$WORK/dict.out" "$WORK/linux-export.tsv"
# Relative Cyrillic names, from the dictionary's folder.
dict_exe "$DOCS" export "Мои слова.lofw" "Экспорт слов.tsv"
check "lexor-dict.exe export into a file succeeds (exit $RC: $(head -c 300 "$WORK/dict.err"))" test "$RC" = 0
check "the file it wrote is byte for byte the Linux build's export" cmp "$DOCS/Экспорт слов.tsv" "$WORK/linux-export.tsv"
dict_exe "$DOCS" check "Мои слова.lofw"
check "lexor-dict.exe check reads the dictionary ($(tr -d '\r' <"$WORK/dict.out"))" \
    eval '[ "$RC" = 0 ] && [ "$(tr -d "\r" <"$WORK/dict.out")" = "ok: 4 entries" ]'

# ---- a second start from the same folder

# docked_icons: how many windows the tray host holds.
docked_icons() {
    local n=0 w
    for w in $(xdotool search --class '^explorer\.exe$' 2>/dev/null); do
        e2e_docked "$w" >/dev/null && n=$((n + 1))
    done
    echo "$n"
}
(cd "$APP" && exec timeout 120 wine lexor.exe) >"$WORK/second.out" 2>"$WORK/second.err"
RC=$?
check "a second lexor.exe from the same folder hands over and ends with exit code 0 (got $RC)" test "$RC" = 0
check "the first copy still runs" e2e_alive "${PID[lexor]}"
check "the tray still holds one icon (got $(docked_icons))" test "$(docked_icons)" = 1

# ---- the word at the top right

# word_painted WINDOW IMAGE: the window placed and painted on the screenshot:
# its corners in the background colour and some text in the ink colour.
word_painted() {
    local img=$2
    e2e_geometry "$1" || return 1
    [ "$(e2e_pixel "$img" "$GX" "$GY")" = "$BG" ] &&
        [ "$(e2e_pixel "$img" $((GX + GW - 1)) $((GY + GH - 1)))" = "$BG" ] &&
        fgt "$(e2e_share "$img" "${GW}x${GH}+${GX}+${GY}" "$INK")" 0.003
}

echo "waiting a minute for the first word"
e2e_wait_for 180 eval '[ -n "$(e2e_word_event lexor on)" ]' || fail "no word came within 3 minutes of the start"
read -r SEEN WORD < <(e2e_word_event lexor on)
until e2e_shot word.png && word_painted "$WORD" "$ART/word.png"; do
    e2e_viewable "$WORD" || fail "the word was gone before it was seen painted in $BG and $INK"
done
read -r X Y W H <<<"$GX $GY $GW $GH"
e2e_wait_for 60 eval '[ -n "$(e2e_word_event lexor off)" ]' || fail "the word stayed longer than a minute"
read -r GONE _ < <(e2e_word_event lexor off)
after=$((SEEN - LAUNCHED[lexor]))
shown=$((GONE - SEEN))
echo "word after $after ms (tray icon at $((ICON_SEEN[lexor] - LAUNCHED[lexor])) ms), shown $shown ms, at ${W}x${H}+${X}+${Y}"
check "the first word comes one interval after the start" \
    eval "((after >= 59000 && SEEN - ICON_SEEN[lexor] <= 70000))"
check "the word stays for Delay (8 s)" eval "((shown >= 7000 && shown <= 12000))"
check "the word window sits in the top right corner" eval "((X + W == E2E_SCREEN_W && Y == 0))"
check "the word window is one line, narrower than the screen" eval "((W > 0 && W < E2E_SCREEN_W / 2 && H > 0 && H < 100))"
bg_share=$(e2e_share "$ART/word.png" "${W}x${H}+${X}+${Y}" "$BG")
ink_share=$(e2e_share "$ART/word.png" "${W}x${H}+${X}+${Y}" "$INK")
echo "background ${bg_share}, text colour ${ink_share} of the window"
check "the window is mostly its background colour $BG" fgt "$bg_share" 0.5
check "the text is drawn in its colour $INK" fgt "$ink_share" 0.003
check "the colour stops at the window's side" test "$(e2e_pixel "$ART/word.png" $((X - 1)) $((Y + H / 2)))" != "$BG"
check "the colour stops at the window's bottom" test "$(e2e_pixel "$ART/word.png" $((X + W / 2)) $((Y + H)))" != "$BG"
# The window is the label: the first entry, " cat - кошка ", with its
# leading and trailing space, so no side has more than about two
# characters of margin.
box=$(e2e_ink_box "$ART/word.png" "${W}x${H}+${X}+${Y}" "$BG")
IFS='x+' read -r IW IH IX _ <<<"$box"
cw=$((W / 13))
fits=$((IW > 0 && IX > 0 && IX <= 2 * cw && W - IX - IW > 0 && W - IX - IW <= 2 * cw && IH * 2 >= H))
check "the window is sized to the text (text $box in ${W}x${H}, margins $IX/$((W - IX - IW)) px)" test "$fits" = 1
e2e_crop word.png word-corner.png $((X - 120)) 0 $((W + 120)) $((H + 40))
e2e_wait_for 20 eval '[ "$(e2e_word_count lexor)" = 3 ]'
check "the next WordCount 3 is stored once the word is hidden (got $(e2e_word_count lexor))" \
    test "$(e2e_word_count lexor)" = 3

# ---- the tray menu and the windows it opens

e2e_menu_command lexor Down
e2e_wait_window lexor '^Мои словари$' 60
EDITOR=$WIN
e2e_wait_painted "$EDITOR"
e2e_shot editor.png
echo "ok: the menu's first item opened the dictionary editor ($EDITOR)"

# The editor's Open dialog: on Windows the system's own, which Wine draws.
wine_key "$EDITOR" ctrl+o
e2e_wait_for 60 eval '[ -n "$(wine_dialog_of "$EDITOR")" ]' || fail "Ctrl+O in the editor opened no dialog"
OPEN=$(wine_dialog_of "$EDITOR")
e2e_wait_painted "$OPEN"
e2e_shot open-dialog.png
echo "ok: Ctrl+O in the editor opened the system's Open dialog ($OPEN)"
wine_key "$OPEN" Escape
e2e_wait_for 30 eval '! e2e_viewable '"$OPEN" || fail "Escape did not close the Open dialog"
check "the editor is still open after the dialog" e2e_viewable "$EDITOR"
wine_close "$EDITOR"
echo "ok: the editor closed with Alt+F4"

e2e_menu_command lexor Down Down
e2e_wait_window lexor '^Lexor 1\.7 beta - Настройки$' 60
OPTIONS=$WIN
e2e_wait_painted "$OPTIONS"
e2e_shot options.png
echo "ok: the menu's second item opened the options window ($OPTIONS)"

# Qt's own dialogs speak Russian with the Qt texts beside the program: the
# background colour's button (the red swatch in the window) opens Qt's colour
# dialog, titled "Выбор цвета" where it would say "Select Color".
e2e_geometry "$OPTIONS"
swatch=$(colour_box "$ART/options.png" "${GW}x${GH}+${GX}+${GY}" "$BG")
IFS='x+' read -r SW SH SX SY <<<"$swatch"
check "the options window shows the background colour $BG on a button ($swatch)" \
    eval "((SW >= 8 && SW < 100 && SH >= 4 && SH < 40))"
xdotool mousemove --sync $((GX + SX + SW / 2)) $((GY + SY + SH / 2)) click 1
e2e_wait_window lexor '^Выбор цвета$' 60
COLOUR=$WIN
e2e_wait_painted "$COLOUR"
e2e_shot colour-dialog.png
echo "ok: the colour button opened Qt's colour dialog in Russian: \"$(xdotool getwindowname "$COLOUR")\""
wine_key "$COLOUR" Escape
e2e_wait_for 30 eval '! e2e_viewable '"$COLOUR" || fail "Escape did not close the colour dialog"
check "the options window is still open after the dialog" e2e_viewable "$OPTIONS"
wine_close "$OPTIONS"
echo "ok: the options window closed with Alt+F4"

# ---- "Выход", the last item

e2e_menu_command lexor Up
e2e_wait_exit lexor 120
check "\"Выход\" ends the program with exit code 0 (got $RC)" test "$RC" = 0
# A slow machine may have shown one more word between the windows.
words=$(awk '$2 == "lexor" && $4 == "on"' "$WORK/words.log" | wc -l)
expected=$((2 + words))
check "\"Выход\" stores the next WordCount $expected (got $(e2e_word_count lexor))" \
    test "$(e2e_word_count lexor)" = "$expected"
lines=$(wc -l <"$APP/lexor.ini")
crlf=$(grep -c $'\r$' "$APP/lexor.ini")
check "lexor.ini ends every line with CR LF ($crlf of $lines)" eval "((lines > 0 && crlf == lines))"
sed "s/^WordCount=2\r\$/WordCount=$expected\r/" "$WORK/lexor.ini.start" >"$WORK/lexor.ini.expected"
check "the rest of lexor.ini is kept byte for byte, the Cyrillic dictionary path too" \
    cmp "$WORK/lexor.ini.expected" "$APP/lexor.ini"
echo "PASS in $((($(now_ms) - STARTED) / 1000)) s"
