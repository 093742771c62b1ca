# The Windows side of the end-to-end tests: Lexor for Windows under Wine,
# in a Wine prefix of the test's own, on the test's X server with a tray
# (trayer, no window manager). Sourced after tests/e2e/lib.sh and e2e_init.

# Wine's processes outlive the ones started here: the prefix's server ends
# them all, before the X server goes.
wine_cleanup() {
    local rc=$?
    if [ -d "${WINEPREFIX:-}" ]; then
        wineserver -k 2>/dev/null
        timeout 30 wineserver -w 2>/dev/null
    fi
    (exit "$rc")
    e2e_cleanup
}
trap wine_cleanup EXIT

# A Windows program takes the environment as it is: Qt must not be told to
# use the X11 platform or another style.
unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
export WINEPREFIX="$WORK/wine" WINEARCH=win64 WINEDEBUG=-all
# No offer to install Mono or Gecko, no menu entries written for the desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# ---- the Windows side of the display: tray icons, windows, keys

# The tray icon: Wine's explorer.exe shows every program's icon as a window
# of its own, which the tray host has taken in (its parent is not the root).
# The prefix is the test's own, so the only icon there is the program's.
e2e_tray_icon() {
    # shellcheck disable=SC2046  # one window id a word
    e2e_docked $(xdotool search --class '^explorer\.exe$' 2>/dev/null)
}

# The open pop-up menu: Wine maps a window without a frame as one that
# bypasses the window manager; the word window is the other such one.
e2e_menu_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "${PID[$1]}" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = Lex ] && continue
        xwininfo -id "$w" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        e2e_geometry "$w" || continue
        ((GW > 8 && GH > 8)) || continue
        echo "$w"
        return 0
    done
    return 1
}

# wine_dialog_of WINDOW: the program's visible window that stands over
# WINDOW as its dialog.
wine_dialog_of() {
    local w
    for w in $(xdotool search --onlyvisible --pid "${PID[lexor]}" 2>/dev/null); do
        if xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -qi "# $(printf '0x%x' "$1")\$"; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# wine_key WINDOW KEY: gives the window the X input focus, which Wine takes
# as the user's activating it, then presses the key. With no window manager
# nothing else moves the focus.
wine_key() {
    timeout 10 xdotool windowfocus --sync "$1" >/dev/null 2>&1
    xdotool key "$2"
}

# wine_close WINDOW: closes it with Alt+F4, as a user would; waits until it
# has faded out and gone.
wine_close() {
    local w=$1 _
    for _ in 1 2 3; do
        wine_key "$w" alt+F4
        e2e_wait_for 20 eval '! e2e_viewable '"$w" && return 0
    done
    fail "window $w did not close on Alt+F4"
}

# wine_portable STAGE_DIR_OR_ZIP: the portable folder put into a folder
# with a Cyrillic name; sets APP to it.
wine_portable() {
    local stage=$1 exe f
    APPS="$WORK/Мои программы"
    mkdir -p "$APPS"
    if [ -d "$stage" ]; then
        cp -R "$stage" "$APPS/Lexor"
    else
        unzip -q "$stage" -d "$WORK/unzipped" || fail "unzip $stage failed"
        exe=$(find "$WORK/unzipped" -maxdepth 2 -name lexor.exe | head -n 1)
        [ -n "$exe" ] || fail "the zip holds no lexor.exe (at its top or in one folder)"
        mv "$(dirname "$exe")" "$APPS/Lexor"
    fi
    APP="$APPS/Lexor"
    for f in lexor.exe lexor-dict.exe lexor-speech.dll lexor-http.dll qt.conf qtbase_ru.qm main.lofw lexor-help.html; do
        check "the portable folder holds $f" test -f "$APP/$f"
    done
}

# wine_desktop: the X server, the tray and a fresh Wine prefix.
wine_desktop() {
    local t
    e2e_start_x
    e2e_start_trayer
    t=$(now_ms)
    # With Wine's own fonts, so that the pictures show Tahoma as Windows has it.
    timeout 300 "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-prefix.sh" >"$WORK/wineboot.log" 2>&1 ||
        { cat "$WORK/wineboot.log"; fail "making the Wine prefix failed"; }
    echo "ok: a fresh Wine prefix in $((($(now_ms) - t) / 1000)) s"
}
