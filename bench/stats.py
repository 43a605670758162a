#!/usr/bin/env python3
"""Reads a present log of oranger (ORANGER_PRESENT_LOG) and prints figures.

  stats.py intervals LOG FROM TO    present-to-present intervals between the
                                    times FROM and TO (seconds of the log):
                                    count, median and 99th percentile in ms
  stats.py latency LOG              for the last key event: the time to the
                                    first present that shows a change, in ms
"""
import sys


def read(path):
    presents, keys = [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts and parts[0] == "present":
                presents.append((int(parts[1]) / 1e6, int(parts[2])))
            elif parts and parts[0] == "key":
                keys.append(int(parts[1]) / 1e6)
    return presents, keys


def percentile(values, p):
    values = sorted(values)
    index = min(len(values) - 1, max(0, int(round(p / 100 * (len(values) - 1)))))
    return values[index]


def intervals(path, start, end):
    presents, _ = read(path)
    times = [t for t, _ in presents if start <= t <= end]
    gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
    if not gaps:
        sys.exit("no presents in that time")
    print(f"presents={len(times)} median_ms={percentile(gaps, 50):.2f} "
          f"p99_ms={percentile(gaps, 99):.2f} max_ms={max(gaps):.2f}")


def latency(path):
    presents, keys = read(path)
    if not keys:
        sys.exit("no key in the log")
    key = keys[-1]
    before = [c for t, c in presents if t <= key]
    shown = before[-1] if before else -1
    for t, c in presents:
        if t > key and c != shown:
            print(f"latency_ms={(t - key) * 1000:.2f}")
            return
    sys.exit("no change shown after the key")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "intervals":
        intervals(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
    elif len(sys.argv) == 3 and sys.argv[1] == "latency":
        latency(sys.argv[2])
    else:
        sys.exit(__doc__)
