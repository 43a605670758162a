"""The players' programs going live on the real board: orsim streaming a
key script (ranked with the runner's score, kept off the board, a board
that goes away mid-run) and oranger played by keys on a virtual X server,
whose live run ends on the board as its kept recording."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from board_support import ORSIM, SCORED_GAME, Runner, Server  # noqa: E402

ORANGER = os.environ.get("ORANGER_BIN", "")
STARTED = re.compile(r"live run (\d+): watch at (\S+)")


def serve_live(folder):
    """An orboard on a SQLite file in `folder`."""
    return Server("--db", "sqlite:" + os.path.join(folder, "board.sqlite"))


class LiveSending(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.runner = Runner(self.scratch.name)
        self.addCleanup(self.scratch.cleanup)
        self.server = serve_live(self.scratch.name)
        self.board = f"http://127.0.0.1:{self.server.port}/"

    def tearDown(self):
        self.server.stop(signal.SIGKILL)

    def live_command(self, *options, speed="max"):
        """orsim streaming the runner's last recording."""
        return [ORSIM, "--data", self.scratch.name, "--keys", self.runner.recorded, "--live", self.board,
                "--name", "Ann", "--speed", speed, *options]

    def go_live(self, *options):
        return subprocess.run(self.live_command(*options), capture_output=True, text=True, timeout=120)

    def live_run(self, stdout):
        match = STARTED.search(stdout)
        self.assertIsNotNone(match, stdout)
        run = int(match.group(1))
        self.assertEqual(match.group(2), f"{self.board}play/?live={run}")
        status, _, body = self.server.call("GET", f"/api/live/{run}")
        self.assertEqual(status, 200)
        return body

    def test_a_run_streamed_at_max_speed_ends_ranked_with_the_runners_score(self):
        _, summary = self.runner.record(SCORED_GAME)
        done = self.go_live()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"live run ended: rank 1 on the board of 5 lives: Ann, "
                         + summary["score"] + " points")
        run = self.live_run(done.stdout)
        self.assertEqual(run["ended"], "farewell")
        status, _, entry = self.server.call("GET", f"/api/runs/{run['entry']}")
        self.assertEqual((status, entry["score"], entry["name"]), (200, int(summary["score"]), "Ann"))

    def test_a_run_kept_off_the_board_ends_unranked(self):
        self.runner.record(SCORED_GAME)
        done = self.go_live("--no-submit")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("live run ended: not ranked: ", done.stdout)
        self.assertIsNone(self.live_run(done.stdout)["entry"])
        self.assertEqual(self.server.call("GET", "/api/board")[2]["entries"], [])

    def test_a_board_that_goes_away_mid_run_stops_the_stream_once_and_the_run_goes_on(self):
        _, summary = self.runner.record(SCORED_GAME)
        started = time.monotonic()
        orsim = subprocess.Popen(self.live_command(speed="1"), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            first = orsim.stdout.readline()
            while first and not STARTED.search(first):
                first = orsim.stdout.readline()
            self.assertRegex(first, STARTED)
            time.sleep(1)
            self.server.stop(signal.SIGKILL)
            out, err = orsim.communicate(timeout=150)
        finally:
            orsim.kill()
        # The sender gives up after a minute without an answer.
        self.assertGreater(time.monotonic() - started, 60)
        self.assertEqual(orsim.returncode, 1)
        self.assertEqual(err.count("the live stream stopped"), 1, err)
        self.assertIn("no answer from the board for a minute", err)
        self.assertIn(f"score={summary['score']} ", out.splitlines()[-1])


@unittest.skipUnless(ORANGER and shutil.which("Xvfb") and shutil.which("xdotool"), "needs oranger, Xvfb and xdotool")
class DesktopLive(unittest.TestCase):
    """oranger --live played by keys on a virtual X server."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.folder = self.scratch.name
        Runner(self.folder)
        self.server = serve_live(self.folder)
        with open(os.path.join(self.folder, "orscore.hi"), "wb") as out:
            out.write(b"\xFD\x00\x00\x36\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00")
        # Xvfb picks a free display itself and names it once it is ready.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.display = ":" + self.xvfb.stdout.readline().strip()
        self.env = {**os.environ, "DISPLAY": self.display, "SDL_AUDIODRIVER": "dummy",
                    "XDG_CONFIG_HOME": os.path.join(self.folder, "config"),
                    "XDG_DATA_HOME": os.path.join(self.folder, "data")}

    def tearDown(self):
        self.server.stop(signal.SIGKILL)
        self.xvfb.kill()
        self.xvfb.wait()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=20, stdout=subprocess.PIPE)

    def test_a_desktop_run_goes_live_and_ends_on_the_board_as_its_kept_recording(self):
        kept = os.path.join(self.folder, "run.keys")
        game = subprocess.Popen([ORANGER, "--live", f"http://127.0.0.1:{self.server.port}/", "--name", "Ann",
                                 "--record", kept], cwd=self.folder, env=self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            window = subprocess.run(["xdotool", "search", "--sync", "--name", "Orbit Ranger"], env=self.env,
                                    capture_output=True, text=True, timeout=20).stdout.split()[0]
            self.xdotool("windowfocus", "--sync", window)
            # The title, the announcement, a shot, the game ended, its
            # game-over screen, and no second game.
            for key, wait in [("space", 2), ("space", 2), ("space", 2), ("Escape", 1.5), ("space", 1.5),
                              ("space", 1.5), ("n", 0)]:
                self.xdotool("key", key)
                time.sleep(wait)
            out, err = game.communicate(timeout=30)
        finally:
            game.kill()
        self.assertEqual(game.returncode, 0, err)
        match = STARTED.search(out)
        self.assertIsNotNone(match, out + err)
        self.assertIn("live run ended: rank 1 on the board", out)
        status, _, run = self.server.call("GET", f"/api/live/{match.group(1)}")
        self.assertEqual((status, run["ended"]), (200, "farewell"))
        status, _, stored = self.server.call("GET", f"/api/runs/{run['entry']}.keys")
        with open(kept) as text:
            self.assertEqual((status, stored), (200, text.read()))


if __name__ == "__main__":
    unittest.main()
