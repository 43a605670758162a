#!/usr/bin/env bash
# Headless simulation speed and start-up time of orsim:
#  - a whole game with no play input (only "N" once a virtual second, which
#    passes the title, the announcements and the game-over screen, is
#    ignored in play and ends the run at the prompt): virtual seconds of the
#    game per real second, best of three runs;
#  - start-up: real time from starting orsim to its stop on the graphics
#    screen at 0.01 virtual seconds, and to its first key poll; median of 20.
# Usage: bench/sim_speed.sh ORSIM BANK_DIR
set -euo pipefail
orsim=$1 banks=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage() {
  rm -rf "$work/game"
  mkdir -p "$work/game"
  cp "$banks"/{ship,alien,expld,orh0,orh1}.grh "$work/game/"
  printf '\375\000\000\066\000\012\000\000\000\001\000\000\000\000\000\000\000' >"$work/game/orscore.hi"
}

for ((t = 1; t <= 3600; t++)); do echo "at $t char:N"; done >"$work/keys"

best=0
for run in 1 2 3; do
  stage
  start=$EPOCHREALTIME
  line=$("$orsim" --data "$work/game" --keys "$work/keys" | tail -n 1)
  end=$EPOCHREALTIME
  case $line in *stop=farewell*) ;; *) echo "the game did not end at the farewell: $line" >&2; exit 1 ;; esac
  virtual=$(sed -E 's/.* time=([0-9.]+) .*/\1/' <<<"$line")
  speed=$(awk -v v="$virtual" -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", v / (e - s) }')
  printf 'whole game: %.1f virtual s in %.3f real s: %s virtual s per real s\n' \
    "$virtual" "$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')" "$speed"
  (( speed > best )) && best=$speed
done
echo "simulation speed (best of 3): $best virtual s per real s (target above 1000)"

median_ms() {
  local samples=()
  stage
  for _ in $(seq 20); do
    local start end
    start=$EPOCHREALTIME
    "$orsim" --data "$work/game" "$@" >/dev/null
    end=$EPOCHREALTIME
    samples+=("$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", (e - s) * 1000 }')")
  done
  printf '%s\n' "${samples[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
echo "start-up to the first screen: $(median_ms --until-time 0.01) ms (median of 20)"
echo "start-up to the first key poll: $(median_ms --until-poll 1) ms (median of 20)"
