#!/usr/bin/env bash
# Starts the program in a headless Wayland session: with XWayland it must
# run through X11 (where it can place its word window), without it on
# Wayland itself; either way it runs and ends in order on SIGTERM. Each
# case runs without a D-Bus session and with one, as on a desktop, where
# Qt's tray talks to the session bus (in a sanitizer build, whatever the
# bus's library keeps at exit must not fail the run).
set -u
lexor=$1
# A missing tool skips the test, except under CI=true where it must not pass
# for a green run.
if ! command -v weston >/dev/null || ! command -v Xwayland >/dev/null || ! command -v dbus-daemon >/dev/null; then
  echo "weston, Xwayland or dbus-daemon missing (scripts/install-deps.sh test installs them)"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
# XWayland makes its socket in /tmp/.X11-unix, which only an X server that
# ran before creates; on a fresh machine it is missing and XWayland fails.
if [ ! -d /tmp/.X11-unix ]; then
  mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || [ -d /tmp/.X11-unix ] || { echo "FAIL: cannot create /tmp/.X11-unix"; exit 1; }
fi

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- weston log"; tail -n 20 "$work/weston.log"; exit 1; }

weston --backend=headless-backend.so --socket=lexor-wl --xwayland --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
# wait_for SECONDS CMD...: polls until CMD succeeds; 1 on time-out.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do ((SECONDS < deadline)) || return 1; sleep 0.1; done
}
wait_for 60 grep -q "xserver listening on display" "$work/weston.log"
xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -n1)
[ -n "$xdisplay" ] || fail "weston did not start XWayland"

folder() {
  local d=$work/$1
  mkdir -p "$d" && cp "$lexor" "$d/lexor"
  printf '[General]\r\nDic=none.lofw\r\n[Status]\r\nWordCount = 7\r\n' > "$d/lexor.ini"
  echo "$d"
}

stop_and_check() {  # pid folder
  kill -TERM "$1"
  wait "$1"; local rc=$?
  [ "$rc" -eq 0 ] || fail "exit code $rc after SIGTERM"
  grep -q "WordCount=7" "$2/lexor.ini" || fail "position not stored: $(cat "$2/lexor.ini")"
}

# A session bus of the test's own; "none" names a bus that is not there, so
# that D-Bus neither finds the caller's session nor starts one.
dbus-daemon --session --address="unix:path=$work/bus" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_for 30 test -S "$work/bus" || fail "the test's D-Bus session did not start: $(cat "$work/dbus.log")"

for bus in none session; do
  if [ $bus = session ]; then address=unix:path=$work/bus; else address=unix:path=$work/no-bus; fi

  # A Wayland session with XWayland: the program's windows live on X11.
  a=$(folder with-xwayland-$bus)
  (cd "$a" && exec env -u QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS="$address" XDG_SESSION_TYPE=wayland \
     WAYLAND_DISPLAY=lexor-wl DISPLAY="$xdisplay" ./lexor) &
  pid=$!; pids+=($pid)
  x11_window() { xwininfo -display "$xdisplay" -root -tree 2>/dev/null | grep -q '("lexor" "lexor")'; }
  wait_for 60 x11_window || fail "no X11 window of the program under XWayland ($bus)"
  kill -0 $pid 2>/dev/null || fail "program ended early ($bus)"
  stop_and_check $pid "$a"
  echo "ok: Wayland session with XWayland runs through X11 (D-Bus: $bus)"

  # Without XWayland the program still starts, on Wayland.
  b=$(folder no-xwayland-$bus)
  (cd "$b" && exec env -u QT_QPA_PLATFORM -u DISPLAY DBUS_SESSION_BUS_ADDRESS="$address" XDG_SESSION_TYPE=wayland \
     WAYLAND_DISPLAY=lexor-wl ./lexor) &
  pid=$!; pids+=($pid)
  # Its quit signals are caught once it has connected to the display.
  catches_sigterm() { (( 0x$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0) & 0x4000 )); }
  wait_for 60 catches_sigterm || fail "program did not come up on Wayland ($bus)"
  kill -0 $pid 2>/dev/null || fail "program did not keep running on Wayland ($bus)"
  if xwininfo -display "$xdisplay" -root -tree 2>/dev/null | grep -q '"lexor" "lexor"'; then
    fail "program used X11 although no DISPLAY was given ($bus)"
  fi
  stop_and_check $pid "$b"
  echo "ok: Wayland session without XWayland runs on Wayland (D-Bus: $bus)"
done
