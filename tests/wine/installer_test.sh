#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh Wine prefix of its own: a
# silent install puts the program into %LOCALAPPDATA%\Programs\Lexor with a
# Start-menu entry, an entry in the programs list and the autostart that
# lexor.exe writes itself; it refuses to replace or remove a running Lexor
# and then changes nothing; an upgrade replaces the program and keeps the
# user's files; an install into another folder moves the install there;
# the silent uninstall takes away all it installed and keeps the user's
# files in %APPDATA%\Lexor (settings, dictionaries, the progress store).
#   installer_test.sh SETUP.EXE   test that installer
#   installer_test.sh STAGE_DIR   build one from that deployed folder first
#   installer_test.sh             build one from a stand-in folder: a tiny
#                                 lexor.exe that only does --autostart and
#                                 a few dummy files
# Exit 77 (skipped) when a tool is missing, except under CI=true.
set -uo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
mingw=x86_64-w64-mingw32-gcc-posix

require() {
    local t
    for t in "$@"; do
        command -v "$t" >/dev/null 2>&1 && continue
        if [ "${CI:-}" = true ]; then
            echo "FAIL: '$t' is not installed (scripts/install-deps.sh windows installs it)" >&2
            exit 1
        fi
        echo "SKIPPED: '$t' is not installed (scripts/install-deps.sh windows installs it)"
        exit 77
    done
}

failures=0
check() {  # check DESCRIPTION CMD...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what" >&2
        failures=$((failures + 1))
    fi
}
fail() { echo "FAIL: $*" >&2; exit 1; }

require wine wineboot wineserver "$mingw" python3 pgrep
[ $# -le 1 ] || { echo "usage: $0 [SETUP.EXE | STAGE_DIR]" >&2; exit 2; }
if [ $# -eq 0 ] || [ -d "$1" ]; then require makensis; fi

WORK=$(mktemp -d -t lexor-installer.XXXXXX) || exit 1
export WINEPREFIX=$WORK/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A silent install opens no window; no X server of the caller's is needed.
# Wine turns the arguments into UTF-16 by the locale.
unset DISPLAY WAYLAND_DISPLAY
export LC_ALL=C.UTF-8
cleanup() {
    local rc=$?
    # Ends every process of this prefix (and only of this prefix).
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
    rm -rf "$WORK"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A small program, built for Windows: the stand-in lexor.exe, and the
# running program when the test needs one. --autostart on|off writes or
# deletes the Run value "Lexor", as the program does: not one that starts
# another program that is there; --stay FILE runs until FILE exists and
# first creates FILE.started.
cat >"$WORK/standin.c" <<'EOF'
#include <windows.h>
#include <wchar.h>

static const wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

static int exists(const wchar_t *path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

static int autostart(int on) {
    wchar_t self[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, self, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 3;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, NULL, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, NULL, &key, NULL) !=
        ERROR_SUCCESS)
        return 3;
    wchar_t value[MAX_PATH + 3] = {0};
    DWORD type, size = sizeof(value) - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"Lexor", NULL, &type, (BYTE *)value, &size) == ERROR_SUCCESS && type == REG_SZ) {
        wchar_t *starts = value;
        if (*starts == L'"') {
            wchar_t *end = wcschr(++starts, L'"');
            if (end) *end = 0;
        }
        if (_wcsicmp(starts, self) != 0 && exists(starts)) {
            RegCloseKey(key);
            return on ? 1 : 0;
        }
    }
    LONG rc;
    if (on) {
        swprintf(value, MAX_PATH + 3, L"\"%ls\"", self);
        rc = RegSetValueExW(key, L"Lexor", 0, REG_SZ, (const BYTE *)value,
                            (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
    } else {
        rc = RegDeleteValueW(key, L"Lexor");
        if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? 0 : 3;
}

// --texts FILE: waits for a dialog titled "... Lexor ..." of another
// program, writes the text of every control in it to FILE (UTF-8, one a
// line), then presses its Cancel button.
static HWND dialog;
static BOOL CALLBACK findDialog(HWND w, LPARAM self) {
    wchar_t title[256];
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != (DWORD)self && IsWindowVisible(w) && GetWindowTextW(w, title, 256) > 0 && wcsstr(title, L"Lexor")) {
        dialog = w;
        return FALSE;
    }
    return TRUE;
}
static BOOL CALLBACK writeText(HWND w, LPARAM file) {
    wchar_t text[4096];
    char utf8[16384];
    DWORD_PTR n = 0;
    if (SendMessageTimeoutW(w, WM_GETTEXT, 4096, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &n) && n > 0) {
        int len = WideCharToMultiByte(CP_UTF8, 0, text, (int)n, utf8, sizeof(utf8) - 1, NULL, NULL);
        utf8[len++] = '\n';
        DWORD written;
        WriteFile((HANDLE)file, utf8, (DWORD)len, &written, NULL);
    }
    return TRUE;
}
static BOOL CALLBACK findTop(HWND w, LPARAM found) {
    wchar_t text[8];
    if (GetDlgCtrlID(w) == 1006 && SendMessageTimeoutW(w, WM_GETTEXT, 8, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, NULL) &&
        text[0]) {
        *(HWND *)found = w;
        return FALSE;
    }
    return TRUE;
}
static int texts(const wchar_t *path) {
    // Until the page is shown: its text on top (control 1006 on NSIS's
    // pages) is set then.
    HWND top = NULL;
    for (int i = 0; i < 1200 && !top; ++i) {
        if (!dialog) EnumWindows(findDialog, (LPARAM)GetCurrentProcessId());
        if (dialog) EnumChildWindows(dialog, findTop, (LPARAM)&top);
        if (!top) Sleep(100);
    }
    if (!top) return 4;
    HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE) return 3;
    EnumChildWindows(dialog, writeText, (LPARAM)f);
    CloseHandle(f);
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    return 0;
}

int wmain(int argc, wchar_t **argv) {
    if (argc == 3 && wcscmp(argv[1], L"--texts") == 0) return texts(argv[2]);
    if (argc == 3 && wcscmp(argv[1], L"--autostart") == 0) {
        if (wcscmp(argv[2], L"on") == 0) return autostart(1);
        if (wcscmp(argv[2], L"off") == 0) return autostart(0);
    }
    if (argc == 3 && wcscmp(argv[1], L"--stay") == 0) {
        wchar_t started[MAX_PATH];
        if (wcslen(argv[2]) + 9 > MAX_PATH) return 2;
        wcscpy(started, argv[2]);
        wcscat(started, L".started");
        HANDLE f = CreateFileW(started, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        if (f == INVALID_HANDLE_VALUE) return 3;
        CloseHandle(f);
        // Bounded, so a test that dies never leaves it running for long.
        for (int i = 0; i < 1200 && !exists(argv[2]); ++i) Sleep(100);
        return 0;
    }
    return 2;
}
EOF
"$mingw" -O2 -municode -mwindows -o "$WORK/standin.exe" "$WORK/standin.c" ||
    fail "the stand-in program does not build"

# ---- the installer
setup=${1:-}
if [ -z "$setup" ] || [ -d "$setup" ]; then
    stage=$setup
    if [ -z "$stage" ]; then
        # A stand-in of the deployed folder, with a plugin folder and a
        # file name with Cyrillic letters and a space.
        stage=$WORK/stage
        mkdir -p "$stage/platforms" "$stage/styles"
        cp "$WORK/standin.exe" "$stage/lexor.exe"
        cp "$WORK/standin.exe" "$stage/lexor-dict.exe"
        for f in Qt6Core.dll qt.conf qtbase_ru.qm main.lofw lexor-help.html "Справка по словам.txt" \
                 platforms/qwindows.dll styles/qwindowsvistastyle.dll; do
            printf 'stand-in %s\r\n' "$f" >"$stage/$f"
        done
        cp "$root/LICENSE" "$stage/"
        # The version header as the build makes it, with a version of its own.
        mkdir -p "$WORK/build/generated/version"
        sed -e 's/@PROJECT_NAME@/Lexor/g' -e 's/@PROJECT_VERSION_MAJOR@/4/g' -e 's/@PROJECT_VERSION_MINOR@/2/g' \
            -e 's/@LEXOR_VERSION_STAGE@/test/g' -e 's/@LEXOR_BUILD_NUMBER@/420/g' -e 's/@[A-Z_]*@/x/g' \
            "$root/cores/version/version.h.in" >"$WORK/build/generated/version/version.h"
        export LEXOR_WIN_BUILD=$WORK/build
    fi
    LEXOR_DIST=$WORK/dist "$root/scripts/windows.sh" --installer "$stage" || fail "windows.sh --installer failed"
    setup=$(find "$WORK/dist" -name 'lexor-*-setup.exe' | head -n 1)
    [ "$stage" != "$WORK/stage" ] || [ "$(basename "$setup")" = lexor-4.2-test-setup.exe ] ||
        fail "the installer's name carries the version of the header: $setup"

    # The zip of the same folder, while it is at hand: everything under
    # one top folder named like the installer, and the same bytes however
    # old the files are.
    zip_of() { LEXOR_DIST=$WORK/dist "$root/scripts/windows.sh" --zip "$1" >/dev/null && find "$WORK/dist" -name '*.zip'; }
    zip=$(zip_of "$stage") || fail "windows.sh --zip failed"
    top=$(basename "$setup" -setup.exe)
    check "the zip is named like the installer" test "$(basename "$zip")" = "$top-windows-x64.zip"
    listed=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
    expected=$( (cd "$stage" && find . -mindepth 1 -type d -printf "$top/%P/\n" -o -printf "$top/%P\n"; echo "$top/") | LC_ALL=C sort)
    check "it holds the folder's files under $top/" test "$(LC_ALL=C sort <<<"$listed")" = "$expected"
    sum=$(sha256sum <"$zip")
    cp -R "$stage" "$WORK/stage-copy"
    find "$WORK/stage-copy" -exec touch -d '2001-02-03' {} +
    check "it comes out the same from files of another date" test "$(sha256sum <"$(zip_of "$WORK/stage-copy")")" = "$sum"
    rm -rf "$WORK/stage-copy"
else
    stage=
fi
[ -f "$setup" ] || fail "no installer $setup"
echo "installer: $setup"

# ---- a fresh prefix
wineboot -i >"$WORK/wineboot.log" 2>&1 || { cat "$WORK/wineboot.log"; fail "wineboot failed"; }
timeout 300 wineserver -w || fail "Wine did not settle after wineboot"
# Windows without an X server: Wine's null display driver, for the one
# page the test reads.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || fail "no null display driver"
# winepath: Windows path -> Unix path in the prefix.
unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
LOCALAPPDATA_W=$(win_env LOCALAPPDATA)
APPDATA_W=$(win_env APPDATA)
INSTDIR=$(unix_path "$LOCALAPPDATA_W\\Programs\\Lexor")
USERDATA=$(unix_path "$APPDATA_W\\Lexor")
STARTMENU=$(unix_path "$APPDATA_W\\Microsoft\\Windows\\Start Menu\\Programs")
if [ -z "$INSTDIR" ] || [ -z "$USERDATA" ] || [ -z "$STARTMENU" ]; then
    fail "no folders from Wine ($LOCALAPPDATA_W, $APPDATA_W)"
fi
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Lexor'
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'

# The installers and the uninstaller leave processes behind them:
# a run is over when the prefix has no process left.
settle() { timeout 300 wineserver -w || fail "Wine's processes did not end in 5 minutes"; }
run() {  # run EXE ARGS...: its exit code, once everything it started has ended
    local rc=0
    timeout 300 wine "$@" >>"$WORK/wine.log" 2>&1 || rc=$?
    settle
    return "$rc"
}
# reg_value KEY NAME: a value's data (a DWORD as 0x...), empty when there
# is none. From an export of the key: Wine's console would turn letters
# outside its code page into question marks.
key_file_w=$(wine winepath -w "$WORK/key.reg" 2>/dev/null | tr -d '\r')
reg_value() {
    rm -f "$WORK/key.reg"
    wine reg export "$1" "$key_file_w" /y >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$WORK/key.reg" | tr -d '\r' |
        sed -n -e "s/^\"$2\"=\"\(.*\)\"\$/\1/p" -e "s/^\"$2\"=dword:/0x/p" | sed 's/\\\(.\)/\1/g'
}
setup_w=$(wine winepath -w "$(readlink -f "$setup")" 2>/dev/null | tr -d '\r')

# ---- silent install
run "$setup_w" /S
check "the silent install succeeds (exit code $?)" test $? = 0
check "lexor.exe is in %LOCALAPPDATA%\\Programs\\Lexor" test -f "$INSTDIR/lexor.exe"
check "the uninstaller beside it is uninstall.exe" test -f "$INSTDIR/uninstall.exe"
if [ -n "$stage" ]; then
    missing=$(cd "$stage" && find . -type f | while IFS= read -r f; do cmp -s "$f" "$INSTDIR/$f" || echo "$f"; done)
    check "every file of the folder is installed unchanged${missing:+ (not: $missing)}" test -z "$missing"
fi
check "a Start-menu shortcut Lexor" test -f "$STARTMENU/Lexor.lnk"
# The .lnk holds the target as a Unicode string.
check "the shortcut starts the installed lexor.exe" \
    grep -qa "Programs.Lexor.lexor.exe" <(iconv -f UTF-16LE -t UTF-8 -c "$STARTMENU/Lexor.lnk" 2>/dev/null; cat "$STARTMENU/Lexor.lnk")
[ -f "$INSTDIR/lexor-help.html" ] &&
    check "a Start-menu shortcut to the help page" test -f "$STARTMENU/Lexor — справка.lnk"
instdir_w="$LOCALAPPDATA_W\\Programs\\Lexor"
check "the programs list names Lexor" eval '[[ $(reg_value "$UNINSTALL_KEY" DisplayName) == Lexor\ * ]]'
check "with its version" test -n "$(reg_value "$UNINSTALL_KEY" DisplayVersion)"
check "and its publisher" test -n "$(reg_value "$UNINSTALL_KEY" Publisher)"
check "and its folder" test "$(reg_value "$UNINSTALL_KEY" InstallLocation)" = "$instdir_w"
check "and its icon" test "$(reg_value "$UNINSTALL_KEY" DisplayIcon)" = "$instdir_w\\lexor.exe,0"
check "and how to uninstall" test "$(reg_value "$UNINSTALL_KEY" UninstallString)" = "\"$instdir_w\\uninstall.exe\""
check "and how to uninstall silently, waited for" \
    test "$(reg_value "$UNINSTALL_KEY" QuietUninstallString)" = "\"$instdir_w\\uninstall.exe\" /S _?=$instdir_w"
size=$(reg_value "$UNINSTALL_KEY" EstimatedSize)
check "and its size in KB ($size)" test "$((${size:-0}))" -ge "$(($(du -sk --apparent-size "$INSTDIR" | cut -f1) / 2))"
check "no Modify or Repair" \
    test "$(reg_value "$UNINSTALL_KEY" NoModify) $(reg_value "$UNINSTALL_KEY" NoRepair)" = "0x00000001 0x00000001"
check "lexor.exe --autostart on ran: the Run value names the installed program" \
    test "$(reg_value "$RUN_KEY" Lexor)" = "\"$instdir_w\\lexor.exe\""

# ---- the uninstaller's first page names the folder of the user's files
texts_w=$(wine winepath -w "$WORK/texts.txt" 2>/dev/null | tr -d '\r')
wine "$instdir_w\\uninstall.exe" "_?=$instdir_w" >>"$WORK/wine.log" 2>&1 &
uninstaller=$!
rc=0
timeout 300 wine "$WORK/standin.exe" --texts "$texts_w" >>"$WORK/wine.log" 2>&1 || rc=$?
check "the uninstaller shows its page (exit code $rc)" test "$rc" = 0
wait "$uninstaller"
settle
check "which says that the user's files stay in $APPDATA_W\\Lexor" \
    grep -qF "в папке $APPDATA_W\\Lexor останутся" "$WORK/texts.txt"
check "and cancelled, leaves the program" test -f "$INSTDIR/lexor.exe" -a -f "$INSTDIR/uninstall.exe"

# ---- the user's files, as the installed program keeps them
mkdir -p "$USERDATA"
printf '[Main]\r\nDictionary=main.lofw\r\n' >"$USERDATA/lexor.ini"
printf 'my words\r\n' >"$USERDATA/main.lofw"
printf 'more words\r\n' >"$USERDATA/Мои слова.lofw"
# The progress store with its journal, as SQLite leaves them open.
for f in lexor-progress.sqlite lexor-progress.sqlite-wal lexor-progress.sqlite-shm; do
    printf 'SQLite format 3\0%s' "$f" >"$USERDATA/$f"
done
user_files() { (cd "$USERDATA" && find . -type f -exec sha256sum {} + | LC_ALL=C sort); }
user_before=$(user_files)

# install_state FOLDER: what an install is, to see that a refusal changed
# nothing: its folder's files, the shortcuts, the list entry, the Run value.
install_state() {
    (cd "$1" 2>/dev/null && find . -type f -exec sha256sum {} + | LC_ALL=C sort)
    find "$STARTMENU" -iname 'Lexor*' | LC_ALL=C sort
    wine reg query "$UNINSTALL_KEY" 2>/dev/null | tr -d '\r'
    reg_value "$RUN_KEY" Lexor
}

# The stand-in plays the running program in lexor.exe's place (the real one
# would want a desktop): Windows holds every running program's file alike.
stop_w=$(wine winepath -w "$WORK/stop" 2>/dev/null | tr -d '\r')
start_running() {  # start_running FOLDER FOLDER_W: the program runs from there
    rm -f "$WORK/stop" "$WORK/stop.started"
    cp "$WORK/standin.exe" "$1/lexor.exe"
    wine "$2\\lexor.exe" --stay "$stop_w" >>"$WORK/wine.log" 2>&1 &
    running=$!
    for _ in $(seq 600); do [ -f "$WORK/stop.started" ] && break; sleep 0.1; done
    check "lexor.exe runs from $2" test -f "$WORK/stop.started"
}
stop_running() { touch "$WORK/stop"; wait "$running"; settle; }
# An uninstaller started without _?= runs on in a copy of itself; it has
# ended when no such copy of this prefix is left.
handoff_ended() {
    local pid
    for pid in $(pgrep -f '~nsu.*Un\.exe' 2>/dev/null); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 1
    done
    return 0
}

# ---- a running Lexor is neither replaced nor removed: each try fails and
# changes nothing
start_running "$INSTDIR" "$instdir_w"
# One of the program's files, marked to see whether it is replaced.
marked=$INSTDIR/$(cd "$INSTDIR" && find . -maxdepth 1 -type f ! -name lexor.exe ! -name uninstall.exe | LC_ALL=C sort | head -n 1)
printf 'changed\r\n' >"$marked"
state=$(install_state "$INSTDIR")
rc=0
timeout 300 wine "$setup_w" /S >>"$WORK/wine.log" 2>&1 || rc=$?
check "a silent install over the running program fails (exit code $rc)" test "$rc" -ne 0
check "and leaves the install as it was" test "$(install_state "$INSTDIR")" = "$state"
rc=0
timeout 300 wine "$instdir_w\\uninstall.exe" /S "_?=$instdir_w" >>"$WORK/wine.log" 2>&1 || rc=$?
check "the list's silent uninstall of the running program fails (exit code $rc)" test "$rc" -ne 0
check "and leaves the install as it was" test "$(install_state "$INSTDIR")" = "$state"
# Without _?= the exit code only says that the copy started.
timeout 300 wine "$instdir_w\\uninstall.exe" /S >>"$WORK/wine.log" 2>&1
for _ in $(seq 600); do handoff_ended && break; sleep 0.5; done
check "a silent uninstall without _?= has ended" handoff_ended
check "and has left the install as it was" test "$(install_state "$INSTDIR")" = "$state"
stop_running

# ---- an upgrade: the same installer over the install
printf 'stale plugin\r\n' >"$INSTDIR/platforms/qold.dll"
run "$setup_w" /S
check "the silent upgrade succeeds (exit code $?)" test $? = 0
check "it replaces the program's files" test "$(cat "$marked")" != $'changed\r'
check "and drops plugins the program no longer ships" test ! -e "$INSTDIR/platforms/qold.dll"
check "and keeps the user's files in %APPDATA%\\Lexor" test "$(user_files)" = "$user_before"

# ---- silent uninstall, with the command the programs list gives: done
# when it returns, but for the uninstaller itself, which its copy takes
rc=0
timeout 300 wine "$instdir_w\\uninstall.exe" /S "_?=$instdir_w" >>"$WORK/wine.log" 2>&1 || rc=$?
left=$(cd "$INSTDIR" 2>/dev/null && find . -mindepth 1 ! -name uninstall.exe)
check "the list's silent uninstall succeeds (exit code $rc)" test "$rc" = 0
check "the program is gone when it returns${left:+ (left: $left)}" test -z "$left"
settle
left=$(find "$INSTDIR" 2>/dev/null)
check "then the install folder is gone${left:+ (left: $left)}" test ! -e "$INSTDIR"
check "the Start-menu shortcuts are gone" test -z "$(find "$STARTMENU" -iname 'Lexor*' 2>/dev/null)"
check "the programs list no longer names Lexor" eval '! wine reg query "$UNINSTALL_KEY" >/dev/null 2>&1'
check "lexor.exe --autostart off ran: no Run value" test -z "$(reg_value "$RUN_KEY" Lexor)"
check "the user's files in %APPDATA%\\Lexor stay as they were" test "$(user_files)" = "$user_before"

# ---- an install into another folder, with Cyrillic letters, moves the
# install there: the old copy's files go (not a file of the user's), and
# the list entry, the shortcut and the autostart name the new folder.
# (Wine quotes an argument with a space, and /D= takes no quotes.)
other_w="C:\\Программы\\Лексор"
other=$(unix_path "$other_w")
run "$setup_w" /S
printf 'mine\r\n' >"$INSTDIR/notes.txt"
# Not while the old copy runs.
start_running "$INSTDIR" "$instdir_w"
state=$(install_state "$INSTDIR")
rc=0
timeout 300 wine "$setup_w" /S "/D=$other_w" >>"$WORK/wine.log" 2>&1 || rc=$?
check "installing elsewhere while the installed copy runs fails (exit code $rc)" test "$rc" -ne 0
check "and leaves the install as it was" test "$(install_state "$INSTDIR")" = "$state"
check "and writes nothing into the other folder" test ! -e "$other"
stop_running
run "$setup_w" /S "/D=$other_w"
check "a silent install with /D= into another folder succeeds (exit code $?)" test -f "$other/lexor.exe"
check "it takes the old copy away but for the user's file" \
    test "$(cd "$INSTDIR" 2>/dev/null && find . -mindepth 1)" = ./notes.txt
check "the programs list names the new folder" test "$(reg_value "$UNINSTALL_KEY" InstallLocation)" = "$other_w"
check "the Run value names the new lexor.exe" test "$(reg_value "$RUN_KEY" Lexor)" = "\"$other_w\\lexor.exe\""
# The .lnk holds the target in UTF-16, at any byte offset.
check "the shortcut starts the new lexor.exe" python3 -c \
    'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
    "$STARTMENU/Lexor.lnk" "$other_w\\lexor.exe"
check "the user's files in %APPDATA%\\Lexor stay as they were" test "$(user_files)" = "$user_before"

# ---- the uninstaller started by hand without _?= (its copy does the
# work) keeps a file the user put into the folder, with its folder
printf 'mine\r\n' >"$other/notes.txt"
run "$other_w\\uninstall.exe" /S
check "its uninstall keeps a file the user put there, with its folder" \
    test "$(cd "$other" 2>/dev/null && find . -mindepth 1)" = ./notes.txt
check "and the user's files in %APPDATA%\\Lexor" test "$(user_files)" = "$user_before"

if [ "$failures" -gt 0 ]; then
    echo "--- Wine's output" >&2
    tail -n 40 "$WORK/wine.log" >&2
    echo "$failures checks failed" >&2
    exit 1
fi
echo "all checks passed"
