#!/usr/bin/env python3
"""Presses the virtual pad's A button and times it against oranger's
present log.

  pad_press.py PIPE LOG

PIPE is the ORANGER_VIRTUAL_PAD pipe of a running oranger with a pad
plugged in, LOG its ORANGER_PRESENT_LOG. Prints the time from the press to
the first presented frame that shows a change (press_ms), and from the
button's arrival in the window's event loop to that frame (arrival_ms,
measured as bench/stats.py latency measures keys).
"""
import sys
import time


def read(path):
    origin, presents, keys = None, [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] == "origin":
                origin = int(parts[1])
            elif parts and parts[0] == "present":
                presents.append((int(parts[1]) / 1e6, int(parts[2])))
            elif parts and parts[0] == "key":
                keys.append(int(parts[1]) / 1e6)
    return origin, presents, keys


def first_change_after(presents, t):
    before = [c for at, c in presents if at <= t]
    shown = before[-1] if before else -1
    for at, c in presents:
        if at > t and c != shown:
            return at
    sys.exit("no change shown after the press")


def main(pipe, log):
    with open(pipe, "w") as pad:
        pressed = time.monotonic_ns() // 1000
        pad.write("press a\n")
        pad.flush()
        time.sleep(0.1)
        pad.write("release a\n")
        pad.flush()
    time.sleep(0.5)
    origin, presents, keys = read(log)
    press = (pressed - origin) / 1e6
    arrival = [k for k in keys if k >= press]
    if not arrival:
        sys.exit("the press never arrived")
    shown = first_change_after(presents, press)
    print(f"press_ms={(shown - press) * 1000:.2f} arrival_ms={(shown - arrival[0]) * 1000:.2f}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
