#!/usr/bin/env bash
# Measures recordings:
#  - the CPU time of oranger over 30 s of play with random keys, with and
#    without --record, in pairs of runs (which goes first alternates) on a virtual X server (Xvfb,
#    xdotool), and the size of each recording of a whole game;
#  - replay exactness: each windowed recording replayed by orsim must end
#    at the recorded poll with the farewell and the same saved high score,
#    and GAMES seeded random headless games recorded by orsim (keys at
#    random times, between polls) must replay to the same summary line,
#    screen, sound log and high-score file.
# Usage: bench/record-cost.sh [BUILD_DIR [RUNS [GAMES]]]
#        (default build/bench, made for Release when new; 3 runs of each
#        kind, 50 games; some 5 minutes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build/bench}")
runs=${2:-3}
games=${3:-50}
# A build folder made before keeps its own settings.
configure=(cmake -S "$root" -B "$build")
[[ -f $build/CMakeCache.txt ]] || configure+=(-DCMAKE_BUILD_TYPE=Release -DORANGER_TESTS=OFF)
if ! { "${configure[@]}" && cmake --build "$build" -j2 --target oranger orsim banks; } >"$build.log" 2>&1; then
  echo "build failed, see $build.log" >&2
  exit 1
fi
orsim=$build/tools/orsim/orsim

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

printf '\xFD\x00\x00\x36\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00' >"$work/fresh.hi"
printf '\xFD\x00\x00\x36\x00\x0A\x00\x99\x00\x01\x00\x00\x00\x00\x00\x00\x00' >"$work/other.hi"
stage() {
  mkdir -p "$1"
  cp "$build"/assets/*.grh "$1/"
  cp "$work/fresh.hi" "$1/orscore.hi"
}

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=("$!")
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy

# The same 300 keys, one every 0.1 s, for every run.
keys=$(python3 -c 'import random; r = random.Random(7); print(" ".join(r.choice(["Left", "Right", "space"]) for _ in range(300)))')

# One game: title, announcement, 30 s of keys (CPU measured over them), then
# out through ESC, the game-over screen and "n". Prints the CPU seconds.
play() {
  local dir=$1
  shift
  (cd "$dir" && exec "$build/oranger" "$@" >out.txt 2>&1) &
  local game=$!
  pids+=("$game")
  local window
  window=$(xdotool search --sync --name '^Orbit Ranger$' | head -n1)
  sleep 3
  xdotool windowfocus --sync "$window" key space
  sleep 1.5
  xdotool key space
  sleep 1
  local before after
  before=$(ticks "$game")
  # shellcheck disable=SC2086
  xdotool key --delay 100 $keys
  after=$(ticks "$game")
  xdotool key Escape
  sleep 2
  xdotool key space
  sleep 1
  xdotool key n
  wait "$game" || true
  awk -v t="$((after - before))" -v hz="$hz" 'BEGIN {printf "%.2f", t / hz}'
}

exact=0
echo "CPU over 30 s of play (seconds of CPU), and the recording of each whole game:"
for run in $(seq "$runs"); do
  stage "$work/plain$run"
  stage "$work/rec$run"
  # Which goes first alternates, so that a drift of the machine's load
  # does not favour one.
  if ((run % 2)); then
    plain=$(play "$work/plain$run")
    recorded=$(play "$work/rec$run" --record run.keys)
  else
    recorded=$(play "$work/rec$run" --record run.keys)
    plain=$(play "$work/plain$run")
  fi
  file=$work/rec$run/run.keys
  size=$(wc -c <"$file")
  lines=$(grep -c '^poll ' "$file")
  end=$(sed -n 's/^# end \([0-9]*\) .*/\1/p' "$file")
  # The replay's folder starts from another high score: the recording's
  # header decides, and a new high score is saved alike.
  stage "$work/replay$run"
  cp "$work/other.hi" "$work/replay$run/orscore.hi"
  summary=$("$orsim" --data "$work/replay$run" --keys "$file" | tail -n1)
  expected=$work/rec$run/orscore.hi
  cmp -s "$expected" "$work/fresh.hi" && expected=$work/other.hi
  saved_same=no
  cmp -s "$work/replay$run/orscore.hi" "$expected" && saved_same=yes
  verdict=differs
  if [[ $summary == "polls=$end "*" stop=farewell" && $saved_same == yes ]]; then
    verdict=identical
    exact=$((exact + 1))
  fi
  echo "  run $run: plain $plain s, recorded $recorded s; recording $size bytes, $lines keys; replay $verdict ($summary)"
done
echo "windowed recordings replayed to the recorded end: $exact of $runs"

same=0
for seed in $(seq "$games"); do
  dir=$work/game$seed
  stage "$dir/played"
  stage "$dir/replayed"
  python3 - "$seed" >"$dir/keys" <<'PY'
import random, sys
r = random.Random(int(sys.argv[1]))
# No "j": a game that could start again might never reach the farewell.
keys = ["left", "right", "space", "space", "char:K", "up", "char:n", "esc"]
print("at 3 space\nat 4.5 space")
for _ in range(r.randrange(50, 400)):
    print(f"at {r.uniform(5, 90):.6f} {r.choice(keys)}")
print("at 92 esc\nat 94 space\nat 96 char:n")
PY
  for side in played replayed; do
    if [[ $side == played ]]; then
      extra=(--keys "$dir/keys" --record "$dir/run.keys")
    else
      extra=(--keys "$dir/run.keys")
    fi
    "$orsim" --data "$dir/$side" "${extra[@]}" --dump-screen "$dir/$side.screen" --sound-log "$dir/$side.sounds" |
      tail -n1 >"$dir/$side.summary"
  done
  if cmp -s "$dir/played.summary" "$dir/replayed.summary" && cmp -s "$dir/played.screen" "$dir/replayed.screen" &&
     cmp -s "$dir/played.sounds" "$dir/replayed.sounds" &&
     cmp -s "$dir/played/orscore.hi" "$dir/replayed/orscore.hi"; then
    same=$((same + 1))
  else
    echo "  game $seed differs: $(cat "$dir/played.summary") / $(cat "$dir/replayed.summary")"
  fi
done
echo "seeded random headless games replayed to an identical end: $same of $games"

# The recorder alone: the very same headless game (ten minutes of play with
# 3000 keys) run with and without --record, CPU seconds of each of 5 runs.
dir=$work/long
stage "$dir"
python3 - >"$work/long.keys" <<'PY'
import random
r = random.Random(1)
print("at 3 space\nat 4.5 space")
for _ in range(3000):
    print(f"at {r.uniform(5, 600):.6f} {r.choice(['left', 'right', 'space'])}")
print("at 602 esc\nat 604 space\nat 606 char:n")
PY
for mode in plain recorded; do
  extra=()
  [[ $mode == recorded ]] && extra=(--record "$work/long.rec")
  cpu=()
  for _ in 1 2 3 4 5; do
    cp "$work/fresh.hi" "$dir/orscore.hi"
    TIMEFORMAT=%3U+%3S
    t=$( { time "$orsim" --data "$dir" --keys "$work/long.keys" "${extra[@]}" >/dev/null; } 2>&1 )
    cpu+=("$(awk -v t="$t" 'BEGIN {split(t, p, "+"); printf "%.3f", p[1] + p[2]}')")
  done
  echo "the same headless game, $mode: ${cpu[*]} s of CPU"
done
echo "its recording: $(wc -c <"$work/long.rec") bytes, $(grep -c '^poll ' "$work/long.rec") keys"
