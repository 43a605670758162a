"""What the board's tests share: recordings made by the headless runner, an
orboard server on a free port, HTTP calls, and a private PostgreSQL cluster."""

import glob
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

ORBOARD = os.environ["ORBOARD_BIN"]
ORSIM = os.environ["ORSIM_BIN"]
TOPWIPE = os.environ["TOPWIPE_BIN"]
BANKS = os.environ["ORANGER_BANK_DIR"]


class Runner:
    """The headless runner in a game folder of its own, with a fresh high score."""

    def __init__(self, folder):
        self.folder = folder
        for bank in glob.glob(os.path.join(BANKS, "*.grh")):
            shutil.copy(bank, folder)

    def record(self, keys, stop=()):
        """The run of `keys` [(poll, key)] recorded as the game records it, and
        the runner's summary fields."""
        high_score = os.path.join(self.folder, "orscore.hi")
        if os.path.exists(high_score):
            os.remove(high_score)
        subprocess.run([TOPWIPE], input=b"J\n", cwd=self.folder, stdout=subprocess.DEVNULL, check=True)
        script = os.path.join(self.folder, "keys")
        with open(script, "w") as out:
            out.writelines(f"poll {poll} {key}\n" for poll, key in keys)
        # The file stays until the next record(), for the tests that send it.
        self.recorded = os.path.join(self.folder, "run.keys")
        done = subprocess.run([ORSIM, "--data", self.folder, "--keys", script, "--record", self.recorded, *stop],
                              capture_output=True, text=True, check=True, timeout=120)
        summary = dict(re.findall(r"(\w+)=(\S+)", done.stdout.splitlines()[-1]))
        with open(self.recorded) as text:
            return text.read(), summary


# A game with a hit on the first alien (10 points), ended with Esc, then N.
SCORED_GAME = [(3, "space"), (4, "space"), (80, "space"), (300, "esc"), (301, "space"), (302, "space"),
               (303, "char:n")]
# A game started and left to the aliens: the game-over screen then waits.
IDLE_START = [(3, "space"), (4, "space")]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """An orboard serving on a free port until stopped."""

    def __init__(self, *args):
        self.process = subprocess.Popen([ORBOARD, "serve", "--listen", "127.0.0.1:0", "--data", BANKS, *args],
                                        stderr=subprocess.PIPE, text=True)
        line = self.process.stderr.readline()
        match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
        if not match:
            self.process.kill()
            raise AssertionError("orboard did not start: " + line + self.process.stderr.read())
        self.port = int(match.group(1))
        # The access log is read as it comes, so that a full pipe never holds
        # the server up.
        self.log = []
        self.reader = threading.Thread(target=lambda: self.log.extend(self.process.stderr), daemon=True)
        self.reader.start()

    def call(self, method, path, body=None, timeout=60):
        """(status, headers, decoded JSON or text) of one request."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            headers = {"Content-Type": "text/plain"} if body is not None else {}
            connection.request(method, path, body=body.encode() if isinstance(body, str) else body, headers=headers)
            response = connection.getresponse()
            data = response.read().decode()
            kind = response.getheader("Content-Type", "")
            return response.status, dict(response.getheaders()), json.loads(data) if "json" in kind else data
        finally:
            connection.close()

    def submit(self, recording, name="Ann", timeout=60):
        return self.call("POST", "/api/runs?name=" + urllib.parse.quote(name), recording, timeout)

    def stop(self, sig=signal.SIGTERM):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        status = self.process.wait(timeout=30)
        self.reader.join(timeout=5)
        return status


class BoardTestCase(unittest.TestCase):
    """One scratch folder with a runner and a SQLite file per test; the
    servers it starts are killed at its end."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.runner = Runner(self.scratch.name)
        self.db = "sqlite:" + os.path.join(self.scratch.name, "board.sqlite")
        self.servers = []

    def tearDown(self):
        for server in self.servers:
            server.stop(signal.SIGKILL)
        self.scratch.cleanup()

    def serve(self, *args, db=None):
        server = Server("--db", db or self.db, *args)
        self.servers.append(server)
        return server


def long_recording(recording, polls=999999999):
    """`recording` with its end put off: the run waits at the game-over
    screen, some 6500 polls a second of game time, until poll `polls` (by
    default past the board's limit of two hours)."""
    return re.sub(r"# end \d+ \w+\n$", f"# end {polls} poll\n", recording)


# A run that waits at the game-over screen for some 50 minutes of game time:
# a second or more of replaying (more under the sanitizers).
SLOW_POLLS = 20_000_000


class PostgresCluster:
    """A PostgreSQL cluster of its own in a scratch folder on a free port,
    run by an unprivileged user when the test runs as root."""

    def __init__(self):
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin"))
        if not bins:
            raise FileNotFoundError("PostgreSQL is not installed")
        self.bin = bins[-1]
        self.folder = tempfile.mkdtemp(prefix="orboard-pg-")
        self.port = free_port()
        self.as_user = []
        if os.geteuid() == 0:
            os.chmod(self.folder, 0o777)
            self.as_user = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"]
        data = os.path.join(self.folder, "data")
        self._run("initdb", "-D", data, "-U", "board", "--auth=trust", "-E", "UTF8")
        self.data = data
        self.start_server()
        self._run("createdb", "-h", self.folder, "-p", str(self.port), "-U", "board", "board")
        self.url = f"postgresql://board@/board?host={urllib.parse.quote(self.folder, safe='')}&port={self.port}"

    def stop_server(self):
        """Stops the database server at once, as a crash would."""
        self._run("pg_ctl", "-D", self.data, "-m", "immediate", "-w", "stop")

    def start_server(self):
        self._run("pg_ctl", "-D", self.data, "-l", os.path.join(self.folder, "log"), "-w", "-o",
                  f"-p {self.port} -k {self.folder} -c listen_addresses=''", "start")

    def _run(self, program, *args):
        subprocess.run([*self.as_user, os.path.join(self.bin, program), *args], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)

    def stop(self):
        try:
            self._run("pg_ctl", "-D", self.data, "-m", "immediate", "-w", "stop")
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)
