"""The board server over real HTTP on loopback."""

import concurrent.futures
import os
import re
import signal
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from board_support import (IDLE_START, ORBOARD, SCORED_GAME, SLOW_POLLS, BoardTestCase, PostgresCluster,  # noqa: E402
                           long_recording)


def eventually(check, seconds=3):
    """`check` passes within `seconds`: a server's board answers show what
    changed elsewhere in the database (another server, `orboard remove`)
    within a second."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return check()
        except AssertionError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Board(BoardTestCase):
    def wait_for_load(self, server, load):
        """Waits until the server replays and holds waiting the runs `load` says."""
        deadline = time.monotonic() + 30
        while (health := server.call("GET", "/healthz")[2]) != {"ok": True, **load}:
            self.assertLess(time.monotonic(), deadline, f"the server never came to {load}: {health}")
            time.sleep(0.02)

    def test_a_run_is_ranked_with_the_runners_score_and_kept_as_submitted(self):
        recording, summary = self.runner.record(SCORED_GAME)
        idle, _ = self.runner.record(IDLE_START, ["--until-poll", "16003"])
        server = self.serve()
        status, headers, scored = server.submit(recording, name="  <i>A</i>'; DROP runs;--  ")
        self.assertEqual(status, 201, scored)
        self.assertEqual((scored["score"], scored["lives"], scored["level"], scored["rank"]),
                         (int(summary["score"]), 5, 1, 1))
        self.assertEqual(scored["polls"], int(summary["polls"]))
        self.assertAlmostEqual(scored["seconds"], float(summary["time"]), places=3)
        self.assertEqual(scored["name"], "<i>A</i>'; DROP runs;--")
        # The board as read before the next entry is not what is read after it.
        self.assertEqual(len(server.call("GET", "/api/board?lives=5&limit=10")[2]["entries"]), 1)
        status, _, second = server.submit(idle, name="Bo")
        self.assertEqual((status, second["score"], second["rank"]), (201, 0, 2), second)

        _, _, board = server.call("GET", "/api/board?lives=5&limit=10")
        self.assertEqual([(e["rank"], e["name"], e["score"]) for e in board["entries"]],
                         [(1, scored["name"], 10), (2, "Bo", 0)])
        self.assertEqual(server.call("GET", "/api/board?lives=100")[2], {"entries": []})
        self.assertEqual(server.call("GET", f"/api/runs/{scored['id']}.keys")[2], recording)
        self.assertEqual(server.call("GET", f"/api/runs/{scored['id']}")[2]["rank"], 1)
        _, _, page = server.call("GET", "/")
        self.assertIn("&lt;i&gt;A&lt;/i&gt;&#39;; DROP runs;--", page)
        self.assertNotIn("<i>A", page)
        self.assertEqual(server.call("GET", "/healthz")[0], 200)
        # A page elsewhere may read the board.
        self.assertEqual(server.call("GET", "/api/board")[1].get("Access-Control-Allow-Origin"), "*")

        # The operator takes an entry down while the server runs.
        taken = subprocess.run([ORBOARD, "remove", str(second["id"]), "--db", self.db], capture_output=True, text=True)
        self.assertEqual(taken.returncode, 0, taken.stderr)
        self.assertEqual(server.call("GET", f"/api/runs/{second['id']}")[0], 404)
        eventually(lambda: self.assertEqual([e["name"] for e in server.call("GET", "/api/board")[2]["entries"]],
                                            [scored["name"]]))

    def test_bad_input_gets_a_clear_answer_and_nothing_is_stored(self):
        recording, _ = self.runner.record(SCORED_GAME)
        mid_game, _ = self.runner.record(SCORED_GAME, ["--until-poll", "200"])
        server = self.serve("--submissions-per-minute", "0")
        cases = [
            ("malformed", recording.replace("poll 4 space", "poll four space"), "Ann", 422, r"line 6: "),
            ("other version", re.sub(r"# version .*", "# version 0.9", recording), "Ann", 422, r"line 2: .*0\.9"),
            ("no recording", "hello\n", "Ann", 422, r"line 1: .*no recording"),
            ("stopped mid-play", mid_game, "Ann", 422, r"line \d+: .*before any of its games"),
            ("over two hours", long_recording(recording.replace("poll 303 char:n\n", "")), "Ann", 422,
             r"two hours"),
            ("too large", recording + "#" * (256 * 1024), "Ann", 413, r"256 KiB"),
            ("empty name", recording, "   ", 422, r"empty"),
            ("long name", recording, "x" * 25, 422, r"longer than 24"),
            ("control character", recording, "Ann\x07", 422, r"control character"),
        ]
        for what, body, name, status, fault in cases:
            with self.subTest(what):
                answer = server.submit(body, name=name)
                self.assertEqual(answer[0], status, answer[2])
                self.assertRegex(answer[2]["error"], fault)
        self.assertEqual(server.call("GET", "/api/board?limit=100")[2], {"entries": []})

        first = server.submit(recording, name="x" * 24)
        self.assertEqual(first[0], 201)
        again = server.submit(recording, name="Other")
        self.assertEqual((again[0], again[2]["id"]), (409, first[2]["id"]))

    def test_orboard_submit_sends_a_file_and_says_the_boards_answer(self):
        self.runner.record(SCORED_GAME)
        server = self.serve()
        url = f"http://127.0.0.1:{server.port}"
        submit = [ORBOARD, "submit", self.runner.recorded, "--name", "Cy", "--server", url]
        first = subprocess.run(submit, capture_output=True, text=True, timeout=60)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertRegex(first.stdout, r"^Rank 1 on the board of 5 lives: Cy, 10 points, level 1 \(entry \d+\)\.")
        again = subprocess.run(submit, capture_output=True, text=True, timeout=60)
        self.assertEqual((again.returncode, again.stderr), (1, "orboard: This run is on the board already.\n"))
        server.stop(signal.SIGKILL)
        gone = subprocess.run(submit, capture_output=True, text=True, timeout=60)
        self.assertEqual(gone.returncode, 1)
        self.assertIn(f"cannot reach the board at {url}", gone.stderr)

    def test_busy_servers_say_when_to_come_back(self):
        recording, _ = self.runner.record(SCORED_GAME)
        limited = self.serve("--submissions-per-minute", "2")
        answers = [limited.submit(recording)[0] for _ in range(3)]
        self.assertEqual(answers[:2], [201, 409])
        status, headers, _ = limited.submit(recording)
        self.assertEqual(status, 429)
        self.assertGreater(int(headers["Retry-After"]), 0)

        # One worker replaying a long run, one run waiting: the next finds the
        # queue full.
        slow = long_recording(recording.replace("poll 303 char:n\n", ""), SLOW_POLLS)
        crowded = self.serve("--workers", "1", "--queue-limit", "1", "--submissions-per-minute", "0",
                             db="sqlite:" + os.path.join(self.scratch.name, "crowded.sqlite"))
        with concurrent.futures.ThreadPoolExecutor(2) as pool:
            pending = []
            for load in ({"replaying": 1, "waiting": 0}, {"replaying": 1, "waiting": 1}):
                pending.append(pool.submit(crowded.submit, slow))
                self.wait_for_load(crowded, load)
            status, headers, _ = crowded.submit(recording)
            self.assertEqual(status, 503)
            self.assertGreater(int(headers["Retry-After"]), 0)
            crowded.stop(signal.SIGKILL)
            concurrent.futures.wait(pending)

    def test_a_stalled_client_is_cut_off(self):
        server = self.serve()
        with socket.create_connection(("127.0.0.1", server.port)) as client:
            client.sendall(b"POST /api/runs?name=Ann HTTP/1.1\r\nHost: board\r\nContent-Length: 1000\r\n\r\n# Orbit")
            client.settimeout(20)
            started = time.monotonic()
            while client.recv(4096):
                pass
            # Cut off after the server's 10 s read timeout, not kept for good.
            self.assertLess(time.monotonic() - started, 19)
        self.assertEqual(server.call("GET", "/api/board")[2], {"entries": []})

    def test_every_answer_is_marked_nosniff_and_html_pages_carry_the_security_policy(self):
        page = os.path.join(self.scratch.name, "page")
        os.mkdir(page)
        for name, text in (("index.html", "<!DOCTYPE html><p>game</p>"), ("page.js", "start();")):
            with open(os.path.join(page, name), "w") as out:
                out.write(text)
        server = self.serve("--page", page)
        # (path, status, content type, whether it is an HTML page)
        cases = [
            ("/api/board", 200, "application/json", False),
            ("/api/runs/999", 404, "application/json", False),
            ("/api/nowhere", 404, "application/json", False),
            ("/", 200, "text/html; charset=utf-8", True),
            ("/board.css", 200, "text/css; charset=utf-8", False),
            ("/play/", 200, "text/html; charset=utf-8", True),
            ("/play/index.html", 200, "text/html; charset=utf-8", True),
            ("/play/page.js", 200, "text/javascript; charset=utf-8", False),
            ("/play/board.json", 200, "application/json", False),
            ("/play/missing.js", 404, "application/json", False),
        ]
        for path, status, kind, html in cases:
            with self.subTest(path):
                got, headers, _ = server.call("GET", path)
                self.assertEqual((got, headers["Content-Type"]), (status, kind))
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")
                policy = headers.get("Content-Security-Policy", "")
                if html:
                    self.assertIn("script-src 'self' 'wasm-unsafe-eval';", policy)
                    self.assertIn("frame-ancestors 'none'", policy)
                else:
                    self.assertEqual(policy, "")
                self.assertEqual(headers.get("Access-Control-Allow-Origin"), "*" if path.startswith("/api/") else None)
        # The board's page takes its style from the stylesheet: the policy
        # refuses inline styles.
        _, _, board = server.call("GET", "/")
        self.assertIn('<link rel="stylesheet" href="/board.css">', board)
        self.assertNotIn("<style", board)
        status, headers, _ = server.call("GET", "/play?watch=3")
        self.assertEqual((status, headers["Location"], headers["X-Content-Type-Options"]), (302, "/play/?watch=3", "nosniff"))
        # Too large a body, refused before any handler runs.
        status, headers, refused = server.submit("#" * (256 * 1024 + 1))
        self.assertEqual((status, headers["X-Content-Type-Options"]), (413, "nosniff"))
        self.assertRegex(refused["error"], "256 KiB")

    def test_an_acknowledged_entry_survives_kill_9_and_sigterm_answers_runs_in_hand(self):
        recording, _ = self.runner.record(SCORED_GAME)
        server = self.serve()
        status, _, entry = server.submit(recording)
        self.assertEqual(status, 201)
        self.assertEqual(server.stop(signal.SIGKILL), -signal.SIGKILL)
        again = self.serve()
        self.assertEqual(again.call("GET", f"/api/runs/{entry['id']}")[2]["score"], 10)

        # A run in hand when SIGTERM comes is still answered, then the
        # server ends with 0.
        slow = long_recording(recording.replace("poll 303 char:n\n", ""), SLOW_POLLS)
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            pending = pool.submit(again.submit, slow)
            self.wait_for_load(again, {"replaying": 1, "waiting": 0})
            self.assertEqual(again.stop(signal.SIGTERM), 0)
            self.assertEqual(pending.result()[0], 201)

    def test_two_servers_share_one_postgresql(self):
        try:
            cluster = PostgresCluster()
        except FileNotFoundError as missing:
            self.skipTest(str(missing))
        try:
            recording, _ = self.runner.record(SCORED_GAME)
            idle, _ = self.runner.record(IDLE_START, ["--until-poll", "16003"])
            first = self.serve(db=cluster.url)
            second = self.serve(db=cluster.url)
            with concurrent.futures.ThreadPoolExecutor(2) as pool:
                answers = sorted(a[0] for a in pool.map(lambda s: s.submit(recording), [first, second]))
            self.assertEqual(answers, [201, 409])
            self.assertEqual(second.submit(idle, name="Bo")[0], 201)
            for server in (first, second):
                eventually(lambda: self.assertEqual([e["score"] for e in server.call("GET", "/api/board")[2]["entries"]],
                                                    [10, 0]))
        finally:
            for server in self.servers:
                server.stop(signal.SIGKILL)
            self.servers = []
            cluster.stop()


if __name__ == "__main__":
    unittest.main()
