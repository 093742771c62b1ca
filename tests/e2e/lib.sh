# shellcheck shell=bash disable=SC2034  # sets variables for the scripts
# Shared by the end-to-end tests, which source it: a private X server with a
# tray host, copies of the program in scratch folders, and helpers that look
# at the program from outside (window tree, properties, screenshots).
# Every process started here is ended when the sourcing script exits, also
# when a check fails.

set -uo pipefail

E2E_SCREEN_W=1280
E2E_SCREEN_H=800

E2E_HELPERS=()                      # Xvfb, window manager, tray host: ended last
E2E_ORDER=()                        # names of the program copies
declare -A PID=() DIR=() LAUNCHED=() ICON=() ICON_SEEN=()

# e2e_init ARTIFACT_DIR: scratch folder, artefact folder, clean-up on exit.
e2e_init() {
    ART=$1
    rm -rf "$ART"
    mkdir -p "$ART"
    WORK=$(mktemp -d -t lexor-e2e.XXXXXX) || exit 1
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM HUP
    mkdir -m 700 "$WORK/runtime"

    # The program must meet this X server and nothing of the desktop the
    # tests were started from: no session bus (its tray would take the icon
    # away from the X server), no session manager, no platform theme.
    export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME='' QT_STYLE_OVERRIDE=Fusion
    export LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$WORK/runtime"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/no-bus"
    unset SESSION_MANAGER WAYLAND_DISPLAY XDG_SESSION_TYPE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
    # The About window asks the web site for a version file: refused at
    # once, so the tests never depend on the network.
    export http_proxy=http://127.0.0.1:9 HTTP_PROXY=http://127.0.0.1:9 no_proxy='' NO_PROXY=''
    # A home of its own: nothing that the program, Qt or a tool writes for
    # the user lands in the home of whoever runs the tests.
    export HOME="$WORK/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_STATE_HOME="$HOME/.local/state" XDG_CACHE_HOME="$HOME/.cache"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
}

# What e2e_start_x and the functions below run.
E2E_DESKTOP_TOOLS=(Xvfb xdotool xwininfo xprop xdpyinfo import convert display)

# e2e_desktop_test icewm|trayer LEXOR LEXOR_DICT ARTIFACT_DIR [...]: the
# set-up of a test of the program on a desktop, given the script's own
# arguments (those after the third are the script's): the tools it needs,
# the scratch folders, the X server with that tray host. Sets LEXOR and
# LEXOR_DICT.
e2e_desktop_test() {
    local host=$1 art=$4
    LEXOR=$2
    LEXOR_DICT=$3
    e2e_require "${E2E_DESKTOP_TOOLS[@]}" "$host"
    e2e_init "$art"
    e2e_start_desktop "$host"
}

# e2e_start_desktop icewm|trayer: the X server, then the tray host on it.
e2e_start_desktop() {
    e2e_start_x
    "e2e_start_$1"
}

# e2e_require TOOL...: a missing tool skips the test (exit 77), except under
# CI=true, where a dropped install step must not pass for a green run.
# E2E_DEPS names the set of scripts/install-deps.sh that installs the tools.
e2e_require() {
    local t deps=${E2E_DEPS:-test}
    for t in "$@"; do
        command -v "$t" >/dev/null 2>&1 && continue
        if [ "${CI:-}" = true ]; then
            echo "FAIL: '$t' is not installed (scripts/install-deps.sh $deps installs it)" >&2
            exit 1
        fi
        echo "SKIPPED: '$t' is not installed (scripts/install-deps.sh $deps installs it)"
        exit 77
    done
}

e2e_cleanup() {
    local rc=$? name pid i
    for name in "${E2E_ORDER[@]}"; do
        pid=${PID[$name]:-}
        [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null
    done
    for name in "${E2E_ORDER[@]}"; do
        pid=${PID[$name]:-}
        [ -n "$pid" ] && e2e_reap "$pid" 50
    done
    for ((i = ${#E2E_HELPERS[@]} - 1; i >= 0; i--)); do
        kill -TERM "${E2E_HELPERS[i]}" 2>/dev/null
        e2e_reap "${E2E_HELPERS[i]}" 50
    done
    rm -rf "$WORK"
    exit "$rc"
}

# e2e_reap PID TENTHS: waits that long for a child to end, then kills it.
e2e_reap() {
    local pid=$1 n=$2
    while ((n-- > 0)) && e2e_alive "$pid"; do sleep 0.1; done
    e2e_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}

# A child that has ended but was not waited for is a zombie: not alive.
e2e_alive() {
    local stat
    stat=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$stat" ] && [ "${stat:0:1}" != Z ]
}

now_ms() {
    local t=${EPOCHREALTIME//[!0-9]/}
    echo $((10#$t / 1000))
}

# e2e_wait_for TIMEOUT_S CMD...: polls CMD until it succeeds; 1 on time-out.
e2e_wait_for() {
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@"; do
        (($(now_ms) > deadline)) && return 1
        sleep 0.1
    done
}

# fail MESSAGE: says what went wrong and what was on screen, then exits.
fail() {
    echo "FAIL: $*" >&2
    e2e_report >&2
    exit 1
}

check() {  # check DESCRIPTION CMD...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else fail "$what"; fi
}

e2e_report() {
    local name
    echo "---- what the X server showed"
    if [ -n "${DISPLAY:-}" ]; then
        import -window root "$ART/failure.png" 2>/dev/null && echo "(screenshot: $ART/failure.png)"
        xprop -root _NET_CLIENT_LIST 2>/dev/null
        # Top-level windows and what lies in the tray; the window manager's
        # own decoration is left out.
        xwininfo -root -tree 2>/dev/null | grep -E '"lexor"|\("lexor"|"lexor\.exe"|"Lex"|Lexor|Мои словари|Настройки|О программе|trayer|SystemTray|Embedder|children:' | head -60
    fi
    for name in "${E2E_ORDER[@]}"; do
        echo "---- copy '$name' (pid ${PID[$name]:-?}): lexor.ini"
        tr -d '\r' <"${DIR[$name]}/lexor.ini" 2>/dev/null
        echo "---- copy '$name': stderr"
        tail -n 40 "$WORK/$name.err" 2>/dev/null
    done
}

# ---- the X server and what runs on it

e2e_start_x() {
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN_W}x${E2E_SCREEN_H}x24" -nolisten tcp -noreset \
        3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    E2E_HELPERS+=($!)
    e2e_wait_for 20 test -s "$WORK/display" || { cat "$WORK/xvfb.log"; fail "Xvfb did not start"; }
    DISPLAY=":$(head -n 1 "$WORK/display")"
    export DISPLAY
    e2e_wait_for 20 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"
    ROOT=$(xwininfo -root | awk '/Window id:/ {print $4}')
    # A desktop colour of its own, so that screenshots look like a desktop
    # and no window colour is mistaken for the background.
    convert -size 8x8 'xc:#3A6EA5' "$WORK/desktop.png" && display -window root "$WORK/desktop.png" 2>/dev/null
    echo "X server on $DISPLAY"
}

# icewm: a window manager with a taskbar and a system tray of its own.
e2e_start_icewm() {
    mkdir -p "$WORK/icewm"
    # Defaults, less the load meters that would only cost time.
    printf '%s\n' TaskBarShowCPUStatus=0 TaskBarShowNetStatus=0 TaskBarShowMEMStatus=0 \
        >"$WORK/icewm/preferences"
    ICEWM_PRIVCFG="$WORK/icewm" icewm >"$WORK/icewm.log" 2>&1 &
    E2E_HELPERS+=($!)
    e2e_wait_for 30 e2e_tree_has '"SystemTray"' || { cat "$WORK/icewm.log"; fail "icewm's tray did not come up"; }
}

# trayer: a tray host alone, no window manager.
e2e_start_trayer() {
    trayer --edge bottom --align right --widthtype request --height 28 \
        --SetDockType true --transparent false >"$WORK/trayer.log" 2>&1 &
    E2E_HELPERS+=($!)
    e2e_wait_for 30 e2e_tree_has '("panel" "trayer")' || { cat "$WORK/trayer.log"; fail "trayer did not come up"; }
}

e2e_tree_has() { xwininfo -root -tree 2>/dev/null | grep -qF "$1"; }

# ---- copies of the program

# e2e_copy NAME INI_TEXT [TSV_TEXT]: a folder with the program, a dictionary
# made by lexor-dict from TSV_TEXT and, unless INI_TEXT is "-", a lexor.ini.
e2e_copy() {
    local name=$1 ini=$2 tsv=${3:-$E2E_WORDS}
    local dir="$WORK/$name"
    mkdir -p "$dir"
    cp "$LEXOR" "$dir/lexor"
    printf '%s' "$tsv" >"$WORK/$name.tsv"
    "$LEXOR_DICT" import "$WORK/$name.tsv" "$dir/main.lofw" >/dev/null || fail "lexor-dict import failed"
    [ "$ini" = - ] || printf '%s' "$ini" >"$dir/lexor.ini"
    DIR[$name]=$dir
    E2E_ORDER+=("$name")
}

E2E_WORDS=$'cat\tкошка\ndog\tсобака\nbird\tптица\nhouse\tдом\n'

# e2e_launch NAME: starts the copy from its own folder, as a user would.
e2e_launch() { e2e_launch_in "$1" "${DIR[$1]}" ./lexor; }

# e2e_launch_in NAME FOLDER COMMAND...: starts the copy NAME by COMMAND run
# in FOLDER (it must exec the program, so that PID is the program's). A copy
# not made by e2e_copy is registered here, its lexor.ini taken from FOLDER;
# its output of every start goes to $WORK/NAME.out and .err.
e2e_launch_in() {
    local name=$1 folder=$2
    shift 2
    if [ -z "${DIR[$name]:-}" ]; then
        DIR[$name]=$folder
        E2E_ORDER+=("$name")
    fi
    (cd "$folder" && exec "$@") >>"$WORK/$name.out" 2>>"$WORK/$name.err" &
    PID[$name]=$!
    LAUNCHED[$name]=$(now_ms)
}

# e2e_start NAME...: launches the copies, then waits for each one's tray icon.
e2e_start() {
    local name
    for name in "$@"; do e2e_launch "$name"; done
    for name in "$@"; do e2e_wait_icon "$name"; done
}

# e2e_wait_exit NAME TIMEOUT_S: waits for the copy to end; sets RC.
e2e_wait_exit() {
    local name=$1 pid=${PID[$1]}
    e2e_wait_for "$2" eval '! e2e_alive '"$pid" || fail "'$name' did not end within $2 s"
    wait "$pid"
    RC=$?
    PID[$name]=
}

# e2e_word_count NAME: the WordCount stored in the copy's lexor.ini.
e2e_word_count() {
    tr -d '\r' <"${DIR[$1]}/lexor.ini" 2>/dev/null |
        awk -F= 'tolower($1) ~ /^[ \t]*wordcount[ \t]*$/ {gsub(/[ \t]/, "", $2); print $2; exit}'
}

# ---- windows

# The program's tray icon: its window that a tray host has taken in.
e2e_tray_icon() {
    # shellcheck disable=SC2046  # one window id a word
    e2e_docked $(xdotool search --pid "${PID[$1]}" 2>/dev/null)
}

# e2e_docked WINDOW...: the first of them that a tray host has taken in,
# i.e. that is shown and whose parent is not the root window.
e2e_docked() {
    local w parent
    for w in "$@"; do
        parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/ {print $4}')
        if [ -n "$parent" ] && [ "$((parent))" != "$((ROOT))" ] && e2e_viewable "$w"; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

e2e_wait_icon() {
    e2e_wait_for "${2:-60}" e2e_tray_icon "$1" >/dev/null || fail "no tray icon from '$1'"
    ICON[$1]=$(e2e_tray_icon "$1")
    ICON_SEEN[$1]=$(now_ms)
}

e2e_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# e2e_windows NAME TITLE_REGEX: the copy's visible windows with that title.
e2e_windows() {
    local w
    for w in $(xdotool search --onlyvisible --name "$2" 2>/dev/null); do
        [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "${PID[$1]}" ] && echo "$w"
    done
}

# e2e_word_windows: "name window" for each copy whose word window is visible.
e2e_word_windows() {
    local w pid name
    for w in $(xdotool search --onlyvisible --name '^Lex$' 2>/dev/null); do
        pid=$(xdotool getwindowpid "$w" 2>/dev/null)
        for name in "${E2E_ORDER[@]}"; do
            [ -n "${PID[$name]:-}" ] && [ "${PID[$name]}" = "$pid" ] && echo "$name $w"
        done
    done
}

# e2e_start_watch: logs to $WORK/words.log, as "TIME_MS NAME WINDOW on|off",
# each time a copy's word window appears or goes. It runs beside the test so
# that the times stay exact while the test takes screenshots.
e2e_start_watch() {
    : >"$WORK/words.log"
    e2e_watch_words >>"$WORK/words.log" 2>/dev/null &
    E2E_HELPERS+=($!)
}

e2e_watch_words() {
    local -A on_screen=() visible=()
    local t c w
    while :; do
        t=$(now_ms)
        visible=()
        while read -r c w; do [ -n "$c" ] && visible[$c]=$w; done < <(e2e_word_windows)
        for c in "${E2E_ORDER[@]}"; do
            if [ -n "${visible[$c]:-}" ] && [ -z "${on_screen[$c]:-}" ]; then
                on_screen[$c]=${visible[$c]}
                echo "$t $c ${on_screen[$c]} on"
            elif [ -z "${visible[$c]:-}" ] && [ -n "${on_screen[$c]:-}" ]; then
                echo "$t $c ${on_screen[$c]} off"
                on_screen[$c]=
            fi
        done
        sleep 0.1
    done
}

# e2e_word_event NAME on|off [N]: "TIME_MS WINDOW" of the copy's N-th such
# event (default the first); nothing when there was none.
e2e_word_event() {
    awk -v c="$1" -v e="$2" -v n="${3:-1}" '$2 == c && $4 == e && ++k == n {print $1, $3; exit}' \
        "$WORK/words.log"
}

# e2e_geometry WINDOW: sets GX GY GW GH (absolute position and size).
e2e_geometry() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    GX=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    GY=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    GW=$(awk '/^ *Width:/ {print $2}' <<<"$info")
    GH=$(awk '/^ *Height:/ {print $2}' <<<"$info")
}

# e2e_frame WINDOW: the top-level window that holds it (the window manager's
# frame with the title bar, or the window itself).
e2e_frame() {
    local w=$1 parent
    while :; do
        parent=$(xwininfo -children -id "$w" 2>/dev/null | awk '/Parent window id:/ {print $4}')
        [ -z "$parent" ] || [ "$((parent))" = "$((ROOT))" ] && break
        w=$parent
    done
    echo "$w"
}

# e2e_taskbar_entries NAME: the copy's windows that the window manager lists
# for its taskbar (managed, and not marked to be left out of it).
e2e_taskbar_entries() {
    local w
    for w in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -o '0x[0-9a-f]*'); do
        [ "$(xdotool getwindowpid "$((w))" 2>/dev/null)" = "${PID[$1]}" ] || continue
        xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR || echo "$w"
    done
}

# e2e_menu_window NAME: the copy's open pop-up menu (a visible top-level
# window that bypasses the window manager and is neither icon nor word).
e2e_menu_window() {
    local w
    for w in $(xdotool search --onlyvisible --class '^lexor$' 2>/dev/null); do
        [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "${PID[$1]}" ] || continue
        [ "$w" = "${ICON[$1]}" ] && continue
        xwininfo -id "$w" | grep -q 'Override Redirect State: yes' || continue
        [ "$(xdotool getwindowname "$w")" = Lex ] && continue
        echo "$w"
        return 0
    done
    return 1
}

# e2e_open_menu NAME: right click on the copy's tray icon; sets MENU.
e2e_open_menu() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "${ICON[$1]}")"
    xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    e2e_wait_for 30 e2e_menu_window "$1" >/dev/null || fail "right click on the tray icon of '$1' opened no menu"
    MENU=$(e2e_menu_window "$1")
}

# e2e_look WINDOW: a fingerprint of what the window shows now.
e2e_look() { import -window "$1" -depth 8 rgb:- 2>/dev/null | md5sum; }

# e2e_menu_key KEY: presses a key in the open menu (MENU) and waits until the
# highlight has moved. A key pressed before the menu holds the keyboard is
# lost; it is pressed once more when nothing has changed after a long wait.
e2e_menu_key() {
    local before try
    before=$(e2e_look "$MENU")
    for try in 1 2; do
        xdotool key "$1"
        e2e_wait_for 15 eval '[ "$(e2e_look "$MENU")" != "$before" ]' && return 0
    done
    fail "the menu did not react to $1"
}

# e2e_menu_command NAME KEY...: opens the tray menu and picks an item with
# the keyboard (Down from the top, Up from the bottom).
e2e_menu_command() {
    local name=$1 k
    shift
    e2e_open_menu "$name"
    for k in "$@"; do e2e_menu_key "$k"; done
    xdotool key Return
}

# e2e_wait_window NAME TITLE_REGEX [TIMEOUT_S]: sets WIN.
e2e_wait_window() {
    e2e_wait_for "${3:-30}" eval '[ -n "$(e2e_windows "'"$1"'" "'"$2"'")" ]' ||
        fail "no window titled /$2/ from '$1'"
    WIN=$(e2e_windows "$1" "$2" | head -n 1)
}

# e2e_wait_opaque WINDOW: waits until the window has faded in completely.
e2e_wait_opaque() {
    local w=$1
    e2e_wait_for 30 eval 'xprop -id "$w" _NET_WM_WINDOW_OPACITY 2>/dev/null | grep -qE "4294967295|not found"' ||
        fail "window $1 did not fade in completely"
}

# e2e_wait_painted WINDOW: waits until the window shows more than a plain
# surface (text, frames), i.e. it has been painted.
e2e_wait_painted() { e2e_wait_for 30 e2e_painted "$1" || fail "window $1 was not painted"; }
e2e_painted() { (($(import -window "$1" -format "%k" info: 2>/dev/null || echo 0) > 2)); }

# e2e_wait_active WINDOW: gives the window the focus and waits until it has it.
e2e_wait_active() {
    local w=$1 try
    for try in 1 2; do
        timeout 10 xdotool windowactivate --sync "$w" >/dev/null 2>&1
        e2e_wait_for 15 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ]' && return 0
    done
    fail "window $w did not get the focus"
}

# e2e_close_window WINDOW: the window manager's close request (Alt+F4), as a
# user gives it; waits until the window has faded out and gone. Sets
# CLOSE_SENT, the time of the request.
e2e_close_window() {
    local w=$1
    e2e_wait_active "$w"
    CLOSE_SENT=$(now_ms)
    xdotool key alt+F4
    e2e_wait_for 30 eval '! e2e_viewable '"$w" || fail "window $w did not close on Alt+F4"
}

# ---- screenshots

e2e_shot() { import -window root "$ART/$1" || fail "screenshot $1 failed"; }

# e2e_crop SRC DST X Y W H: a small picture of the interesting part, clipped
# to the screen.
e2e_crop() {
    local x=$3 y=$4 w=$5 h=$6
    ((x < 0)) && { w=$((w + x)); x=0; }
    ((y < 0)) && { h=$((h + y)); y=0; }
    ((x + w > E2E_SCREEN_W)) && w=$((E2E_SCREEN_W - x))
    ((y + h > E2E_SCREEN_H)) && h=$((E2E_SCREEN_H - y))
    convert "$ART/$1" -crop "${w}x${h}+${x}+${y}" +repage -strip "$ART/$2"
}

# e2e_pixel IMAGE X Y: the colour there as #RRGGBB.
e2e_pixel() {
    convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr a-f A-F
}

# e2e_share IMAGE GEOMETRY COLOUR: the part (0..1) of the region's pixels
# that have exactly that colour.
e2e_share() {
    convert "$1" -crop "$2" +repage -fill black +opaque "$3" -fill white -opaque "$3" \
        -format '%[fx:mean]' info:
}

# e2e_ink_box IMAGE GEOMETRY BACKGROUND: the bounding box (WxH+X+Y) of the
# region's pixels that are not the background colour.
e2e_ink_box() {
    convert "$1" -crop "$2" +repage -fill black -opaque "$3" -fill white +opaque black \
        -format '%@' info:
}

# e2e_column IMAGE X HEIGHT: the colours down one column, one a line.
e2e_column() {
    convert "$1" -crop "1x$3+$2+0" +repage -depth 8 txt:- | grep -o '#[0-9A-Fa-f]\{6\}'
}

# Floating-point comparison for awk-made numbers.
fgt() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a > b)}'; }

# ---- learning that adapts

# e2e_click_word NAME WAIT_S: waits that long for the copy's word, clicks
# it ("знаю") and checks that it goes at once (Delay is long in these tests).
e2e_click_word() {
    local name=$1 t_on t_off clicked w
    e2e_wait_for "$2" eval '[ -n "$(e2e_word_event '"$name"' on)" ]' || fail "no word within $2 s"
    read -r t_on w < <(e2e_word_event "$name" on)
    e2e_wait_painted "$w"
    e2e_geometry "$w" || fail "the word window went at once"
    xdotool mousemove --sync $((GX + GW / 2)) $((GY + GH / 2))
    clicked=$(now_ms)
    xdotool click 1
    e2e_wait_for 30 eval '[ -n "$(e2e_word_event '"$name"' off)" ]' || fail "the word stayed after the click"
    read -r t_off _ < <(e2e_word_event "$name" off)
    echo "ok: the word went $((t_off - clicked)) ms after the click ($((t_off - t_on)) ms on screen, Delay 60 s)"
    check "the click ends the display long before Delay" eval "((t_off - t_on < 30000))"
}

# e2e_store_history STORE: a month of a learner's history for the charts,
# written with sqlite3: forty words ("wordN#слово N") answered over the
# last 29 days, some due in the days ahead.
e2e_store_history() {
    local now day=86400000
    now=$(now_ms)
    sqlite3 "$1" "
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO words(dictionary, line, stability, difficulty, last_ms, due_ms, reps, lapses, knew)
SELECT (SELECT id FROM dictionaries), 'word' || i || '#слово ' || i, 2 + i, 5, $now - (i % 29) * $day,
       $now + (i % 9 - 1) * $day, 2, 0, i % 5 != 0 FROM n;
WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < 599)
INSERT INTO answers(word, at_ms, knew)
SELECT (SELECT id FROM words WHERE line = 'word' || (1 + j % 40) || '#слово ' || (1 + j % 40)),
       $now - (28 - j * 29 / 600) * $day - (j % 5) * 60000, (j + j / 40) % 4 != 0 FROM k;" ||
        fail "the history could not be written into the store"
}
