#!/usr/bin/python3
"""A remote-control client written apart from the server, with the standard
library only, against the real remote server in a process of its own (the
test host: the remote manager and TCP server with stand-ins for the threads
that commands drive).

    remote_client_test.py <lumivra_remote_host> Protocol|TwoProcesses
"""

import os
import queue
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HOST_PROGRAM = None

GREETING = b"Welcome to Lumivra\r\n"

HELP_ROWS = [
    ("Remote:Close;", "Close connection"),
    ("Playback:File = <file name>;", "Set input file name"),
    ("Playback:Play;", "Start playback"),
    ("Playback:Stop;", "Stop playback"),
    ("Playback:Pause;", "Pause playback"),
    ("Playback:Resume;", "Resume playback after pause"),
    ("Playback:Double;", "Double the time step increment"),
    ("Playback:Half;", "Halve the time step increment"),
    ("Playback:Start time = <start time in seconds>;", "Set start time"),
    ("Playback:Stop time = <stop time in seconds>;", "Set stop time"),
    ("Playback:TimeOverview:Play;", "Start playback of the time overview"),
    ("System:Recall file = <file name>;", "Recall settings from a file"),
    ("System:Save file = <file name>;", "Save settings to a file"),
    ("Search:Start;", "Start a search"),
    ("Search:Stop;", "Stop the current search"),
    ("Search:Done?;", "Query if the current search is done"),
    ("SearchResult:Carrier:Save file = <file name>;", "Save the carrier search results to a file"),
    ("SearchResult:Waveform:Save file = <file name>;", "Save the waveform search results to a file"),
    ("SearchResult:Standard:Save file = <file name>;", "Save the standard search results to a file"),
    ("SearchResult:Pulse:Save file = <file name>;", "Save the pulse search results to a file"),
    ("SearchResult:CarrierPruning:Save file = <file name>;", "Save the pruned carrier search results to a file"),
    ("SearchResult:PulsePruning:Save file = <file name>;", "Save the pruned pulse search results to a file"),
]
HELP_TEXT = ("\r\nCommands are NOT case sensitive.\r\n"
             "Commands must be terminated with a ';' or a linefeed character.\r\n"
             "Commands:\r\n"
             + "".join("%-61s%s\r\n" % row for row in HELP_ROWS)
             + "\r\n").encode()

ANOTHER_INSTANCE = ("box: Information: Another instance of Lumivra is currently accepting "
                    "remote connections on this computer.")


def free_port():
    """A port nothing listens on, below the range the system hands out for
    outgoing connections, so that no client running beside the test takes it."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        low = int(f.read().split()[0])
    for _ in range(1000):
        port = random.randrange(10000, max(11000, low))
        with socket.socket() as s:
            try:
                s.bind(("0.0.0.0", port))
                return port
            except OSError:
                continue
    raise AssertionError("no free port")


def listens(port):
    with socket.socket() as s:
        s.settimeout(2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def eventually(condition, timeout=10.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.01)
    return True


class Host:
    """One test host process; its output lines are collected as they come."""

    def __init__(self, lock_dir, work_dir):
        self.work_dir = work_dir
        self.process = subprocess.Popen(
            [HOST_PROGRAM, "--lock-dir", lock_dir], cwd=work_dir,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(raw.decode(errors="replace").rstrip("\n"))

    def next_line(self, predicate, timeout=10.0):
        """The first line from now on that satisfies predicate."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("no such line; seen: %r" % self.seen[-20:])
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            self.seen.append(line)
            if predicate(line):
                return line

    def command(self, text):
        """Sends one host command; the lines before its answer, then the answer."""
        self.process.stdin.write((text + "\n").encode())
        self.process.stdin.flush()
        before = []
        answer = self.next_line(lambda l: before.append(l) or l == "ok" or l.startswith("error:"))
        return before[:-1], answer

    def drained(self):
        """The lines that have come but were not read yet."""
        out = []
        while True:
            try:
                line = self.lines.get_nowait()
            except queue.Empty:
                return out
            self.seen.append(line)
            out.append(line)

    def server_cpu_seconds(self):
        """Processor time of the TCP server thread ("lv remote tcp")."""
        ticks = os.sysconf(os.sysconf_names["SC_CLK_TCK"])
        tasks = "/proc/%d/task" % self.process.pid
        for tid in os.listdir(tasks):
            with open(os.path.join(tasks, tid, "stat")) as f:
                stat = f.read()
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            if name == "lv remote tcp":
                fields = stat.rsplit(")", 1)[1].split()
                return (int(fields[11]) + int(fields[12])) / ticks
        raise AssertionError("no server thread")

    def error_log(self):
        try:
            with open(os.path.join(self.work_dir, "Lumivra error log.txt"), "rb") as f:
                return f.read().decode(errors="replace")
        except FileNotFoundError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            try:
                self.process.stdin.write(b"quit\n")
                self.process.stdin.flush()
                self.process.stdin.close()
            except BrokenPipeError:
                pass
        return self.process.wait(timeout=60)


class Client:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def send(self, data):
        self.sock.sendall(data if isinstance(data, bytes) else data.encode())

    def read(self, count, timeout=10.0):
        """Exactly count bytes (fewer only when the server closes)."""
        self.sock.settimeout(timeout)
        got = b""
        while len(got) < count:
            chunk = self.sock.recv(count - len(got))
            if not chunk:
                break
            got += chunk
        return got

    def read_for(self, seconds):
        """What comes within the time."""
        self.sock.settimeout(seconds)
        got = b""
        try:
            while True:
                chunk = self.sock.recv(65536)
                if not chunk:
                    return got
                got += chunk
        except socket.timeout:
            return got

    def read_to_end(self, timeout=10.0):
        """Everything until the server closes the connection."""
        self.sock.settimeout(timeout)
        got = b""
        while True:
            chunk = self.sock.recv(65536)
            if not chunk:
                return got
            got += chunk

    def close(self):
        self.sock.close()


class HostTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="lumivra-remote-")
        self.lock_dir = os.path.join(self.work, "locks")
        os.mkdir(self.lock_dir)
        self.hosts = []
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            c.close()
        codes = [h.stop() for h in self.hosts]
        shutil.rmtree(self.work, ignore_errors=True)
        self.assertEqual(codes, [0] * len(codes), "each host ends cleanly (its leak check included)")

    def start_host(self, name):
        folder = os.path.join(self.work, name)
        os.mkdir(folder)
        host = Host(self.lock_dir, folder)
        self.hosts.append(host)
        return host

    def connect(self, port):
        client = Client(port)
        self.clients.append(client)
        return client

    def greeted(self, port):
        client = self.connect(port)
        self.assertEqual(client.read(len(GREETING)), GREETING)
        return client


class Protocol(HostTest):
    def setUp(self):
        super().setUp()
        self.host = self.start_host("host")
        self.port = free_port()
        self.assertEqual(self.host.command("port %d" % self.port)[1], "ok")
        self.assertEqual(self.host.command("allow")[1], "ok")
        self.assertTrue(eventually(lambda: listens(self.port)))

    def line(self, text):
        return self.host.next_line(lambda l: l == text)

    def test_greeting_help_and_done(self):
        c = self.greeted(self.port)
        c.send("Help;")
        self.assertEqual(c.read(len(HELP_TEXT)), HELP_TEXT)
        c.send("Search:Done?;")
        self.assertEqual(c.read(2), b"1\n")
        self.host.command("done 0")
        c.send("Search:Done?\n")
        self.assertEqual(c.read(2), b"0\n")

    def test_split_packets_and_pipelined_commands(self):
        c = self.greeted(self.port)
        for piece in ["Play", "back:Pl", "ay", ";"]:
            c.send(piece)
            time.sleep(0.05)  # separate packets; the result does not depend on it
        self.line("Playback: start 1 0")
        # Several commands in one packet all run, in order (each thread
        # serves its own in order; the threads run side by side).
        c.send("Playback:Double;Playback:Half;Playback:File = C:\\My Data\\rec.csv;Search:Done?;")
        self.assertEqual(c.read(2), b"1\n")
        served = []

        def all_there(line):
            served.append(line)
            return (len([l for l in served if l.startswith("Playback:")]) == 2
                    and len([l for l in served if l.startswith("DataMgr:")]) == 1)
        self.host.next_line(all_there)
        self.assertEqual([l for l in served if l.startswith("Playback:")],
                         ["Playback: nowait 19 float 2", "Playback: nowait 19 float 0.5"])
        self.assertEqual([l for l in served if l.startswith("DataMgr:")],
                         ["DataMgr: set 28 open C:\\My Data\\rec.csv"])

    def test_lower_case_with_crlf_and_a_parse_error(self):
        c = self.greeted(self.port)
        c.send("playback:timeoverview:play\r\n")
        self.line("Playback: start 3 0")
        c.send("foo;")
        c.send("Search:Done?;")
        self.assertEqual(c.read(2), b"1\n")
        self.assertTrue(eventually(lambda: 'Error parsing remote command: "FOO;"' in self.host.error_log()),
                        self.host.error_log())
        self.assertNotIn("box:", "\n".join(self.host.drained()), "no box while a client is connected")

    def test_close_and_the_next_client(self):
        first = self.greeted(self.port)
        second = self.connect(self.port)  # waits in the backlog
        self.assertEqual(second.read_for(0.3), b"", "not greeted while the first is served")
        first.send("Remote:Close;")
        self.assertEqual(first.read_to_end(), b"Closing connection\r\n")
        self.assertEqual(second.read(len(GREETING)), GREETING)

    def test_a_client_that_leaves_before_its_reply(self):
        self.host.command("delay 300")
        rude = self.greeted(self.port)
        rude.send("Search:Done?;")
        rude.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        rude.close()  # a reset, before the answer is sent
        self.clients.remove(rude)
        self.host.command("delay 0")
        c = self.greeted(self.port)
        c.send("Search:Done?;")
        self.assertEqual(c.read(2), b"1\n")
        self.assertIsNone(self.host.process.poll(), "the server lives on")

    def test_an_idle_connection_costs_no_processor_time(self):
        c = self.greeted(self.port)
        before = self.host.server_cpu_seconds()
        time.sleep(2.0)
        used = self.host.server_cpu_seconds() - before
        # A server that polls would use about the whole 2 s; what a sanitizer's
        # own background thread takes on a busy machine stays far below this.
        self.assertLess(used, 0.2, "processor seconds of the server over 2 s of an idle connection")
        c.send("Search:Done?;")
        self.assertEqual(c.read(2), b"1\n")


class TwoProcesses(HostTest):
    def test_one_server_per_machine_and_the_port_change(self):
        first, second = self.start_host("first"), self.start_host("second")
        p1, p2, p3 = free_port(), free_port(), free_port()
        first.command("port %d" % p1)
        self.assertEqual(first.command("allow"), ([], "ok"))
        self.assertTrue(eventually(lambda: listens(p1)))

        # The second is refused with the information message; only one listens.
        second.command("port %d" % p2)
        self.assertEqual(second.command("allow"), ([ANOTHER_INSTANCE], "ok"))
        time.sleep(0.3)
        self.assertFalse(listens(p2))
        self.assertTrue(listens(p1))

        # Disallowing frees the port and the lock.
        self.assertEqual(first.command("disallow"), ([], "ok"))
        self.assertTrue(eventually(lambda: not listens(p1)))
        self.assertEqual(second.command("allow"), ([], "ok"))
        self.assertTrue(eventually(lambda: listens(p2)))
        self.assertEqual(first.command("allow"), ([ANOTHER_INSTANCE], "ok"))

        # A port change takes effect after a disallow and an allow.
        second.command("port %d" % p3)
        self.greeted(p2)
        self.assertFalse(listens(p3))
        second.command("disallow")
        second.command("allow")
        self.assertTrue(eventually(lambda: listens(p3)))
        self.assertTrue(eventually(lambda: not listens(p2)))
        self.greeted(p3)


if __name__ == "__main__":
    HOST_PROGRAM = sys.argv[1]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(globals()[sys.argv[2]])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
