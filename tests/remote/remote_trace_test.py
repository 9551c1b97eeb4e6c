#!/usr/bin/python3
"""Every failure of a client's command leaves one trace, against the running
program (its test build, offscreen) over real TCP: a failure that comes after
its client has left goes to the error log, not to a box that would hold every
later client; and where the log cannot be written (the program started as a
user in a folder the user may not write), its records go to the standard
error.

    remote_trace_test.py <lumivra_probed>
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_program_test as program_test  # noqa: E402
from remote_program_test import eventually, read_file, recv_exactly, recv_to_end, sync  # noqa: E402

LOG_NAME = program_test.LOG_NAME
CARRIER_HEADER = ("carsrch v2\nCarrier Frequency (Hz)\tBandwidth (Hz)\tStart Time (sec)\t"
                  "Duration (sec)\tPower (dBm)\n")
# The user setpriv switches to, with none of root's groups.
USER = 65534
AS_USER = ["setpriv", "--reuid=%d" % USER, "--regid=%d" % USER, "--clear-groups"]


def saved_whole(path):
    text = read_file(path)
    return text.startswith(CARRIER_HEADER) and text.endswith("\n") and len(text) > len(CARRIER_HEADER)


class ALateFailure(unittest.TestCase):
    # The program and its client as the hardening tests have them.
    setUp = program_test.ClientHardening.setUp
    tearDown = program_test.ClientHardening.tearDown
    connect = program_test.ClientHardening.connect

    def test_a_client_that_leaves_before_its_save_fails_holds_back_no_later_client(self):
        base, prepared, _ = program_test.RunningProgram.prepare_carrier_search(self)
        c = self.connect()
        c.sendall(("Playback:File = %s.bin;System:Recall file = %s;Search:Start;" % (base, prepared)).encode())
        self.assertTrue(eventually(lambda: (c.sendall(b"Search:Done?;"), recv_exactly(c, 2))[1] == b"1\n",
                                   timeout=300), self.program.error_log())

        # Good saves ahead of the one that fails keep the result thread busy
        # past the client's leaving, which comes in the same packet: the
        # failure comes after the client has gone.
        ahead = [os.path.join(self.folder, "ahead %d.carsrch" % n) for n in range(4)]
        missing = os.path.join(self.folder, "no such folder", "x.carsrch")
        c.sendall("".join("SearchResult:Carrier:Save file = %s;" % name for name in ahead + [missing]).encode() +
                  b"Remote:Close;")
        self.assertEqual(recv_to_end(c), b"Closing connection\r\n")
        c.close()
        self.clients.remove(c)
        # The failing save comes right behind those ahead of it: the next
        # client connects only once it has come, with no client connected.
        self.assertTrue(eventually(lambda: all(saved_whole(name) for name in ahead), timeout=60))
        time.sleep(0.5)

        # The next client's save is written at once: no box holds the
        # result thread.
        later = self.connect()
        good = os.path.join(self.folder, "found.carsrch")
        later.sendall(("SearchResult:Carrier:Save file = %s;" % good).encode())
        self.assertTrue(eventually(lambda: saved_whole(good), timeout=15),
                        self.program.error_log() + read_file(self.program.log.name)[-3000:])

        # The failure is in the log, once, naming the file and why.
        log = self.program.error_log()
        self.assertEqual(log.count("Error: "), 1, log)
        self.assertIn('"%s": No such file or directory.\n' % missing, log)
        self.assertIn("CKLVSearchResultDlg::SaveResultToFile\n", log)
        self.assertNotIn("Processing Error", read_file(self.program.log.name))


def other_user_why_not():
    """Why the program cannot be run as the other user here; empty when it can."""
    if os.geteuid() != 0:
        return "only root starts a program as uid %d; the tests run as uid %d" % (USER, os.geteuid())
    run = subprocess.run(AS_USER + ["/bin/true"], capture_output=True)
    if run.returncode != 0:
        return "setpriv cannot switch to uid %d here: %s" % (USER, run.stderr.decode(errors="replace"))
    return ""


class UserProgram(program_test.Program):
    """The program as the user, copied into `folder` (root's, 0755, which the
    user may read but not write) and started there; the user's own files
    (home, runtime folder, lock) in `home`."""

    def __init__(self, folder, home, port):
        self.folder = folder
        self.quit_file = os.path.join(home, "quit")
        self.watch_log = os.path.join(home, "playback watch.txt")
        program = os.path.join(folder, "lumivra_probed")
        shutil.copy(program_test.PROGRAM, program)
        os.chmod(program, 0o755)
        factory = os.path.join(os.path.dirname(program_test.PROGRAM), "Lumivra Factory Settings.config")
        if os.path.exists(factory):
            shutil.copy(factory, folder)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LUMIVRA_LOCK_DIR=home, HOME=home,
                   XDG_RUNTIME_DIR=home, LUMIVRA_REMOTE_PORT=str(port), LUMIVRA_QUIT_ON_FILE=self.quit_file,
                   LUMIVRA_WATCH_PLAYBACK=self.watch_log)
        # The sanitizers' suppressions files lie in the source tree, which
        # the user may not reach: copies beside the program stand in.
        for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
            if name not in env:
                continue
            options = []
            for option in env[name].split(":"):
                if option.startswith("suppressions="):
                    copy = os.path.join(folder, name + ".suppressions")
                    shutil.copy(option[len("suppressions="):], copy)
                    os.chmod(copy, 0o644)
                    option = "suppressions=" + copy
                options.append(option)
            env[name] = ":".join(options)
        self.log = open(os.path.join(home, "program.log"), "wb")
        self.process = subprocess.Popen(AS_USER + [program], cwd=folder, env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)


class NowhereToGo(unittest.TestCase):
    def setUp(self):
        why = other_user_why_not()
        if why:
            self.skipTest(why)
        self.folder = tempfile.mkdtemp(prefix="lumivra-user-")
        os.chmod(self.folder, 0o755)
        self.home = os.path.join(self.folder, "home")
        os.mkdir(self.home, 0o700)
        os.chown(self.home, USER, USER)
        self.port = program_test.free_port()
        self.program = UserProgram(self.folder, self.home, self.port)
        self.clients = []

    tearDown = program_test.ClientHardening.tearDown

    def test_without_a_log_it_may_write_each_failure_goes_to_the_standard_error_with_its_reason(self):
        # The user's own settings file, which the user made read-only, and
        # a file the user may not read.
        protected = os.path.join(self.home, "protected.config")
        with open(protected, "w") as f:
            f.write("Playback:RBW = 1000\n")
        os.chown(protected, USER, USER)
        os.chmod(protected, 0o444)
        secret = os.path.join(self.folder, "secret.config")
        with open(secret, "w") as f:
            f.write("Playback:RBW = 1000\n")
        os.chmod(secret, 0o600)

        c = self.program.connect(self.port)
        self.clients.append(c)
        c.sendall(("System:Save file = %s;" % protected).encode())
        sync(c)
        c.sendall(("System:Recall file = %s;" % secret).encode())
        sync(c)

        printed = read_file(self.program.log.name)
        self.assertIn('The error log "%s" is not written: Permission denied.\n' % LOG_NAME, printed)
        records = [line for line in printed.splitlines() if line.startswith("Error: ")]
        self.assertEqual(len(records), 2, printed)
        self.assertEqual(records[0], 'Error: Error opening state file "%s": it is write-protected: you may not '
                                     'write to it.' % protected)
        self.assertEqual(records[1], 'Error: Error opening state file "%s": Permission denied.' % secret)
        self.assertFalse(os.path.exists(os.path.join(self.folder, LOG_NAME)))
        self.assertEqual(read_file(protected), "Playback:RBW = 1000\n")


if __name__ == "__main__":
    program_test.PROGRAM = sys.argv[1]
    suite = unittest.TestSuite([unittest.defaultTestLoader.loadTestsFromTestCase(ALateFailure),
                                unittest.defaultTestLoader.loadTestsFromTestCase(NowhereToGo)])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
