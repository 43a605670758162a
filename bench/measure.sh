#!/usr/bin/env bash
# Measures the desktop window on a virtual X server (Xvfb, 24-bit, xdotool):
#  - CPU use of oranger in the first level announcement's key wait and in the
#    title's flashing, each next to present_only (a minimal SDL2 program that
#    only presents a 320x200 texture at the refresh) over the same 10 s, with
#    the X server's own share;
#  - 10 s of play in a 960x720 window and in a window filling a 1920x1080
#    screen, from the present log that oranger writes when the environment
#    variable ORANGER_PRESENT_LOG names a file: late frames, the present
#    interval and the frame cost (see stats.py), and oranger's CPU use; each
#    followed by the yardstick, present_only --upload, for 10 s in a window
#    of the same size, with the same figures;
#  - key-to-screen latency: from the key event to the first presented frame
#    that shows its effect (the announcement's key wait ending), in several
#    runs;
#  - how soon the window takes events while the program is busy (play, the
#    title tune): Shift presses, which the game never sees, from xdotool to
#    the window's event loop;
#  - pad-to-screen beside key-to-screen: the same key wait left by a virtual
#    pad's A button (ORANGER_VIRTUAL_PAD), from the press and from its
#    arrival in the window.
# Without a window manager the fullscreen toggle cannot change the window's
# size, so "fullscreen" is a window moved to the corner and sized to the
# screen, which the renderer draws the same way.
# Usage: bench/measure.sh [BUILD_DIR]   (default build/bench; takes ~5 minutes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
mkdir -p "$(dirname "$build")"
if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORANGER_BENCH=ON -DORANGER_TESTS=OFF &&
       cmake --build "$build" -j2 --target oranger orsim banks present_only; } >"$build.log" 2>&1; then
  echo "build failed, see $build.log" >&2
  exit 1
fi

work=$(mktemp -d)
# The game remembers its settings here, not in the settings of whoever measures.
export XDG_CONFIG_HOME=$work/config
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
stats() { "$root/bench/stats.py" "$@" | sed 's/^/  /'; }

# Starts a virtual X server with a screen of WIDTHxHEIGHT; sets $xvfb.
start_display() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$work/display" 2>/dev/null &
  xvfb=$!
  pids+=("$xvfb")
  for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display")"
}
stop_display() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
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
stop_game() { kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; }
# The window with this title moved to the screen's corner and sized to it.
fill_screen() { xdotool search --name "$1" windowmove 0 0 windowsize "$2" "$3"; }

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

# Ends the announcement's key wait in the running game and plays for 10 s,
# then prints the figures of those 10 s. Sets $key (the key's time in the log).
play_figures() {
  local label=$1 log=$2
  focus_game
  xdotool key space
  sleep 0.5
  key=$(awk '$1 == "key" {t = $2} END {print t / 1e6}' "$log")
  local g0 x0 g1 x1
  (for _ in $(seq 14); do xdotool key --delay 120 Right Right space Left Left space; done) &
  local keys=$!
  g0=$(ticks "$game"); x0=$(ticks "$xvfb")
  sleep 10
  g1=$(ticks "$game"); x1=$(ticks "$xvfb")
  wait "$keys" || true
  echo "10 s of play, $label: cpu oranger $(percent $((g1 - g0)) 10) %, Xvfb $(percent $((x1 - x0)) 10) % of one core"
  grep -m1 "^prescale" "$log" | sed 's/^/  /'
  stats frames "$log" "$(awk -v k="$key" 'BEGIN {print k + 0.5}')" "$(awk -v k="$key" 'BEGIN {print k + 10.5}')"
}

# The yardstick alone for 10 s (after a second to settle), uploading a new
# picture every refresh, in a window of WIDTH x HEIGHT (960x720 unless given).
yardstick_figures() {
  local log=$work/yardstick-$1.log
  "$build/bench/present_only" 11.5 --upload --log "$log" &
  local yardstick=$!
  pids+=("$yardstick")
  sleep 0.5
  if [[ $# -eq 3 ]]; then fill_screen '^Present only$' "$2" "$3"; fi
  sleep 1
  local y0 x0 y1 x1
  y0=$(ticks "$yardstick"); x0=$(ticks "$xvfb")
  sleep 10
  y1=$(ticks "$yardstick"); x1=$(ticks "$xvfb")
  wait "$yardstick" || true
  echo "yardstick (present_only --upload), $1: cpu $(percent $((y1 - y0)) 10) %, Xvfb $(percent $((x1 - x0)) 10) % of one core"
  stats frames "$log" 1.5 11.5
}

echo "load: $(uptime)"
start_display 1280x1024

# 1. The first level announcement: key wait, then the key, then play.
start_game announcement
focus_game
xdotool key x space
sleep 9
log=$work/announcement/present.log
grep -m1 "^renderer" "$log"
measure_cpu "announcement key wait"
play_figures 960x720 "$log"
echo "key-to-screen (announcement to play): $("$root/bench/stats.py" latency "$log")"
echo "window takes events during play: $("$root/bench/probe.py" "$log" 20 0.25)"
stop_game
yardstick_figures 960x720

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
stop_display

# 5. Play and the yardstick filling a 1920x1080 screen.
start_display 1920x1080
start_game fullscreen
focus_game
xdotool key x space
sleep 7
fill_screen '^Orbit Ranger$' 1920 1080
sleep 1
play_figures 1920x1080 "$work/fullscreen/present.log"
stop_game
yardstick_figures 1920x1080 1920 1080
echo "load: $(uptime)"
