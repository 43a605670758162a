#!/usr/bin/env python3
"""Measures how soon the window takes key events, whatever the program does.

  probe.py LOG COUNT INTERVAL

Sends COUNT presses of the Shift key (which the game never sees) with
xdotool, INTERVAL seconds apart, to the focused window of a running oranger
that writes the present log LOG, and prints the time from each send to the
window's "key" line: median and maximum in ms. The times include xdotool's
own start, so they are an upper bound.
"""
import subprocess
import sys
import time


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    log, count, interval = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    sent = []
    for _ in range(count):
        sent.append(time.monotonic())
        subprocess.run(["xdotool", "key", "shift"], check=True)
        time.sleep(interval)
    time.sleep(0.2)
    origin, keys = None, []
    with open(log) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] == "origin":
                origin = int(parts[1]) / 1e6
            elif parts and parts[0] == "key":
                keys.append(int(parts[1]) / 1e6)
    if origin is None:
        sys.exit("no origin line in the log")
    arrived = [origin + k for k in keys]
    delays = []
    for t in sent:
        later = [a for a in arrived if a >= t]
        if later:
            delays.append((min(later) - t) * 1000)
    if len(delays) < count:
        sys.exit(f"only {len(delays)} of {count} keys arrived")
    delays.sort()
    print(f"samples={len(delays)} median_ms={delays[len(delays) // 2]:.1f} max_ms={delays[-1]:.1f}")


if __name__ == "__main__":
    main()
