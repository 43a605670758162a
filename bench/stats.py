#!/usr/bin/env python3
"""Reads a present log (oranger's ORANGER_PRESENT_LOG, or present_only's
--log) and prints figures.

  stats.py frames LOG FROM TO       between the times FROM and TO (seconds of
                                    the log): late frames (see late_frames),
                                    the present-to-present interval (all, and
                                    only while the picture changes at every
                                    refresh) and the frame cost, each as
                                    median, 99th percentile and worst in ms,
                                    and the same for each of the frame's
                                    parts
  stats.py intervals LOG FROM TO    present-to-present intervals only
  stats.py latency LOG              for the last key event: the time to the
                                    first present that shows a change, in ms
"""
import bisect
import sys
from dataclasses import dataclass, field


@dataclass
class Present:
    time: float          # seconds of the log, when the present returned
    changes: int         # the display's change count it shows
    parts: tuple = ()    # ms: whole frame, taking, drawing, presenting


@dataclass
class Log:
    period: float = 1 / 60
    dues: list = field(default_factory=list)       # (grid point, change count)
    presents: list = field(default_factory=list)   # Present, in time order
    keys: list = field(default_factory=list)


def read(path):
    log = Log()
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "renderer" and "refresh" in parts:
                log.period = 1 / float(parts[parts.index("refresh") + 1])
            elif parts[0] == "due":
                log.dues.append((int(parts[1]) / 1e6, int(parts[2])))
            elif parts[0] == "present":
                log.presents.append(Present(int(parts[1]) / 1e6, int(parts[2]),
                                            tuple(int(p) / 1000 for p in parts[3:])))
            elif parts[0] == "key":
                log.keys.append(int(parts[1]) / 1e6)
    return log


def percentile(values, p):
    values = sorted(values)
    index = min(len(values) - 1, max(0, int(round(p / 100 * (len(values) - 1)))))
    return values[index]


def late_frames(dues, presents, period):
    """Counts late frames: refreshes that had a change to show but did not
    show it within that refresh.

    A grid point (a "due" line) has a change to show when the display's
    change count then differs from the one shown by the last present at or
    before it. Its frame is on time when a present of a newer count returns
    before the next grid point (grid point + period), and late otherwise.
    Grid points the window skipped because it was behind (a gap of more than
    1.5 periods to the next grid point with no other present in it) are
    refreshes that showed nothing new: each counts as a late frame when the
    grid point after the gap had a change. A frame shown early for a key
    starts the grid anew from itself: only the time after it counts then.

    `dues` are (time, change count), `presents` Present in time order, times
    in seconds. Returns (late, refreshes with a change)."""
    times = [p.time for p in presents]
    late = with_change = 0
    previous = None
    previous_changed = False  # whether the previous grid point presented
    for due, changes in dues:
        before = bisect.bisect_right(times, due)
        shown = presents[before - 1].changes if before > 0 else None
        if changes == shown:
            previous, previous_changed = due, False
            continue
        with_change += 1
        following = presents[before] if before < len(presents) else None
        if following is None or following.time > due + period or following.changes == shown:
            late += 1
        if previous is not None and due - previous > 1.5 * period:
            inside = times[bisect.bisect_right(times, previous):bisect.bisect_left(times, due)]
            # More presents than the previous grid point's own: an early one.
            start = inside[-1] if len(inside) > (1 if previous_changed else 0) else previous
            skipped = round((due - start) / period) - 1
            if skipped > 0:
                with_change += skipped
                late += skipped
        previous, previous_changed = due, True
    return late, with_change


def busy_intervals(dues, presents):
    """Present-to-present intervals in ms, leaving out those in which the
    window had nothing new to show: a grid point between the two presents
    (or a missing "due" log) whose change count was already on the screen.
    A program that draws nothing for a while presents nothing, and that is
    no stall of the window."""
    due_times = [d[0] for d in dues]
    gaps = []
    for a, b in zip(presents, presents[1:]):
        first = bisect.bisect_right(due_times, a.time)
        last = bisect.bisect_left(due_times, b.time)
        if any(dues[i][1] == a.changes for i in range(first, last)):
            continue
        gaps.append((b.time - a.time) * 1000)
    return gaps


def ms(values):
    return (f"median_ms={percentile(values, 50):.2f} p99_ms={percentile(values, 99):.2f} "
            f"max_ms={max(values):.2f}")


def frames(path, start, end):
    log = read(path)
    presents = [p for p in log.presents if start <= p.time <= end]
    if len(presents) < 2:
        sys.exit("no presents in that time")
    late, with_change = late_frames([d for d in log.dues if start <= d[0] <= end], log.presents, log.period)
    share = 100 * late / with_change if with_change else 0.0
    gaps = [(b.time - a.time) * 1000 for a, b in zip(presents, presents[1:])]
    print(f"late={late}/{with_change} late_pct={share:.2f}")
    print(f"interval presents={len(presents)} {ms(gaps)}")
    busy = busy_intervals([d for d in log.dues if start <= d[0] <= end], presents) if log.dues else gaps
    if busy:
        print(f"interval_changing intervals={len(busy)} {ms(busy)}")
    costs = [p.parts for p in presents if p.parts]
    if costs:
        print(f"cost {ms([c[0] for c in costs])}")
        names = ("take", "draw", "show")
        split = [c for c in costs if len(c) >= 4]
        if split:
            for i, name in enumerate(names):
                print(f"part {name} {ms([c[i + 1] for c in split])}")


def intervals(path, start, end):
    log = read(path)
    times = [p.time for p in log.presents if start <= p.time <= end]
    gaps = [(b - a) * 1000 for a, b in zip(times, times[1:])]
    if not gaps:
        sys.exit("no presents in that time")
    print(f"presents={len(times)} {ms(gaps)}")


def latency(path):
    log = read(path)
    if not log.keys:
        sys.exit("no key in the log")
    key = log.keys[-1]
    before = [p.changes for p in log.presents if p.time <= key]
    shown = before[-1] if before else -1
    for p in log.presents:
        if p.time > key and p.changes != shown:
            print(f"latency_ms={(p.time - key) * 1000:.2f}")
            return
    sys.exit("no change shown after the key")


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] in ("frames", "intervals"):
        {"frames": frames, "intervals": intervals}[sys.argv[1]](sys.argv[2], float(sys.argv[3]), float(sys.argv[4]))
    elif len(sys.argv) == 3 and sys.argv[1] == "latency":
        latency(sys.argv[2])
    else:
        sys.exit(__doc__)
