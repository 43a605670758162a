#!/usr/bin/env python3
"""The late-frame count and the intervals of bench/stats.py, which every backend's measurements
share, on small present logs whose answer is known."""
import pathlib
import sys
import unittest

sys.dont_write_bytecode = True  # leave the source tree as it is
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import stats  # noqa: E402

P = 1 / 60


def present(time, changes):
    return stats.Present(time, changes)


class LateFrames(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("every change shown within its refresh",
             [(0, 1), (P, 2), (2 * P, 3)],
             [present(0.005, 1), present(P + 0.005, 2), present(2 * P + 0.005, 3)], (0, 3)),
            ("refreshes without a change do not count",
             [(0, 5), (P, 5)], [present(-0.01, 5)], (0, 0)),
            ("a present after the next grid point is late, and so is the refresh it skipped",
             [(0, 1), (2.2 * P, 2)], [present(1.2 * P, 1), present(2.2 * P + 0.005, 2)], (2, 3)),
            ("a present that shows nothing newer is late",
             [(0, 2)], [present(-0.01, 1), present(0.005, 1)], (1, 1)),
            ("no present at all is late",
             [(0, 2)], [present(-0.01, 1)], (1, 1)),
            ("a frame shown early for a key leaves no skipped refresh",
             [(0, 1), (1.9 * P, 3)], [present(0.005, 1), present(0.9 * P, 2), present(1.9 * P + 0.005, 3)], (0, 2)),
            ("a frame shown early for a key after a refresh with nothing new restarts the grid",
             [(0, 1), (1.6 * P, 3)], [present(-0.01, 1), present(0.6 * P, 2), present(1.6 * P + 0.004, 3)], (0, 1)),
            ("a stall of three refreshes counts each of them",
             [(0, 1), (4.1 * P, 2)], [present(3.1 * P, 1), present(4.1 * P + 0.004, 2)], (4, 5)),
        ]
        for name, dues, presents, expected in cases:
            with self.subTest(name):
                self.assertEqual(stats.late_frames(dues, presents, P), expected)

    def test_intervals_while_the_picture_changes(self):
        cases = [
            ("a refresh with nothing new between two presents leaves their interval out",
             [(0, 1), (P, 1), (2 * P, 2)], [present(0.001, 1), present(2 * P + 0.001, 2)], []),
            ("a stall while there was something new counts",
             [(0, 1), (P, 2), (2 * P, 2)], [present(0.001, 1), present(2 * P + 0.001, 2)], [2 * P * 1000]),
            ("presents at every refresh",
             [(0, 1), (P, 2), (2 * P, 3)], [present(0.001, 1), present(P + 0.001, 2), present(2 * P + 0.001, 3)],
             [P * 1000, P * 1000]),
        ]
        for name, dues, presents, expected in cases:
            with self.subTest(name):
                got = stats.busy_intervals(dues, presents)
                self.assertEqual(len(got), len(expected))
                for g, e in zip(got, expected):
                    self.assertAlmostEqual(g, e)

    def test_log_lines(self):
        log = pathlib.Path(self.id() + ".log")
        log.write_text("origin 5\nrenderer opengl vsync 1 refresh 50.00\nprescale cpu device x y\n"
                       "due 0 1\npresent 4000 1 3000 100 200 2700\ndue 20000 2\npresent 41000 2 21000 0 0 0\n")
        try:
            read = stats.read(log)
        finally:
            log.unlink()
        self.assertAlmostEqual(read.period, 0.02)
        self.assertEqual(read.presents[0].parts, (3.0, 0.1, 0.2, 2.7))
        self.assertEqual(stats.late_frames(read.dues, read.presents, read.period), (1, 2))


if __name__ == "__main__":
    unittest.main()
