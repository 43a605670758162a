"""Live runs on the board over real HTTP: streamed by a player, watched by
spectators, ended and ranked; bad input refused; a player who goes quiet;
two servers on one PostgreSQL; the database restarting under them."""

import http.client
import json
import os
import sys
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(__file__))
from board_support import SCORED_GAME, BoardTestCase, PostgresCluster  # noqa: E402


def split_recording(recording):
    """(header, the lines after it) of a recording."""
    lines = recording.splitlines(True)
    first = next(i for i, line in enumerate(lines) if not line.startswith("#"))
    return "".join(lines[:first]), lines[first:]


class Spectator:
    """An event stream of a live run, read on a thread of its own."""

    def __init__(self, server, run, start=0, headers=None):
        self.connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=30)
        self.connection.request("GET", f"/api/live/{run}/lines?from={start}", headers=headers or {})
        self.response = self.connection.getresponse()
        self.lines = []
        self.polls = 0
        self.last_id = None
        self.end = None
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        event, data = "message", []
        try:
            for raw in self.response:
                line = raw.decode().rstrip("\n")
                if line.startswith("event: "):
                    event = line[7:]
                elif line.startswith("data: "):
                    data.append(line[6:])
                elif line.startswith("id: "):
                    self.last_id = int(line[4:])
                elif line == "" and data:
                    body = json.loads("\n".join(data))
                    with self.changed:
                        if event == "end":
                            self.end = body
                        else:
                            self.lines += body["lines"]
                            self.polls = body["polls"]
                        self.changed.notify_all()
                    event, data = "message", []
        except (OSError, ValueError):
            pass
        with self.changed:
            self.changed.notify_all()

    def wait(self, check, seconds=10):
        with self.changed:
            if not self.changed.wait_for(lambda: check(self), seconds):
                raise AssertionError(f"the spectator never saw it: {len(self.lines)} lines, end {self.end}")

    def close(self):
        self.connection.close()


class Player:
    """A live run sent by hand, batch by batch."""

    def __init__(self, server, header, name="Ann", submit=True):
        query = "name=" + urllib.parse.quote(name) + ("" if submit else "&submit=0")
        self.server = server
        self.status, self.headers, self.answer = server.call("POST", "/api/live?" + query, header)
        self.id = self.answer.get("id")
        self.token = self.answer.get("token")
        self.lines = self.answer.get("lines", 0)

    def answer_of(self):
        return self.status, self.headers, self.answer

    def send(self, lines, polls=0, token=None, start=None):
        start = self.lines if start is None else start
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=60)
        try:
            connection.request("POST", f"/api/live/{self.id}/lines?from={start}&polls={polls}", body="".join(lines).encode(),
                               headers={"Authorization": "Bearer " + (token or self.token)})
            response = connection.getresponse()
            answer = json.loads(response.read())
            if response.status == 200:
                self.lines = answer["lines"]
            return response.status, dict(response.getheaders()), answer
        finally:
            connection.close()


class Live(BoardTestCase):
    def setUp(self):
        super().setUp()
        self.recording, self.summary = self.runner.record(SCORED_GAME)
        self.header, self.body = split_recording(self.recording)
        self.spectators = []

    def tearDown(self):
        for spectator in self.spectators:
            spectator.close()
        super().tearDown()

    def watch(self, server, run, **kwargs):
        spectator = Spectator(server, run, **kwargs)
        self.spectators.append(spectator)
        return spectator

    def test_a_live_run_reaches_its_spectators_and_ends_ranked_with_the_runners_score(self):
        server = self.serve()
        player = Player(server, self.header, name="<b>Ann</b>")
        self.assertEqual(player.status, 201, player.answer)
        self.assertEqual(player.headers["Location"], f"/api/live/{player.id}")
        early = self.watch(server, player.id)
        early.wait(lambda s: len(s.lines) == player.lines)
        listed = server.call("GET", "/api/live")[2]["runs"]
        self.assertEqual([(r["id"], r["name"]) for r in listed], [(player.id, "<b>Ann</b>")])
        self.assertNotIn("<b>", server.call("GET", "/")[2])

        half = len(self.body) // 2
        self.assertEqual(player.send(self.body[:half], polls=100)[0], 200)
        early.wait(lambda s: len(s.lines) == player.lines and s.polls == 100)
        # Sent again after a lost answer: nothing twice.
        self.assertEqual(player.send(self.body[:half], polls=120, start=player.lines - half)[2]["lines"], player.lines)
        late = self.watch(server, player.id)
        late.wait(lambda s: len(s.lines) == player.lines)
        status, _, ended = player.send(self.body[half:], polls=400)
        self.assertEqual(status, 200, ended)
        self.assertEqual((ended["ended"], ended["entry"]["score"], ended["entry"]["rank"]),
                         ("farewell", int(self.summary["score"]), 1))
        for spectator in (early, late):
            spectator.wait(lambda s: s.end is not None)
            self.assertEqual("".join(line + "\n" for line in spectator.lines), self.recording)
            self.assertEqual(spectator.end["reason"], "farewell")
        self.assertEqual(server.call("GET", "/api/live")[2], {"runs": []})
        # A page on another host asks before it sends the token in a header.
        status, headers, _ = server.call("OPTIONS", f"/api/live/{player.id}/lines")
        self.assertEqual((status, headers["Access-Control-Allow-Origin"]), (204, "*"))
        self.assertIn("Authorization", headers["Access-Control-Allow-Headers"])
        described = server.call("GET", f"/api/live/{player.id}")[2]
        self.assertEqual((described["ended"], described["entry"]), ("farewell", ended["entry"]["id"]))
        self.assertEqual(server.call("GET", f"/api/runs/{ended['entry']['id']}.keys")[2], self.recording)
        # An ended run is still watched whole, and resumed where a spectator was.
        again = self.watch(server, player.id, headers={"Last-Event-ID": str(player.lines - 2)})
        again.wait(lambda s: s.end is not None)
        self.assertEqual(len(again.lines), 2)

    def test_bad_input_is_refused_and_ends_the_run_only_for_its_lines(self):
        server = self.serve("--submissions-per-minute", "2")
        player = Player(server, self.header)
        held = player.lines
        cases = [
            ("no token", {"token": "x" * 48}, 403),
            ("from past the run's lines", {"start": held + 5}, 409),
        ]
        for what, kwargs, status in cases:
            with self.subTest(what):
                self.assertEqual(player.send(self.body[:2], **kwargs)[0], status)
        self.assertEqual(server.call("GET", f"/api/live/{player.id}")[2]["lines"], held)
        other = Player(server, self.header, name="Bo")
        self.assertEqual(player.send(self.body[:1], token=other.token)[0], 403)
        third = Player(server, self.header, name="Cy")
        self.assertEqual(third.status, 429)
        self.assertIn("Retry-After", third.headers)

        status, _, answer = player.send([self.body[0], "poll x space\n", self.body[1]])
        self.assertEqual(status, 422, answer)
        self.assertIn("line", answer["ended"])
        self.assertEqual(server.call("GET", f"/api/live/{player.id}")[2]["lines"], held + 1)
        self.assertEqual(player.send(self.body[1:2])[0], 409)
        for header in ("poll 3 space\n", self.header.replace("version 1", "version 0"), ""):
            with self.subTest(header=header[:20]):
                self.assertEqual(Player(server, header).status, 422)

    def test_a_quiet_run_ends_as_lost_stays_watchable_and_a_kept_off_run_is_not_ranked(self):
        server = self.serve("--live-timeout", "1")
        player = Player(server, self.header, submit=False)
        self.assertEqual(player.send(self.body[:3])[0], 200)
        spectator = self.watch(server, player.id)
        spectator.wait(lambda s: s.end is not None, seconds=10)
        self.assertEqual(spectator.end["reason"], "connection lost")
        late = self.watch(server, player.id)
        late.wait(lambda s: s.end is not None)
        self.assertEqual(len(late.lines), player.lines)
        self.assertEqual(server.call("GET", "/api/board?lives=5")[2], {"entries": []})
        self.assertEqual(player.send(self.body[3:4])[0], 409)

    def test_servers_on_one_postgresql_share_live_runs_through_a_database_restart(self):
        try:
            cluster = PostgresCluster()
        except FileNotFoundError as missing:
            self.skipTest(str(missing))
        try:
            one, two = self.serve(db=cluster.url), self.serve(db=cluster.url)
            player = Player(one, self.header)
            self.assertEqual(player.status, 201, player.answer)
            spectator = self.watch(two, player.id)
            spectator.wait(lambda s: len(s.lines) == player.lines)
            started = time.monotonic()
            self.assertEqual(player.send(self.body[:2], polls=50)[0], 200)
            # Within a second of its batch as a rule; the bound leaves room
            # for a loaded machine (and the sanitizers' build).
            spectator.wait(lambda s: len(s.lines) == player.lines and s.polls == 50, seconds=3)
            self.assertLess(time.monotonic() - started, 3.0)

            cluster.stop_server()
            for what, (status, headers, _) in [("a batch", player.send(self.body[2:4])),
                                                ("a submission", two.submit(self.recording)),
                                                ("a start", Player(two, self.header, name="Bo").answer_of())]:
                with self.subTest(what):
                    self.assertEqual(status, 503)
                    self.assertIn("Retry-After", headers)
            cluster.start_server()
            deadline = time.monotonic() + 20
            while (status := player.send(self.body[2:4])[0]) != 200:
                self.assertLess(time.monotonic(), deadline, f"the server answers {status} after the restart")
                time.sleep(0.5)
            status, _, ended = player.send(self.body[4:])
            self.assertEqual((status, ended["entry"]["score"]), (200, int(self.summary["score"])), ended)
            spectator.wait(lambda s: s.end is not None, seconds=10)
            self.assertEqual("".join(line + "\n" for line in spectator.lines), self.recording)
        finally:
            cluster.stop()


if __name__ == "__main__":
    unittest.main()
