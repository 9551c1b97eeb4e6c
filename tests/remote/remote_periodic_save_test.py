#!/usr/bin/python3
"""Periodic saving of playback files, asked for by a remote client: a
settings file recalled over the remote connection switches on both saves at an
interval of 1e-300 s, and the client plays the demo recording. The program is
its test build, offscreen, and the client talks to it over TCP.

    remote_periodic_save_test.py <lumivra_probed> <demo recording's I file> [test name]

What a client may ask for is held to the Save Playback Files dialog's rule (one
screen of spectrogram rows at least), the files are named after the recording,
a display that is not fed saves nothing, and saving stops before the disk of
the folder has less than the margin free, with one entry in the error log.
"""

import os
import re
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_program_test as rp  # noqa: E402  (its helpers and Program)

DEMO = None
STOPPED = "Saving of playback files has stopped"
SPGM = re.compile(r"^lumivra-demo Spectrogram at T=[0-9_]+\.[0-9]{6}\.scrlspgm$")
PERS = re.compile(r"^lumivra-demo Persistence Spectrum at T=[0-9_]+\.[0-9]{6}\.persspec$")


def saved_files(folder):
    """The periodic files in `folder`: (spectrogram names, persistence names,
    bytes of both, biggest file)."""
    names = sorted(os.listdir(folder))
    spgm = [n for n in names if n.endswith(".scrlspgm")]
    pers = [n for n in names if n.endswith(".persspec")]
    sizes = [os.path.getsize(os.path.join(folder, n)) for n in spgm + pers]
    return spgm, pers, sum(sizes), max(sizes + [0])


class PeriodicSaves(unittest.TestCase):
    def start(self, **env):
        """The program, with the probes' environment `env` (the margin and
        the disk of the save folder)."""
        self.folder = tempfile.mkdtemp(prefix="lumivra-periodic-")
        self.saves = os.path.join(self.folder, "saves")
        os.mkdir(self.saves)
        self.port = rp.free_port()
        saved = {k: os.environ.get(k) for k in env}
        os.environ.update(env)
        try:
            self.program = rp.Program(self.folder, self.port)
        finally:
            for k, v in saved.items():
                if v is None:
                    del os.environ[k]
                else:
                    os.environ[k] = v
        self.client = self.program.connect(self.port)

    def tearDown(self):
        code = self.program.quit()
        self.client.close()
        output = rp.read_file(self.program.log.name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertEqual(code, 0, "the program ends cleanly (its leak check included): " + output[-6000:])

    def settings_now(self, name):
        """The program's settings, saved by the client; once every thread
        has written its keys, each has served what was queued before."""
        path = os.path.join(self.folder, name)
        self.client.sendall(("System:Save file = %s;" % path).encode())
        self.assertTrue(rp.eventually(lambda: "SpgmManager:" in rp.read_file(path)
                                      and re.search(r"^Playback:spgm magnitude max = .*\n", rp.read_file(path),
                                                    re.M), timeout=120), rp.read_file(path))
        return rp.read_file(path)

    def recall_with_saves(self, interval, name, **keys):
        """Recalls the program's own settings with both periodic saves on at
        `interval`, into the save folder, and the other `keys` given."""
        text = self.settings_now(name + " as saved.config")
        changes = {"Playback:Save scrlspgm": "1", "Playback:Save scrlspgm interval": interval,
                   "Playback:Save persspec": "1", "Playback:Save persspec interval": interval,
                   "Playback:Save directory name": '"%s"' % self.saves}
        changes.update(keys)
        for key, value in changes.items():
            text, n = re.subn(r"^%s = .*$" % re.escape(key), lambda m: "%s = %s" % (key, value), text, flags=re.M)
            self.assertEqual(n, 1, key)
        path = os.path.join(self.folder, name + ".config")
        with open(path, "w") as f:
            f.write(text)
        self.client.sendall(("System:Recall file = %s;" % path).encode())

    def play_to_the_end(self, runs_before):
        self.client.sendall(b"Playback:Play;")
        self.assertTrue(rp.eventually(lambda: len(rp.watched_runs(rp.read_file(self.program.watch_log)))
                                      > runs_before + 1, timeout=600), self.program.error_log())

    def runs(self):
        return len(rp.watched_runs(rp.read_file(self.program.watch_log))) - 1

    def test_a_recalled_interval_is_held_to_a_screen_of_rows(self):
        self.start()
        self.client.sendall(("Playback:File = %s;" % DEMO).encode())
        rp.sync(self.client)
        self.recall_with_saves("1e-300", "every spectrum")
        self.play_to_the_end(self.runs())
        after = self.settings_now("after the run.config")
        spgm, pers, total, _ = saved_files(self.saves)

        # The interval the run used: one screen of rows.
        interval = float(rp.setting(after, "Playback:Save scrlspgm interval"))
        rows = int(rp.setting(after, "Playback:Num time points"))
        increment = float(rp.setting(after, "Playback:Time increment"))
        self.assertGreater(rows, 50, after)
        self.assertAlmostEqual(interval, rows * increment, delta=1e-12 + 1e-9 * interval)
        self.assertEqual(float(rp.setting(after, "Playback:Save persspec interval")), interval)
        # The demo lasts 1 s: a file of each kind per screen, the first one
        # screen after the start.
        duration = float(rp.setting(after, "Playback:Stop time")) - float(rp.setting(after, "Playback:Start time"))
        most = int(duration / interval) + 1
        for names in (spgm, pers):
            self.assertGreaterEqual(len(names), 1, names)
            self.assertLessEqual(len(names), most, "%d files, %s" % (len(names), names))
        # Named after the recording (lumivra-demo_I.kiq and its Q file).
        for name in spgm:
            self.assertRegex(name, SPGM)
        for name in pers:
            self.assertRegex(name, PERS)
        print("periodic saves at %.6f s (%d rows of %.3g s): %d + %d files, %d bytes"
              % (interval, rows, increment, len(spgm), len(pers), total))

        # The persistence spectrum made inactive by a recall: nothing feeds
        # it, and no file of it comes.
        for name in spgm + pers:
            os.remove(os.path.join(self.saves, name))
        self.recall_with_saves("1e-300", "no persistence", **{"SpgmManager:PersSpec plot active": "0"})
        self.play_to_the_end(self.runs())
        self.settings_now("after the second run.config")
        spgm, pers, _, _ = saved_files(self.saves)
        self.assertGreaterEqual(len(spgm), 1)
        self.assertEqual(pers, [])
        self.assertEqual(self.program.error_log(), "")

    def test_saving_stops_before_the_disk_falls_below_its_margin(self):
        # A disk of 4 MiB of margin and 1 MiB more, holding the save folder:
        # a file of each kind or two before the room is gone.
        margin, room = 4 << 20, 1 << 20
        self.start(LUMIVRA_SAVE_MARGIN=str(margin), LUMIVRA_SAVE_DISK_BYTES=str(margin + room))
        self.client.sendall(("Playback:File = %s;" % DEMO).encode())
        rp.sync(self.client)
        self.recall_with_saves("1e-300", "every spectrum")
        self.play_to_the_end(self.runs())
        self.settings_now("after the run.config")
        spgm, pers, total, biggest = saved_files(self.saves)
        self.assertGreater(len(spgm) + len(pers), 0)
        # Each save looks before it writes; one of each kind may be on its
        # way to the disk when the next is asked for.
        self.assertLessEqual(total, room + 2 * biggest, "%d bytes in %d files, the first %s"
                             % (total, len(spgm) + len(pers), (spgm + pers)[:3]))
        log = self.program.error_log()
        self.assertEqual(log.count(STOPPED), 1, log)
        self.assertIn("another file would leave less than 4 MiB free on the disk of the folder", log)
        print("stopped after %d + %d files, %d bytes (room %d)" % (len(spgm), len(pers), total, room))

        # The next run, with saving asked for again: stops at once, told once
        # more, writes nothing.
        self.recall_with_saves("1e-300", "again")
        self.play_to_the_end(self.runs())
        self.settings_now("after the second run.config")
        self.assertEqual(saved_files(self.saves)[2], total)
        self.assertEqual(self.program.error_log().count(STOPPED), 2, self.program.error_log())

    def test_a_disk_with_less_free_than_the_margin_gets_no_file(self):
        # The real disk, and a margin above any disk's free space.
        self.start(LUMIVRA_SAVE_MARGIN=str(1 << 62))
        self.client.sendall(("Playback:File = %s;" % DEMO).encode())
        rp.sync(self.client)
        self.recall_with_saves("0.1", "a tenth")
        self.play_to_the_end(self.runs())
        self.settings_now("after the run.config")
        written = os.listdir(self.saves)
        self.assertEqual(len(written), 0, written[:3])
        log = self.program.error_log()
        self.assertEqual(log.count(STOPPED), 1, log)
        self.assertIn("another file would leave less than 4294967296 GiB free", log)


if __name__ == "__main__":
    rp.PROGRAM = sys.argv[1]
    DEMO = sys.argv[2]
    # A third argument names the one test to run: each plays the whole demo
    # recording several times, and each is a test of its own for CTest.
    if len(sys.argv) > 3:
        suite = unittest.TestSuite([PeriodicSaves(sys.argv[3])])
    else:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(PeriodicSaves)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
