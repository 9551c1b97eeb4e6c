#!/usr/bin/python3
"""A remote-control client against the running program (its test build,
offscreen): the user allows connections in File > Remote Connection... on a
port of the test's choosing, and the client drives the program's real threads.

    remote_program_test.py <lumivra_probed>
"""

import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
GREETING = b"Welcome to Lumivra\r\n"


def free_port():
    """A port nothing listens on, below the range the system hands out for
    outgoing connections."""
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


def eventually(condition, timeout=30.0):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.02)
    return True


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode(errors="replace")
    except FileNotFoundError:
        return ""


class Program:
    """The program with remote connections allowed on `port`, in `folder`
    (its current folder, where the error log goes)."""

    def __init__(self, folder, port):
        self.folder = folder
        self.quit_file = os.path.join(folder, "quit")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LUMIVRA_LOCK_DIR=folder,
                   LUMIVRA_REMOTE_PORT=str(port), LUMIVRA_QUIT_ON_FILE=self.quit_file)
        self.log = open(os.path.join(folder, "program.log"), "wb")
        self.process = subprocess.Popen([PROGRAM], cwd=folder, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)

    def connect(self, port):
        """A client once the program accepts, greeted."""
        deadline = time.monotonic() + 60
        while True:
            self.assert_running()
            try:
                sock = socket.create_connection(("127.0.0.1", port), timeout=30)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        greeting = b""
        while len(greeting) < len(GREETING):
            chunk = sock.recv(len(GREETING) - len(greeting))
            if not chunk:
                break
            greeting += chunk
        assert greeting == GREETING, greeting
        return sock

    def assert_running(self):
        if self.process.poll() is not None:
            raise AssertionError("the program ended: %s" % read_file(self.log.name))

    def error_log(self):
        return read_file(os.path.join(self.folder, "Lumivra error log.txt"))

    def quit(self):
        with open(self.quit_file, "w"):
            pass
        try:
            code = self.process.wait(timeout=120)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.log.close()
        return code


def recv_exactly(sock, count):
    got = b""
    while len(got) < count:
        chunk = sock.recv(count - len(got))
        if not chunk:
            break
        got += chunk
    return got


def recv_to_end(sock):
    got = b""
    while True:
        chunk = sock.recv(65536)
        if not chunk:
            return got
        got += chunk


class RunningProgram(unittest.TestCase):
    def setUp(self):
        self.clients = []
        self.folder = tempfile.mkdtemp(prefix="lumivra-program-")
        self.port = free_port()
        self.program = Program(self.folder, self.port)

    def tearDown(self):
        code = self.program.quit()
        for c in self.clients:
            c.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertEqual(code, 0, "the program ends cleanly (its leak check included)")

    def test_a_client_drives_the_data_manager_and_the_settings_files(self):
        # The first client leaves; the next one is greeted.
        first = self.program.connect(self.port)
        first.sendall(b"Remote:Close;")
        self.assertEqual(recv_to_end(first), b"Closing connection\r\n")
        first.close()

        # This one stays to the end: what the threads report on the way goes
        # to the error log, not into boxes nobody would close.
        recording = os.path.join(self.folder, "tone rec.csv")
        with open(recording, "w") as f:
            for n in range(4096):
                f.write("%d,%d\n" % (n % 7 - 3, n % 5 - 2))
        saved = os.path.join(self.folder, "from remote.config")
        c = self.program.connect(self.port)
        c.sendall(("Playback:File = %s;System:Save file = %s;" % (recording, saved)).encode())
        # Saved by every settings thread: the input the client chose and the
        # remote manager's own keys among them.
        self.assertTrue(eventually(lambda: "RemoteManager:TCP port number" in read_file(saved)
                                   and "DataManager:Input file" in read_file(saved)), read_file(saved))
        text = read_file(saved)
        self.assertIn('DataManager:Input file = "%s"\n' % recording, text)
        self.assertIn("RemoteManager:Allow connections = 1\n", text)
        self.assertIn("RemoteManager:TCP port number = %d\n" % self.port, text)

        # Lower case with CRLF, and a parse error to the log.
        c.sendall(b"system:recall file = %s\r\nfoo;" % saved.encode())
        self.assertTrue(eventually(lambda: 'Error parsing remote command: "FOO;"' in self.program.error_log()),
                        self.program.error_log())
        self.clients.append(c)


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(RunningProgram)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
