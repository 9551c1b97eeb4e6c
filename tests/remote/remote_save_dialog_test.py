#!/usr/bin/python3
"""A remote settings save while the user holds File > Save Settings... open,
on the running program (its test build) under Xvfb with a window manager and
the real xcb backend: the file dialog runs its own loop on the screen, as a
user's does.

    remote_save_dialog_test.py <lumivra_probed> <xvfb-run> <recording>

The save has to be whole or not at all, and over before the client's next
command is answered: the file it replaces is never seen empty or half
written (its size is sampled every 50 ms throughout), it holds the new
settings by the time the next command is answered, and that while the
dialog is still up. A recall is as much over before the next command, with
the dialog up as well.
"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote_program_test import GREETING, free_port, read_file  # noqa: E402

PROGRAM = XVFB_RUN = RECORDING = None
OLD_SIZE = 10560


def old_settings():
    """A settings file of exactly OLD_SIZE bytes, as an earlier save left it."""
    lines = []
    size = 0
    n = 0
    while size < OLD_SIZE - 64:
        line = "Playback:Old line %04d = %d\n" % (n, n)
        lines.append(line)
        size += len(line)
        n += 1
    last = "Playback:Last = "
    lines.append(last + "x" * (OLD_SIZE - size - len(last) - 1) + "\n")
    text = "".join(lines)
    assert len(text) == OLD_SIZE
    return text


class SizeSampler(threading.Thread):
    """The file's size every 50 ms (-1 while it is not there)."""

    def __init__(self, path):
        super().__init__(daemon=True)
        self.path = path
        self.sizes = []
        self.halt = threading.Event()

    def run(self):
        while not self.halt.is_set():
            try:
                self.sizes.append(os.stat(self.path).st_size)
            except FileNotFoundError:
                self.sizes.append(-1)
            self.halt.wait(0.05)

    def stop(self):
        self.halt.set()
        self.join()
        return self.sizes


class SaveWithTheFileDialogOpen(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lumivra-save-dialog-")
        # The program in a folder of its own: no startup settings of another
        # test beside it.
        home = os.path.join(self.folder, "program")
        os.mkdir(home)
        program = os.path.join(home, "lumivra_probed")
        try:
            os.link(PROGRAM, program)
        except OSError:
            shutil.copy2(PROGRAM, program)
        # A startup settings file as a fresh start saves it: no box about a
        # missing one.
        shutil.copy2(os.path.join(os.path.dirname(PROGRAM), "Lumivra Factory Settings.config"),
                     os.path.join(home, "Lumivra Startup Settings.config"))
        self.port = free_port()
        self.quit_file = os.path.join(self.folder, "quit")
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", ASAN_OPTIONS="detect_leaks=0",
                   LUMIVRA_LOCK_DIR=self.folder, LUMIVRA_REMOTE_PORT=str(self.port),
                   LUMIVRA_QUIT_ON_FILE=self.quit_file, LUMIVRA_SAVE_DIALOG=self.folder,
                   LUMIVRA_QUIT_AFTER_MS="300000")
        self.log = open(os.path.join(self.folder, "program.log"), "wb")
        self.process = subprocess.Popen(
            [XVFB_RUN, "-a", "--window-manager", "-s", "-screen 0 1280x1024x24", program, RECORDING],
            cwd=self.folder, env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def tearDown(self):
        with open(self.quit_file, "w"):
            pass
        try:
            code = self.process.wait(timeout=120)
        finally:
            if self.process.poll() is None:
                self.process.kill()
            self.log.close()
        output = read_file(self.log.name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertEqual(code, 0, output[-6000:])
        for report in ("ERROR: AddressSanitizer", "runtime error:"):
            self.assertNotIn(report, output)

    def wait_for(self, condition, what, timeout=120.0):
        deadline = time.monotonic() + timeout
        while not condition():
            if self.process.poll() is not None:
                self.fail("the program ended while waiting for %s: %s" % (what, read_file(self.log.name)[-6000:]))
            if time.monotonic() > deadline:
                self.fail("no %s: %s" % (what, read_file(self.log.name)[-6000:]))
            time.sleep(0.05)

    def connect(self):
        deadline = time.monotonic() + 60
        while True:
            try:
                sock = socket.create_connection(("127.0.0.1", self.port), timeout=60)
                break
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise
                time.sleep(0.05)
        greeting = b""
        while len(greeting) < len(GREETING):
            chunk = sock.recv(len(GREETING) - len(greeting))
            if not chunk:
                break
            greeting += chunk
        self.assertEqual(greeting, GREETING)
        return sock

    def connect_and_open_the_dialog(self):
        # Connected first: the Remote Connection dialog that allowed it is
        # served by the thread the file dialog then holds.
        client = self.connect()
        with open(os.path.join(self.folder, "open-dialog"), "w"):
            pass
        self.wait_for(lambda: os.path.exists(os.path.join(self.folder, "dialog-open")), "file dialog")
        return client

    @staticmethod
    def search_done(client):
        """Search:Done?, answered after every command sent before it."""
        client.sendall(b"Search:Done?;")
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = client.recv(16)
            if not chunk:
                break
            answer += chunk
        return answer

    def cancel_the_dialog_and_close(self, client):
        """The user, who had the dialog up all along, cancels it; the client
        closes its connection."""
        with open(os.path.join(self.folder, "close-dialog"), "w"):
            pass
        closed = os.path.join(self.folder, "dialog-closed")
        self.wait_for(lambda: read_file(closed).endswith("\n"), "closed dialog")
        self.assertEqual(read_file(closed), "shown\n")

        client.sendall(b"Remote:Close;")
        rest = b""
        while True:
            chunk = client.recv(64)
            if not chunk:
                break
            rest += chunk
        client.close()
        self.assertEqual(rest, b"Closing connection\r\n")

    def test_a_remote_save_replaces_the_file_whole_while_the_dialog_is_up(self):
        out = os.path.join(self.folder, "out")
        os.mkdir(out)
        target = os.path.join(out, "r2.config")
        with open(target, "w") as f:
            f.write(old_settings())
        os.chmod(target, 0o640)

        client = self.connect_and_open_the_dialog()
        sampler = SizeSampler(target)
        sampler.start()
        try:
            # Relative to the program's folder, as a client names it.
            client.sendall(b"System:Save file = out/r2.config;")
            # One command at a time: the server takes a command per receive
            # window (100 ms) and pause (50 ms).
            time.sleep(0.5)
            answer = self.search_done(client)
            # Answered after the save, in order: by now the file is the new
            # one, whole.
            text = read_file(target)
        finally:
            sizes = sampler.stop()
        self.assertIn(answer, (b"0\n", b"1\n"))
        self.assertIn("RemoteManager:TCP port number = %d\n" % self.port, text)
        self.assertIn('DataManager:Input file = "%s"\n' % RECORDING, text)
        self.assertTrue(text.endswith("\n"), text[-200:])
        self.assertNotIn("Playback:Old line", text)
        self.assertEqual(oct(os.stat(target).st_mode & 0o7777), oct(0o640), "the file keeps its permissions")
        self.assertEqual(sorted(os.listdir(out)), ["r2.config"], "no new file is left beside it")
        # Never empty, never partial: the old size until the new file took
        # its place, then the new one's.
        self.assertGreater(len(sizes), 0)
        self.assertLessEqual(set(sizes), {OLD_SIZE, len(text.encode())}, sizes)
        self.assertEqual(read_file(os.path.join(self.folder, "Lumivra error log.txt")), "",
                         "nothing went wrong, nothing waited out its time")

        self.cancel_the_dialog_and_close(client)
        self.assertEqual(read_file(target), text, "cancelling the dialog changes nothing")

    def test_a_remote_recall_is_applied_while_the_dialog_is_up(self):
        out = os.path.join(self.folder, "out")
        os.mkdir(out)
        client = self.connect_and_open_the_dialog()

        # The settings of the moment with one of them changed, recalled, and
        # saved again: the save behind the recall finds the recalled value.
        client.sendall(b"System:Save file = out/now.config;")
        time.sleep(0.5)
        self.assertIn(self.search_done(client), (b"0\n", b"1\n"))
        lines = read_file(os.path.join(out, "now.config")).splitlines(keepends=True)
        self.assertIn("Playback:Auto jump time = 1\n", lines)
        changed = {"Playback:Auto jump time": "0", "Playback:Jump time": "0.025"}
        with open(os.path.join(out, "recall.config"), "w") as f:
            for line in lines:
                key = line.split(" = ")[0]
                f.write("%s = %s\n" % (key, changed[key]) if key in changed else line)
        client.sendall(b"System:Recall file = out/recall.config;")
        time.sleep(0.5)
        client.sendall(b"System:Save file = out/after.config;")
        time.sleep(0.5)
        self.assertIn(self.search_done(client), (b"0\n", b"1\n"))
        after = dict(line.split(" = ", 1) for line in read_file(os.path.join(out, "after.config")).splitlines())
        self.assertEqual(after["Playback:Auto jump time"], "0")
        self.assertEqual(float(after["Playback:Jump time"]), 0.025)
        self.assertEqual(after["DataManager:Input file"], '"%s"' % RECORDING, "the recording stays open")
        self.assertEqual(read_file(os.path.join(self.folder, "Lumivra error log.txt")), "",
                         "nothing went wrong, nothing waited out its time")
        self.cancel_the_dialog_and_close(client)


if __name__ == "__main__":
    PROGRAM, XVFB_RUN, RECORDING = sys.argv[1:4]
    if not shutil.which("Xvfb"):
        print("Xvfb is not installed: skipped")
        sys.exit(0)
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
