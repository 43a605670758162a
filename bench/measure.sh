#!/usr/bin/env bash
# Measures the desktop window on a virtual X server (Xvfb, xdotool):
#  - CPU use of oranger in the first level announcement's key wait and in the
#    title's flashing, each next to present_only (a minimal SDL2 program that
#    only presents a 320x200 texture at the refresh) over the same 10 s, with
#    the X server's own share;
#  - the present-to-present interval over 10 s of play (median, 99th
#    percentile), from the present log that oranger writes when the
#    environment variable ORANGER_PRESENT_LOG names a file;
#  - key-to-screen latency: from the key event to the first presented frame
#    that shows its effect (the announcement's key wait ending), in several
#    runs;
#  - how soon the window takes events while the program is busy (play, the
#    title tune): Shift presses, which the game never sees, from xdotool to
#    the window's event loop;
#  - pad-to-screen beside key-to-screen: the same key wait left by a virtual
#    pad's A button (ORANGER_VIRTUAL_PAD), from the press and from its
#    arrival in the window.
# Usage: bench/measure.sh [BUILD_DIR]   (default build/bench; takes ~3 minutes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORANGER_BENCH=ON -DORANGER_TESTS=OFF &&
       cmake --build "$build" -j2 --target oranger orsim banks present_only; } >"$build.log" 2>&1; then
  echo "build failed, see $build.log" >&2
  exit 1
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v t="$1" -v hz="$hz" -v s="$2" 'BEGIN {printf "%.1f", 100 * t / hz / s}'; }

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy

stage() {
  mkdir -p "$1"
  cp "$build"/assets/*.grh "$1/"
  printf '\xFD\x00\x00\x36\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00' >"$1/orscore.hi"
}

# Starts oranger in a fresh folder with its present log; sets $game.
start_game() {
  local dir=$work/$1
  stage "$dir"
  (cd "$dir" && ORANGER_PRESENT_LOG="$dir/present.log" exec "$build/oranger" >"$dir/out.txt" 2>&1) &
  game=$!
  pids+=("$game")
  xdotool search --sync --name '^Orbit Ranger$' >/dev/null
}

focus_game() { xdotool search --name '^Orbit Ranger$' windowfocus --sync; }

# CPU of oranger, present_only and the X server over the same 10 s.
measure_cpu() {
  local label=$1
  "$build/bench/present_only" 12 &
  local yardstick=$!
  pids+=("$yardstick")
  sleep 1
  local g0 y0 x0 g1 y1 x1
  g0=$(ticks "$game"); y0=$(ticks "$yardstick"); x0=$(ticks "$xvfb")
  sleep 10
  g1=$(ticks "$game"); y1=$(ticks "$yardstick"); x1=$(ticks "$xvfb")
  wait "$yardstick" || true
  echo "cpu $label: oranger $(percent $((g1 - g0)) 10) %, present_only $(percent $((y1 - y0)) 10) %," \
       "Xvfb (both windows) $(percent $((x1 - x0)) 10) % of one core"
}

stop_game() { kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; }

# 1. The first level announcement: key wait, then the key, then play.
start_game announcement
focus_game
xdotool key x space
sleep 9
log=$work/announcement/present.log
grep -m1 "^renderer" "$log"
measure_cpu "announcement key wait"
focus_game
xdotool key space
sleep 0.5
echo "key-to-screen (announcement to play): $("$root/bench/stats.py" latency "$log")"
key=$(awk '$1 == "key" {t = $2} END {print t / 1e6}' "$log")
for _ in $(seq 10); do
  xdotool key --delay 120 Right Right space Left Left space
done
sleep 1
echo "present interval over 10 s of play: $("$root/bench/stats.py" intervals "$log" "$(awk -v k="$key" 'BEGIN {print k + 0.5}')" "$(awk -v k="$key" 'BEGIN {print k + 10.5}')")"
echo "window takes events during play: $("$root/bench/probe.py" "$log" 20 0.25)"
stop_game

# 2. The title's flashing starts when the title tune has played: the runner
#    knows when (the poll before the first flash), in virtual seconds.
sim=$work/sim
stage "$sim"
flash=$("$build/tools/orsim/orsim" --data "$sim" --until-poll 117 | sed -E 's/.* time=([0-9.]+).*/\1/')
start_game title
focus_game
sleep 8
echo "window takes events during the title tune: $("$root/bench/probe.py" "$work/title/present.log" 20 0.25)"
sleep "$(awk -v f="$flash" 'BEGIN {print f + 3 - 14}')"
measure_cpu "title flashing"
stop_game

# 3. More key-to-screen samples.
samples=()
for run in 1 2 3 4 5; do
  start_game "latency$run"
  focus_game
  xdotool key x space
  sleep 7
  focus_game
  xdotool key space
  sleep 0.5
  samples+=("$("$root/bench/stats.py" latency "$work/latency$run/present.log" | sed 's/latency_ms=//')")
  stop_game
done
echo "key-to-screen over 5 runs (ms): ${samples[*]}"

# 4. The same key wait left by the pad's A button, in as many runs.
pads=()
for run in 1 2 3 4 5; do
  dir=$work/pad$run
  stage "$dir"
  mkfifo "$dir/pad"
  (cd "$dir" && ORANGER_PRESENT_LOG="$dir/present.log" ORANGER_VIRTUAL_PAD="$dir/pad" \
     exec "$build/oranger" >"$dir/out.txt" 2>&1) &
  game=$!
  pids+=("$game")
  xdotool search --sync --name '^Orbit Ranger$' >/dev/null
  focus_game
  echo plug >"$dir/pad"
  xdotool key x space
  sleep 7
  focus_game
  pads+=("$("$root/bench/pad_press.py" "$dir/pad" "$dir/present.log")")
  stop_game
done
echo "pad-to-screen over 5 runs: ${pads[*]}"
