#!/usr/bin/env bash
# Starts the program in a headless Wayland session: with XWayland it must
# run through X11 (where it can place its word window), without it on
# Wayland itself; either way it runs and ends in order on SIGTERM.
set -u
lexor=$1
command -v weston >/dev/null && command -v Xwayland >/dev/null || { echo "weston or Xwayland missing"; exit 77; }

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- weston log"; tail -n 20 "$work/weston.log"; exit 1; }

weston --backend=headless-backend.so --socket=lexor-wl --xwayland --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q "xserver listening on display" "$work/weston.log" && break; sleep 0.1; done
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

# A Wayland session with XWayland: the program's windows live on X11.
a=$(folder with-xwayland)
(cd "$a" && exec env -u QT_QPA_PLATFORM XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=lexor-wl DISPLAY="$xdisplay" ./lexor) &
pid=$!; pids+=($pid)
found=""
for _ in $(seq 100); do
  xwininfo -display "$xdisplay" -root -tree 2>/dev/null | grep -q '("lexor" "lexor")' && { found=1; break; }
  sleep 0.1
done
[ -n "$found" ] || fail "no X11 window of the program under XWayland"
kill -0 $pid 2>/dev/null || fail "program ended early"
stop_and_check $pid "$a"
echo "ok: Wayland session with XWayland runs through X11"

# Without XWayland the program still starts, on Wayland.
b=$(folder no-xwayland)
(cd "$b" && exec env -u QT_QPA_PLATFORM -u DISPLAY XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=lexor-wl ./lexor) &
pid=$!; pids+=($pid)
sleep 3
kill -0 $pid 2>/dev/null || fail "program did not keep running on Wayland"
if xwininfo -display "$xdisplay" -root -tree 2>/dev/null | grep -q '"lexor" "lexor"'; then
  fail "program used X11 although no DISPLAY was given"
fi
stop_and_check $pid "$b"
echo "ok: Wayland session without XWayland runs on Wayland"
