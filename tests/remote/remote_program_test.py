#!/usr/bin/python3
"""A remote-control client against the running program (its test build,
offscreen): the user allows connections in File > Remote Connection... on a
port of the test's choosing, and the client drives the program's real threads.

    remote_program_test.py <lumivra_probed> [k/n: every n-th test from the k-th]
"""

import os
import math
import random
import re
import shutil
import socket
import struct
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


def write_agilent_bin(base, rate, points, tone_hz, endings=(".bin.txt", ".bin")):
    """An Agilent bin recording of a tone: "<base>.bin.txt", tab-separated
    header lines, and "<base>.bin", interleaved little-endian int16 I and
    Q (or the two endings given)."""
    scale = 1.0 / 32768
    with open(base + endings[0], "w", newline="") as f:
        f.write("InputZoom\tTRUE\r\nInputCenter\t0.0\r\nXStart\t0.0\r\n"
                "XDelta\t%.9e\r\nXDomain\t2\r\nXUnit\tSec\r\n"
                "FreqValidMax\t%.1f\r\nFreqValidMin\t%.1f\r\nYScale\t%.6e\r\n"
                % (1.0 / rate, rate / 2, -rate / 2, scale))
    # A whole number of samples a cycle: one cycle, repeated.
    period = round(rate / tone_hz)
    values = []
    for n in range(period):
        phase = 2 * math.pi * n / period
        values += [round(8000 * math.cos(phase)), round(8000 * math.sin(phase))]
    cycle = struct.pack("<%dh" % len(values), *values)
    whole, rest = divmod(points, period)
    with open(base + endings[1], "wb") as f:
        f.write(cycle * whole + cycle[:rest * 4])


def write_kiq(name, rate, span_text, points, value, scf_text=None):
    """One file of a kiq pair: the 16384-byte header with its text fields at
    their offsets, then `points` little-endian int16 samples of `value` (a
    number, or a function of the sample's index)."""
    header = bytearray(16384)
    struct.pack_into("<h", header, 0, 16384)
    scf = scf_text or "%.6e" % (1.0 / (32767 * 65536))
    fields = ((2, 16, "Kavro TNR v2.1"), (18, 16, "Span = " + span_text), (34, 32, "Center Freq = 0 Hz"),
              (66, 16, "RBW = 1 KHz"), (82, 32, "SCF = " + scf),
              (114, 16, "File Format = 1"), (130, 18, "Marker Size = 26"), (148, 18, "Marker Cnt = 0000"),
              (166, 12, "Protect = 0"), (178, 32, "Sample Rate = %.0f" % rate))
    for offset, width, text in fields:
        header[offset:offset + width] = text.encode().ljust(width, b" ")
    values = [value(n) for n in range(points)] if callable(value) else [value] * points
    with open(name, "wb") as f:
        f.write(bytes(header) + struct.pack("<%dh" % points, *values))


def write_warp(header_name, data_name, rate, points, scale="1.000000e+000"):
    """A WARP recording: the XML header and one byte a sample."""
    with open(header_name, "w", newline="") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\r\n<java version="1.7.0" class="java.beans.XMLDecoder">\r\n'
                '<object class="warpMetadata">\r\n<void property="sampleRate">\r\n<long>%d</long>\r\n</void>\r\n'
                '<void property="scaleFactor">\r\n<float>%s</float>\r\n</void>\r\n</object>\r\n'
                '</java>\r\n' % (rate, scale))
    with open(data_name, "wb") as f:
        f.write(bytes((128 + 40 * (n % 3)) for n in range(points)))


def watched_runs(log):
    """The playback runs in the program's watch log, each as its texts and
    progress positions; the last one is the run not ended yet (often
    empty)."""
    runs = [([], [])]
    for line in log.splitlines():
        if line == "end":
            runs.append(([], []))
        elif line.startswith("text: "):
            runs[-1][0].append(line[6:])
        elif line.startswith("progress: "):
            runs[-1][1].append(int(line[10:]))
    return runs


def setting(text, key):
    """The value of a settings line `key = value`, or None."""
    m = re.search(r"^%s = (.*)$" % re.escape(key), text, re.M)
    return m.group(1) if m else None


class Program:
    """The program with remote connections allowed on `port`, in `folder`
    (its current folder, where the error log goes). Every playback run,
    whoever starts it, is logged to `watch_log` as it goes."""

    def __init__(self, folder, port):
        self.folder = folder
        self.quit_file = os.path.join(folder, "quit")
        self.watch_log = os.path.join(folder, "playback watch.txt")
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LUMIVRA_LOCK_DIR=folder,
                   LUMIVRA_REMOTE_PORT=str(port), LUMIVRA_QUIT_ON_FILE=self.quit_file,
                   LUMIVRA_WATCH_PLAYBACK=self.watch_log)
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
        output = read_file(self.program.log.name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertEqual(code, 0, "the program ends cleanly (its leak check included): " + output[-6000:])

    def test_a_client_drives_the_data_manager_and_the_settings_files(self):
        # The first client leaves; the next one is greeted.
        first = self.program.connect(self.port)
        first.sendall(b"Remote:Close;")
        self.assertEqual(recv_to_end(first), b"Closing connection\r\n")
        first.close()

        # This one stays to the end: what the threads report on the way goes
        # to the error log, not into boxes nobody would close.
        # (A text recording needs its column layout from the Input dialog;
        # a client picks a recording that says what it holds.)
        write_agilent_bin(os.path.join(self.folder, "tone rec"), 1e6, 4096, 50e3)
        recording = os.path.join(self.folder, "tone rec.bin")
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

    def runs(self):
        return watched_runs(read_file(self.program.watch_log))

    def assert_held(self, run):
        """Waits until the bar of watched run `run` has not moved for a
        second (a step under way may still finish); a running playback moves
        it several times a second."""
        last = [None, time.monotonic()]

        def held():
            now = self.runs()[run][1]
            if now != last[0]:
                last[0], last[1] = now, time.monotonic()
            return time.monotonic() - last[1] > 1.0

        self.assertTrue(eventually(held, timeout=120))

    def test_a_client_drives_the_playback_session(self):
        base = os.path.join(self.folder, "tone")
        write_agilent_bin(base, 1e6, 4000000, 50e3)
        saved = os.path.join(self.folder, "playback.config")
        c = self.program.connect(self.port)
        self.clients.append(c)

        # The session refuses a negative start time; with a client connected
        # the refusal goes to the log.
        c.sendall(("Playback:File = %s.bin;Playback:Start time = -1;" % base).encode())
        self.assertTrue(eventually(lambda: "Invalid start time." in self.program.error_log()),
                        self.program.error_log())

        # Times and the doubled increment reach the session: its own keys in
        # the settings file say so.
        c.sendall(("Playback:Start time = 0.05;Playback:Stop time = 0.15;Playback:Double;"
                   "System:Save file = %s;" % saved).encode())
        # The session's last key, whole, ends its lines.
        self.assertTrue(eventually(lambda: re.search(r"^Playback:spgm magnitude max = .*\n", read_file(saved), re.M)),
                        read_file(saved))
        text = read_file(saved)
        self.assertEqual(setting(text, "Playback:Auto start time"), "0", text)
        self.assertEqual(setting(text, "Playback:Auto stop time"), "0", text)
        self.assertAlmostEqual(float(setting(text, "Playback:Start time")), 0.05, places=9)
        self.assertAlmostEqual(float(setting(text, "Playback:Stop time")), 0.15, places=9)
        self.assertEqual(setting(text, "Playback:Auto time increment"), "0", text)

        # Play: the status bar's playback slot shows one whole run.
        c.sendall(b"Playback:Play;")
        self.assertTrue(eventually(lambda: len(self.runs()) >= 2, timeout=300), self.program.error_log())
        # The bar is sampled by the program's GUI thread: on a busy machine
        # stretches of a run (a short one all of it) pass unseen, and the
        # run's end may be seen before the bar is set back to 0. What shows
        # is a run that began and went forward to its end by itself.
        texts, positions = self.runs()[0]
        self.assertEqual(texts, ["Playback progress", " "], positions)
        moving = [p for p in positions if p > 0]
        self.assertEqual(sorted(moving), moving, positions)

        # A range long enough that the client, which follows the bar with a
        # lag, pauses it early: pause holds the run, resume goes on from
        # there, stop ends it before its end.
        c.sendall(b"Playback:Stop time = 3.95;Playback:Play;")
        self.assertTrue(eventually(lambda: max(self.runs()[1][1] + [0]) >= 3, timeout=300),
                        self.program.error_log())
        c.sendall(b"Playback:Pause;")
        self.assert_held(1)
        paused_at = self.runs()[1][1][-1]
        self.assertLess(paused_at, 50, self.runs()[1])
        self.assertEqual(len(self.runs()), 2, "the paused run has not ended")
        c.sendall(b"Playback:Resume;")
        self.assertTrue(eventually(lambda: self.runs()[1][1][-1] > paused_at, timeout=120), self.runs()[1])
        c.sendall(b"Playback:Stop;")
        self.assertTrue(eventually(lambda: len(self.runs()) >= 3, timeout=120), self.runs()[1])
        # Sampling only ever misses positions, so a run that went no further
        # than this was stopped, not played out.
        texts, positions = self.runs()[1]
        self.assertEqual(texts, ["Playback progress", " "], positions)
        self.assertLess(max(positions), 75, "stopped before the end: %s" % positions)

    def test_play_after_pause_and_a_new_recording_plays_it(self):
        # Two recordings of 4 s; one paused, the other opened, then Play.
        names = []
        for name, tone in (("first", 50e3), ("second", 120e3)):
            base = os.path.join(self.folder, name)
            write_agilent_bin(base, 1e6, 4000000, tone)
            names.append(base + ".bin")
        c = self.program.connect(self.port)
        self.clients.append(c)
        c.sendall(("Playback:File = %s;Playback:Play;" % names[0]).encode())
        self.assertTrue(eventually(lambda: max(self.runs()[0][1] + [0]) >= 2, timeout=300),
                        self.program.error_log())
        c.sendall(b"Playback:Pause;")
        self.assert_held(0)
        # The new recording ends the paused run; Play plays the new one.
        c.sendall(("Playback:File = %s;" % names[1]).encode())
        self.assertTrue(eventually(lambda: len(self.runs()) >= 2, timeout=60), self.runs())
        c.sendall(b"Playback:Play;")
        self.assertTrue(eventually(lambda: max(self.runs()[1][1] + [0]) > 0, timeout=60),
                        "%s\n%s" % (self.runs(), self.program.error_log()))
        # A new recording right while it plays, Play right behind it: that
        # run ends, and the Play plays the new recording from its start.
        self.assertTrue(eventually(lambda: max(self.runs()[1][1] + [0]) >= 10, timeout=300), self.runs())
        seen = len(self.runs()[1][1])
        at = self.runs()[1][1][-1]
        c.sendall(("Playback:File = %s;Playback:Play;" % names[0]).encode())

        def afresh():
            runs = self.runs()
            after = runs[1][1][seen:] + [p for run in runs[2:] for p in run[1]]
            return any(0 < p < at - 3 for p in after)

        self.assertTrue(eventually(afresh, timeout=60), "%s\n%s" % (self.runs(), self.program.error_log()))
        c.sendall(b"Playback:Stop;")
        self.assertTrue(eventually(lambda: read_file(self.program.watch_log).endswith("end\n"), timeout=120),
                        self.runs())
        self.assertEqual(self.program.error_log(), "")

    def test_a_header_value_that_cannot_play_is_refused_or_defaulted_at_the_open(self):
        """What a reader accepts plays without an engine error: a kiq SCF
        that would put its full-scale samples at 2e35 takes the default
        with the header box, a WARP scale of 0 plays its zeros, and a tiq
        bandwidth too narrow to play is refused naming it."""
        kiq = os.path.join(self.folder, "loud")
        for channel, wave in (("I", math.cos), ("Q", math.sin)):
            write_kiq("%s_%s.kiq" % (kiq, channel), 1000000, "500 KHz", 200000,
                      lambda n, wave=wave: round(32767 * wave(2 * math.pi * n / 20)),
                      scf_text="99999999999999999999999999")
        warp = os.path.join(self.folder, "zeros")
        write_warp(warp + ".whr", warp + ".wdf", 1000000, 200000, scale="0")
        tiq = os.path.join(self.folder, "narrow.tiq")
        rest = ('<DataSetsCollection>\r\n<DataSets>\r\n<DataDescription>\r\n'
                '<SamplingFrequency units="Hz">1000000</SamplingFrequency>\r\n'
                '<NumberSamples>1000</NumberSamples>\r\n<SamplesType>IQ</SamplesType>\r\n'
                '<NumberFormat>Int32</NumberFormat>\r\n<Scaling>1e-9</Scaling>\r\n</DataDescription>\r\n'
                '<Frequency units="Hz">100000000</Frequency>\r\n'
                '<AcquisitionBandwidth units="MHz">1e-300</AcquisitionBandwidth>\r\n</DataFile>')
        first = '<DataFile offset="%09d" version="0.1">\r\n'
        with open(tiq, "wb") as f:
            f.write((first % (len(first % 0) + len(rest)) + rest).encode() + bytes(8000))

        c = self.program.connect(self.port)
        self.clients.append(c)
        header_box = ("Error: One or more input file header parameters may be missing or corrupt. \\n"
                      "The default values will be used\nCall Stack: CKLVDataMgr\nMessage Box\n")
        for run, name in enumerate((kiq + "_I.kiq", warp + ".wdf")):
            c.sendall(("Playback:File = %s;Playback:Play;" % name).encode())
            self.assertTrue(eventually(lambda: len(self.runs()) >= run + 2, timeout=300),
                            name + ": " + self.program.error_log())
            texts, positions = self.runs()[run]
            self.assertEqual(texts, ["Playback progress", " "], name)
            self.assertGreater(max(positions + [0]), 0, name)
        log = self.program.error_log()
        self.assertEqual(log.count(header_box), 1, log)
        self.assertEqual(log.count("Error: "), 1, log)

        c.sendall(("Playback:File = %s;" % tiq).encode())
        sync(c)
        self.assertTrue(eventually(lambda: self.program.error_log().count("Error: ") >= 2), self.program.error_log())
        log = self.program.error_log()
        self.assertIn('Error: Input file cannot be loaded.\\nThe parameter "AcquisitionBandwidth" in the tiq file is '
                      "invalid: it gives a span narrower than 1 Hz (or than the sample rate, when that is slower).",
                      log)
        self.assertEqual(log.count("Error: "), 2, log)

    def test_a_header_number_that_does_not_read_whole_is_refused_or_defaulted_at_the_open(self):
        """Header numbers written with a decimal comma: read by their
        leading digits, a kiq SCF of "2,663630e-10" was a scale of 2 and an
        Agilent XDelta of "4,615384615E-007" a sample every 4 s. The kiq
        pair opens with its default scale and the header box in the log,
        and plays; the others are refused naming the parameter, and the
        recording in use stays."""
        kiq = os.path.join(self.folder, "comma")
        for channel, wave in (("I", math.cos), ("Q", math.sin)):
            write_kiq("%s_%s.kiq" % (kiq, channel), 1000000, "500 KHz", 200000,
                      lambda n, wave=wave: round(8000 * wave(2 * math.pi * n / 20)), scf_text="2,663630e-10")
        agilent = os.path.join(self.folder, "comma agilent")
        write_agilent_bin(agilent, 2166666.667, 20000, 50e3)
        with open(agilent + ".bin.txt", newline="") as f:
            header = f.read()
        with open(agilent + ".bin.txt", "w", newline="") as f:
            f.write(re.sub(r"XDelta\t[^\r]*", "XDelta\t4,615384615E-007", header))
        tiq = os.path.join(self.folder, "comma.tiq")
        rest = ('<DataSetsCollection>\r\n<DataSets>\r\n<DataDescription>\r\n'
                '<SamplingFrequency units="Hz">1562500,5</SamplingFrequency>\r\n'
                '<NumberSamples>1000</NumberSamples>\r\n<SamplesType>IQ</SamplesType>\r\n'
                '<NumberFormat>Int32</NumberFormat>\r\n<Scaling>1e-9</Scaling>\r\n</DataDescription>\r\n'
                '<Frequency units="Hz">100000000</Frequency>\r\n</DataFile>')
        first = '<DataFile offset="%09d" version="0.1">\r\n'
        with open(tiq, "wb") as f:
            f.write((first % (len(first % 0) + len(rest)) + rest).encode() + bytes(8000))
        warp = os.path.join(self.folder, "comma warp")
        write_warp(warp + ".whr", warp + ".wdf", 2166667, 20000)
        with open(warp + ".whr", newline="") as f:
            header = f.read()
        with open(warp + ".whr", "w", newline="") as f:
            f.write(header.replace("<long>2166667</long>", "<long>2166667,5</long>"))

        c = self.program.connect(self.port)
        self.clients.append(c)
        kiq_name = kiq + "_I.kiq"
        c.sendall(("Playback:File = %s;Playback:Play;" % kiq_name).encode())
        self.assertTrue(eventually(lambda: len(self.runs()) >= 2, timeout=300), self.program.error_log())
        texts, positions = self.runs()[0]
        self.assertEqual(texts, ["Playback progress", " "], positions)
        self.assertGreater(max(positions + [0]), 0, positions)
        header_box = ("Error: One or more input file header parameters may be missing or corrupt. \\n"
                      "The default values will be used\nCall Stack: CKLVDataMgr\nMessage Box\n")
        log = self.program.error_log()
        self.assertEqual(log.count(header_box), 1, log)
        self.assertEqual(log.count("Error: "), 1, log)

        # Each refusal names the parameter (the words around it are the data
        # manager's).
        refusals = (
            (agilent + ".bin", 'The parameter "XDelta" in the Agilent bin file is invalid: it gives no sample rate'),
            (tiq, 'The parameter "SamplingFrequency" in the tiq file is invalid: it gives no sample rate'),
            (warp + ".wdf", 'The parameter "sampleRate" in the WARP header file is invalid: it gives no sample rate'),
        )
        for n, (name, reason) in enumerate(refusals):
            c.sendall(("Playback:File = %s;" % name).encode())
            sync(c)
            self.assertTrue(eventually(lambda: self.program.error_log().count("Error: ") >= n + 2),
                            self.program.error_log())
            self.assertIn(reason, self.program.error_log())
            self.assertIn("Input file cannot be loaded.", self.program.error_log())

        # The kiq pair is still the input, and plays again.
        input_stays_and_plays(self, c, kiq_name, 2)
        self.assertEqual(self.program.error_log().count(header_box), 1, self.program.error_log())

    def test_leaving_the_program_while_it_plays_on_and_on_fails_no_request(self):
        # A recording of 20 ms played in Continuous reads its samples again
        # at every pass; the client stays connected, so whatever fails on
        # the way out is written to the error log.
        base = os.path.join(self.folder, "short")
        write_agilent_bin(base, 1e6, 20000, 50e3)
        saved = os.path.join(self.folder, "continuous.config")
        c = self.program.connect(self.port)
        self.clients.append(c)
        c.sendall(("Playback:File = %s.bin;System:Save file = %s;" % (base, saved)).encode())
        self.assertTrue(eventually(lambda: re.search(r"^Playback:spgm magnitude max = .*\n", read_file(saved), re.M)),
                        read_file(saved))
        text = re.sub(r"^Playback:repeat type = \d+$", "Playback:repeat type = 2", read_file(saved), flags=re.M)
        with open(saved, "w") as f:
            f.write(text)
        c.sendall(("System:Recall file = %s;Playback:Play;" % saved).encode())
        # Many passes: the bar has come back to the start again and again.
        self.assertTrue(eventually(lambda: sum(1 for a, b in zip(self.runs()[0][1], self.runs()[0][1][1:]) if b < a)
                                   >= 3, timeout=300), "%s\n%s" % (self.runs(), self.program.error_log()))
        self.assertEqual(len(self.runs()), 1, "still playing")
        self.assertEqual(self.program.quit(), 0)
        self.assertEqual(self.program.error_log(), "")

    def test_leaving_the_program_while_a_client_s_commands_wait_fails_none_of_them(self):
        # Save and Recall, three hundred times in one go: the program is left
        # once the first few have been served, the others still waiting.
        saved = os.path.join(self.folder, "pairs.config")
        c = self.program.connect(self.port)
        self.clients.append(c)
        c.sendall(("System:Save file = %s;" % saved).encode())
        self.assertTrue(eventually(lambda: os.path.exists(saved)), self.program.error_log())
        first = os.stat(saved).st_ino
        c.sendall(("System:Save file = %s;System:Recall file = %s;" % (saved, saved) * 300).encode())
        # A save replaces the file whole: a new file has taken its place.
        self.assertTrue(eventually(lambda: os.stat(saved).st_ino != first), self.program.error_log())
        self.assertEqual(self.program.quit(), 0)
        self.assertEqual(self.program.error_log(), "")

    def test_a_recording_that_cannot_be_read_leaves_the_one_in_use(self):
        # A recording the client opens and plays; then a file of random bytes
        # named as a kiq recording, and one named as the pair of a kiq name.
        base = os.path.join(self.folder, "tone")
        write_agilent_bin(base, 1e6, 200000, 50e3)
        garbage = os.path.join(self.folder, "x.kiq")
        rng = random.Random(60)
        for name in ("x.kiq", "y_I.kiq", "y_Q.kiq"):
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(bytes(rng.randrange(256) for _ in range(20000)))
        c = self.program.connect(self.port)
        self.clients.append(c)
        c.sendall(("Playback:File = %s.bin;Playback:Play;" % base).encode())
        self.assertTrue(eventually(lambda: len(self.runs()) >= 2, timeout=300), self.program.error_log())
        self.assertEqual(self.program.error_log(), "")

        for name, bad in ((garbage, 1), (os.path.join(self.folder, "y_I.kiq"), 2)):
            c.sendall(("Playback:File = %s;" % name).encode())
            sync(c)
            # Refused once, in the words of the guide (the log writes the line
            # break as "\\n"); nothing else reports: the engines were not
            # reset for a recording that is not there.
            self.assertTrue(eventually(lambda: self.program.error_log().count("Error: ") >= bad),
                            self.program.error_log())
            time.sleep(1.0)
            log = self.program.error_log()
            self.assertEqual(log.count("Error: "), bad, log)
            self.assertEqual(log.count("Error: Input file cannot be loaded.\\n"), bad, log)

        # The recording in use is still the input, and plays to its end.
        input_stays_and_plays(self, c, base + ".bin", 2)
        self.assertEqual(self.program.error_log().count("Error: "), 2, self.program.error_log())

    def test_a_recording_opens_by_the_ending_of_its_name_not_a_pair_beside_it(self):
        # Each recording lies beside a decoy that an open by a mark inside
        # the name, or by the partner's ending in the other case, would take
        # instead; each holds a number of points of its own, which the
        # playback's automatic stop time, (points - 1) / rate, tells apart.
        f = lambda name: os.path.join(self.folder, name)
        for channel, value in (("I", 1000), ("Q", -1000)):
            write_kiq(f("cap.kiq_%s.kiq" % channel), 3125000, "2 MHz", 3000, value)
            write_kiq(f("cap_%s.kiq" % channel), 3125000, "2 MHz", 5000, value)
            write_kiq(f("run_%s.kiq" % channel), 3125000, "2 MHz", 6000, value)
        write_agilent_bin(f("run.kiq.v2"), 1e6, 4000, 50e3)
        write_agilent_bin(f("UPPER.v1"), 1e6, 7000, 50e3, (".BIN.TXT", ".BIN"))
        write_agilent_bin(f("UPPER.v1"), 1e6, 9000, 50e3)
        write_warp(f("UPPER.v1.WHR"), f("UPPER.v1.WDF"), 1000000, 8000)
        write_warp(f("UPPER.v1.whr"), f("UPPER.v1.wdf"), 1000000, 10000)
        cases = (("cap.kiq_I.kiq", 3000, 3125000), ("cap.kiq_Q.kiq", 3000, 3125000),
                 ("run.kiq.v2.bin", 4000, 1e6), ("run.kiq.v2.bin.txt", 4000, 1e6),
                 ("UPPER.v1.BIN", 7000, 1e6), ("UPPER.v1.BIN.TXT", 7000, 1e6),
                 ("UPPER.v1.bin", 9000, 1e6), ("UPPER.v1.WDF", 8000, 1e6), ("UPPER.v1.WHR", 8000, 1e6),
                 ("UPPER.v1.wdf", 10000, 1e6))
        c = self.program.connect(self.port)
        self.clients.append(c)
        for n, (name, points, rate) in enumerate(cases):
            saved = f("after %d.config" % n)
            c.sendall(("Playback:File = %s;System:Save file = %s;" % (f(name), saved)).encode())
            # The playback session's last key, whole, ends its lines.
            self.assertTrue(eventually(lambda: "RemoteManager:TCP port number" in read_file(saved) and re.search(
                r"^Playback:spgm magnitude max = .*\n", read_file(saved), re.M)), name + ": " + self.program.error_log())
            text = read_file(saved)
            self.assertEqual(setting(text, "DataManager:Input file"), '"%s"' % f(name), name)
            self.assertEqual(setting(text, "Playback:Auto stop time"), "1", name)
            self.assertAlmostEqual(float(setting(text, "Playback:Stop time")), (points - 1) / rate, delta=1e-9,
                                   msg=name)
        self.assertEqual(self.program.error_log(), "")

    def prepare_carrier_search(self):
        """A recording of one tone and a settings file that searches it for
        carriers; the tone's power in dBm."""
        # One second of a tone 50 kHz above the centre, sampled at 1 MHz,
        # amplitude 8000 / 32768 into 50 ohms: 10 log10(A^2 / 100 * 1000) dBm.
        amplitude = 8000 / 32768
        tone_dbm = 10 * math.log10(amplitude ** 2 / 100 * 1000)
        base = os.path.join(self.folder, "tone")
        write_agilent_bin(base, 1e6, 1000000, 50e3)
        # A set-up made beforehand: carriers only, between 0.25 s and 0.75 s,
        # which the search's own defaults (the whole recording) would not
        # give. A recall gives up the input and takes the file's, so the file
        # names the recording, as one the program saved would; and it keeps
        # the settings on a new file, or the input the recall selects would
        # set the search's time limits back to automatic.
        prepared = os.path.join(self.folder, "carrier search.config")
        with open(prepared, "w") as f:
            f.write('DataManager:Input file = "%s.bin"\nDataManager:Keep setting on new file = 1\n' % base)
            f.write("Search:Carrier:On = 1\nSearch:Carrier:Use power dBm = 1\n"
                    "Search:Carrier:Power dBm = -40\nSearch:Carrier:Auto RBW = 1\n"
                    "Search:Carrier:Auto time limits = 0\nSearch:Carrier:Start time = 0.25\n"
                    "Search:Carrier:Stop time = 0.75\nSearch:Standard:On = 0\n"
                    "Search:Waveform:On = 0\nSearch:Pulse:On = 0\n"
                    "Search:CarrierPruning:On = 0\nSearch:PulsePruning:On = 0\n")
        return base, prepared, tone_dbm

    def assert_search_finds_the_prepared_carrier(self, c, tone_dbm):
        """Polls the started search to its end, has its carriers saved and
        checks them against the prepared set-up."""
        answers = []

        def done():
            c.sendall(b"Search:Done?;")
            answers.append(recv_exactly(c, 2))
            return answers[-1] == b"1\n"

        self.assertTrue(eventually(done, timeout=300), self.program.error_log())
        self.assertTrue(set(answers) <= {b"0\n", b"1\n"}, answers)

        saved = os.path.join(self.folder, "found.carsrch")
        c.sendall(("SearchResult:Carrier:Save file = %s;" % saved).encode())
        header = ("carsrch v2\nCarrier Frequency (Hz)\tBandwidth (Hz)\tStart Time (sec)\t"
                  "Duration (sec)\tPower (dBm)\n")
        # Written by the result thread after the reply-less command: whole
        # once a record line has ended.
        self.assertTrue(eventually(lambda: read_file(saved).startswith(header)
                                   and read_file(saved).endswith("\n") and len(read_file(saved)) > len(header),
                                   timeout=60), read_file(saved) + self.program.error_log())
        text = read_file(saved)
        self.assertEqual(text.splitlines()[0], "carsrch v2")
        carriers = [[float(v) for v in line.split("\t")] for line in text.splitlines()[2:]]
        self.assertEqual(len(carriers), 1, text)
        frequency, bandwidth, start, duration, power = carriers[0]
        self.assertAlmostEqual(frequency, 50e3, delta=2e3, msg=text)
        # The recalled time limits, to within a spectrum's length (the
        # search's defaults would give 0 and 1 s).
        self.assertAlmostEqual(start, 0.25, delta=0.005, msg=text)
        self.assertAlmostEqual(start + duration, 0.75, delta=0.005, msg=text)
        # Up to 1.5 dB less where the tone falls between two bins.
        self.assertLessEqual(power, tone_dbm + 0.1, text)
        self.assertGreaterEqual(power, tone_dbm - 1.5, text)
        self.assertEqual(self.program.error_log(), "")

    def test_a_client_searches_the_played_recording_and_saves_the_carriers(self):
        base, prepared, tone_dbm = self.prepare_carrier_search()
        c = self.program.connect(self.port)
        self.clients.append(c)

        c.sendall(("Playback:File = %s.bin;Playback:Play;" % base).encode())
        self.assertTrue(eventually(lambda: len(self.runs()) >= 2, timeout=300), self.program.error_log())
        self.assertEqual(self.runs()[0][0], ["Playback progress", " "], self.runs()[0])

        # A save made after the recall (broadcast the same way, behind it)
        # shows the recalled set-up in the session's keys and the input in
        # the data manager's.
        check = os.path.join(self.folder, "after recall.config")
        c.sendall(("System:Recall file = %s;System:Save file = %s;" % (prepared, check)).encode())
        # Each thread appends its keys in turn, the session's last whole once
        # its line has ended.
        self.assertTrue(eventually(lambda: re.search(r"^Search:PulsePruning:PRI range max = .*\n", read_file(check), re.M)
                                   and setting(read_file(check), "DataManager:Input file") == '"%s.bin"' % base
                                   and setting(read_file(check), "Search:Carrier:Auto time limits") == "0"),
                        read_file(check) + self.program.error_log())
        self.assertEqual(float(setting(read_file(check), "Search:Carrier:Start time")), 0.25)

        c.sendall(b"Search:Start;")
        self.assert_search_finds_the_prepared_carrier(c, tone_dbm)

    def test_a_search_started_right_behind_a_recall_runs_on_the_recalled_set_up(self):
        # The recall reaches the search session through the user-interface
        # manager's broadcast, and the input it selects through the data
        # manager's reset for a new file; a start sent right behind it goes
        # to the session straight. Both in one packet, the start must still
        # come after them, or they end the search it began.
        base, prepared, tone_dbm = self.prepare_carrier_search()
        c = self.program.connect(self.port)
        self.clients.append(c)
        # An input selected beforehand lets the start through at once.
        c.sendall(("Playback:File = %s.bin;System:Recall file = %s;Search:Start;" % (base, prepared)).encode())
        self.assert_search_finds_the_prepared_carrier(c, tone_dbm)


def input_stays_and_plays(test, c, name, plays):
    """The recording `name` is still the data manager's input, as the
    settings it saves say, and Play plays it through: its run is the
    `plays`-th the program has made."""
    saved = os.path.join(test.folder, "after.config")
    c.sendall(("System:Save file = %s;" % saved).encode())
    test.assertTrue(eventually(lambda: "DataManager:Keep setting on new file" in read_file(saved)),
                    read_file(saved))
    test.assertEqual(setting(read_file(saved), "DataManager:Input file"), '"%s"' % name)
    c.sendall(b"Playback:Play;")
    test.assertTrue(eventually(lambda: len(test.runs()) >= plays + 1, timeout=300), test.program.error_log())
    texts, positions = test.runs()[plays - 1]
    test.assertEqual(texts, ["Playback progress", " "], positions)
    test.assertGreater(max(positions + [0]), 0, positions)


def sync(c):
    """Returns once the commands sent before have been carried out: the
    server takes one command at a time, in order, and answers this one."""
    c.sendall(b"Search:Done?;")
    answer = recv_exactly(c, 2)
    assert answer in (b"0\n", b"1\n"), answer


def folder_files(folder):
    return sorted(os.listdir(folder))


LOG_NAME = "Lumivra error log.txt"
LOG_LIMIT = 10 * 1024 * 1024
LOG_FULL_LINE = ("The error log is full (10 MiB): nothing more is written to it until the program "
                 "starts again.\n")


class ClientHardening(unittest.TestCase):
    """What a client can make the program do to its computer: which files it
    writes, how far the error log grows, how a reply it does not take ends,
    and which commands are no commands."""

    def setUp(self):
        self.clients = []
        self.folder = tempfile.mkdtemp(prefix="lumivra-hardening-")
        self.port = free_port()
        self.program = Program(self.folder, self.port)

    def tearDown(self):
        code = self.program.quit()
        for c in self.clients:
            c.close()
        output = read_file(self.program.log.name)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.assertEqual(code, 0, "the program ends cleanly (its leak check included): " + output[-6000:])

    def connect(self):
        c = self.program.connect(self.port)
        self.clients.append(c)
        return c

    def log_bytes(self):
        try:
            with open(os.path.join(self.folder, LOG_NAME), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return b""

    def runs(self):
        return watched_runs(read_file(self.program.watch_log))

    def test_a_client_writes_only_files_with_the_extension_of_what_it_saves(self):
        # Carrier results to save: the search finds the tone.
        base, prepared, _ = RunningProgram.prepare_carrier_search(self)
        notes = os.path.join(self.folder, "notes.txt")
        with open(notes, "w") as f:
            f.write("keep me\n")
        c = self.connect()
        c.sendall(("Playback:File = %s.bin;System:Recall file = %s;Search:Start;" % (base, prepared)).encode())
        self.assertTrue(eventually(lambda: (c.sendall(b"Search:Done?;"), recv_exactly(c, 2))[1] == b"1\n",
                                   timeout=300), self.program.error_log())
        before = folder_files(self.folder)

        # A name cut short by a NUL, or holding any other control character,
        # is no name: the check would see one name and the system open
        # another.
        refused = [
            b"System:Save file = " + notes.encode() + b"\0.config;",
            b"System:Save file = " + notes.encode() + b"\x01.config;",
            b"System:Save file = " + os.path.join(self.folder, "a\tb.config").encode() + b";",
            b"SearchResult:Carrier:Save file = " + notes.encode() + b"\0.carsrch;",
            b"Playback:File = " + notes.encode() + b"\0.bin;",
            b"System:Recall file = " + notes.encode() + b"\0.config;",
        ]
        for command in refused:
            c.sendall(command)
        sync(c)
        log = self.program.error_log()
        self.assertEqual(log.count("Error: Error parsing remote command:"), len(refused), log)
        self.assertIn(r'Error parsing remote command: "SYSTEM:SAVE FILE = ', log)
        self.assertIn(r'NOTES.TXT\x00.CONFIG;"', log)

        # Results only to a name that ends in their kind's extension.
        names = {
            "Carrier": "found.carsrch.sh",
            "CarrierPruning": "pruned.bincarsrch.txt",
            "Pulse": "pulses.pulsrch.sh",
            "PulsePruning": "pulses pruned.binpulsrch.sh",
            "Waveform": "waveform.sh",
            "Standard": "standard.txt",
        }
        for kind, name in names.items():
            c.sendall(("SearchResult:%s:Save file = %s;" % (kind, os.path.join(self.folder, name))).encode())
        sync(c)
        for text in ('Carrier search results are saved only to a ".carsrch" or ".bincarsrch" file',
                     'Pulse search results are saved only to a ".pulsrch" or ".binpulsrch" file',
                     'Waveform search results are saved only to a ".wavsrch" file',
                     'Standard search results are saved only to a ".stdsrch" file'):
            self.assertTrue(eventually(lambda: text in self.program.error_log(), timeout=60),
                            text + "\n" + self.program.error_log())
        self.assertTrue(eventually(lambda: self.program.error_log().count("search results are saved only to") == 6,
                                   timeout=60), self.program.error_log())
        # The good name is written, and nothing else was.
        good = os.path.join(self.folder, "found.carsrch")
        c.sendall(("SearchResult:Carrier:Save file = %s;" % good).encode())
        self.assertTrue(eventually(lambda: read_file(good).startswith("carsrch v2\n"), timeout=60),
                        self.program.error_log())
        self.assertEqual(read_file(notes), "keep me\n")
        self.assertEqual(set(folder_files(self.folder)), set(before) | {"found.carsrch", LOG_NAME})

    def test_the_error_log_stops_at_10_MiB_and_holds_only_printable_text(self):
        # A log left nearly full by earlier runs.
        path = os.path.join(self.folder, LOG_NAME)
        filler = b"x" * 99 + b"\n"
        start = LOG_LIMIT - 64 * 1024
        with open(path, "wb") as f:
            f.write(filler * (start // len(filler)) + b"y" * (start % len(filler)))
        self.assertEqual(os.path.getsize(path), start)
        c = self.connect()

        # Bytes of every value the client sends come out escaped.
        c.sendall(b"Bad\x00\x01\x1b[31m\xe9\x7f\\x41\t;")
        sync(c)
        tail = self.log_bytes()[start:]
        self.assertIn(b'Error: Error parsing remote command: "BAD\\x00\\x01\\x1B[31M\\xE9\\x7F\\\\X41\\t;"\n',
                      tail)

        # A stream of malformed commands fills it: it stops at 10 MiB, its
        # last line saying so, and grows no more.
        junk = bytes(range(1, 256)).replace(b";", b"").replace(b"\n", b"") * 12
        for _ in range(3):
            for _ in range(40):
                c.sendall(junk[:3000] + b";")
            sync(c)
        log = self.log_bytes()
        self.assertEqual(len(log), os.path.getsize(path))
        self.assertLessEqual(len(log), LOG_LIMIT)
        self.assertTrue(log.endswith(LOG_FULL_LINE.encode()), log[-300:])
        self.assertEqual(log.count(LOG_FULL_LINE.encode()), 1)
        written = log[start:]
        self.assertTrue(all(32 <= b < 127 or b == 10 for b in written), "only printable text and line feeds")
        for _ in range(20):
            c.sendall(junk[:3000] + b";")
        sync(c)
        self.assertEqual(self.log_bytes(), log, "full: nothing more")

        # The next program start begins a new log.
        c.close()
        self.clients.remove(c)
        self.assertEqual(self.program.quit(), 0, read_file(self.program.log.name)[-6000:])
        os.remove(self.program.quit_file)
        self.program = Program(self.folder, self.port)
        c = self.connect()
        c.sendall(b"again;")
        sync(c)
        log = self.program.error_log()
        self.assertTrue(log.startswith("Time: "), log[:200])
        self.assertEqual(log.count("Error: "), 1, log[:2000])
        self.assertIn('Error: Error parsing remote command: "AGAIN;"\n', log)

    def test_a_reply_arrives_whole_or_the_client_that_does_not_take_it_is_dropped(self):
        # A client that reads late, but within the bound, gets every byte.
        c = socket.socket()
        c.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        c.settimeout(30)
        self.clients.append(c)
        deadline = time.monotonic() + 60
        while True:
            try:
                c.connect(("127.0.0.1", self.port))
                break
            except OSError:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.05)
        self.assertEqual(recv_exactly(c, len(GREETING)), GREETING)
        help_text = None
        count = 2000
        c.sendall(b"Help;" * count)
        time.sleep(4)
        got = recv_exactly(c, 1)
        c.settimeout(15)
        try:
            while True:
                chunk = c.recv(65536)
                if not chunk:
                    break
                got += chunk
                if help_text is None and got.count(b"Commands:\r\n") >= 2:
                    help_text = got[:got.index(b"\r\nCommands are NOT", 2)]
                if help_text and len(got) >= len(help_text) * count:
                    break
        except socket.timeout:
            pass
        self.assertIsNotNone(help_text)
        self.assertEqual(len(got), len(help_text) * count, "no byte lost")
        self.assertEqual(got, help_text * count)
        self.assertNotIn("did not take", self.program.error_log())

        # A client that takes nothing is dropped after the bound, and the
        # log says so; the next client is served.
        stuck = socket.socket()
        stuck.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        self.clients.append(stuck)
        c.close()
        self.clients.remove(c)
        stuck.connect(("127.0.0.1", self.port))
        sent_at = time.monotonic()
        stuck.sendall(b"Help;" * 3000)
        self.assertTrue(eventually(lambda: "did not take" in self.program.error_log(), timeout=60),
                        self.program.error_log())
        self.assertGreater(time.monotonic() - sent_at, 9.0, "not before the bound")
        self.assertIn("Error: The remote client did not take its reply within 10 s: its connection is closed.\n",
                      self.program.error_log())
        after = self.connect()
        sync(after)
        # The dropped client reads what was sent, then the end (a reset when
        # commands of its own were left unread).
        stuck.settimeout(30)
        got = b""
        try:
            got = recv_to_end(stuck)
        except ConnectionResetError:
            pass
        self.assertTrue(got == b"" or got.startswith(GREETING), got[:100])

    def test_malformed_commands_are_parse_errors_and_do_nothing(self):
        base = os.path.join(self.folder, "tone")
        write_agilent_bin(base, 1e6, 200000, 50e3)
        c = self.connect()
        c.sendall(("Playback:File = %s.bin;" % base).encode())
        sync(c)
        bad = [b"Playback::Play;", b"Search:Start:junk;", b":Help;", b"Help:anything;",
               b"Playback:Start time = +-1;"]
        for command in bad:
            c.sendall(command)
        sync(c)
        # Nothing was answered but the question.
        c.settimeout(0.5)
        try:
            extra = c.recv(65536)
        except socket.timeout:
            extra = b""
        c.settimeout(30)
        self.assertEqual(extra, b"")
        log = self.program.error_log()
        for command in bad:
            self.assertIn('Error: Error parsing remote command: "%s"\n' % command.decode().upper(), log)
        self.assertNotIn("Invalid start time.", log)
        self.assertEqual(log.count("Error: "), len(bad), log)
        # Neither a playback nor a search ran: the playback slot of the
        # status bar never showed a run.
        time.sleep(1)
        runs = self.runs()
        self.assertEqual(len(runs), 1, runs)
        self.assertEqual(runs[0][0], [], runs)
        self.assertEqual(max(runs[0][1] + [0]), 0, runs)
        c.sendall(b"Search:Done?;")
        self.assertEqual(recv_exactly(c, 2), b"1\n")

    def test_a_recall_of_a_device_a_pipe_or_a_folder_is_refused_at_once(self):
        # Names that are no settings file: read to their end under the
        # settings store's lock they held a thread for good, and with it
        # every later save.
        pipe = os.path.join(self.folder, "pipe.config")
        os.mkfifo(pipe)
        folder = os.path.join(self.folder, "folder.config")
        os.mkdir(folder)
        names = [(pipe, "it is a pipe (FIFO), not a regular file"),
                 (folder, "it is a folder, not a file")]
        if os.path.exists("/dev/zero"):
            names.append(("/dev/zero", "it is a device, not a regular file"))
        c = self.connect()
        for name, why in names:
            c.sendall(("System:Recall file = %s;" % name).encode())
            # Answered: the server took the recall and goes on.
            sync(c)
            expected = 'Error: Error opening state file "%s": %s.\n' % (name, why)
            self.assertTrue(eventually(lambda: expected in self.program.error_log()),
                            expected + self.program.error_log())
        log = self.program.error_log()
        self.assertNotIn("did not answer in time", log)
        self.assertEqual(log.count("Error: "), len(names), log)

        # The settings threads are free: a save is written whole, and the
        # server still answers.
        saved = os.path.join(self.folder, "after.config")
        c.sendall(("System:Save file = %s;" % saved).encode())
        sync(c)
        text = read_file(saved)
        self.assertIn("RemoteManager:TCP port number = %d\n" % self.port, text)
        self.assertIn("DataManager:", text)
        c.sendall(b"Search:Done?;")
        self.assertEqual(recv_exactly(c, 2), b"1\n")
        self.assertTrue(os.path.exists(pipe) and os.path.isdir(folder))

    def test_a_recording_that_is_a_pipe_a_device_or_a_folder_is_refused_at_once(self):
        # Names whose file is no regular file: opening a FIFO nobody writes
        # to held the data manager for good, and with it every later read
        # and save; /dev/zero named as a tiq recording was read for ever.
        base = os.path.join(self.folder, "tone")
        write_agilent_bin(base, 1e6, 200000, 50e3)
        pipe = os.path.join(self.folder, "pipe.tiq")
        os.mkfifo(pipe)
        folder = os.path.join(self.folder, "folder.tiq")
        os.mkdir(folder)
        # An Agilent pair whose header is regular and whose data is a FIFO.
        shutil.copy(base + ".bin.txt", os.path.join(self.folder, "half.bin.txt"))
        half = os.path.join(self.folder, "half.bin")
        os.mkfifo(half)
        fifo = "it is a pipe (FIFO), not a regular file"
        # The reader's words, then the file's name and what it is on a line
        # of their own (the log writes the line break as "\\n").
        names = [(pipe, 'Error opening input file.\\n%s: %s' % (pipe, fifo)),
                 (folder, 'Error opening input file.\\n%s: it is a folder, not a file' % folder),
                 (half + ".txt", 'Error opening Agilent bin data file.\\n%s: %s' % (half, fifo))]
        if os.path.exists("/dev/zero"):
            zero = os.path.join(self.folder, "zero.tiq")
            os.symlink("/dev/zero", zero)
            names.append((zero, 'Error opening input file.\\n%s: it is a device, not a regular file' % zero))
            names.append(("/dev/zero", 'Error opening input file.\\n/dev/zero: it is a device, not a regular file'))
        # Names of no format: what the file is, or that its name decides;
        # each refusal names the file.
        plain = os.path.join(self.folder, "plain")
        os.mkdir(plain)
        notes = os.path.join(self.folder, "notes.dat")
        with open(notes, "w") as f:
            f.write("1 2\n")
        endings = ": its name ends in none of the endings of the formats read (.kiq, .tiq, .whr, .wdf, .bin.txt, .bin, .txt, .csv)"
        names.append((plain, 'Error opening input file.\\n%s: it is a folder, not a file' % plain))
        names.append((notes, "Unsupported file type.\\n%s%s" % (notes, endings)))
        if os.path.exists("/proc/self/mem"):
            names.append(("/proc/self/mem", "Unsupported file type.\\n/proc/self/mem%s" % endings))
        c = self.connect()
        c.sendall(("Playback:File = %s.bin;" % base).encode())
        sync(c)
        for name, why in names:
            c.sendall(("Playback:File = %s;" % name).encode())
            # Answered: the server took the command and goes on.
            sync(c)
            # The log writes the line break as "\\n".
            expected = "Error: Input file cannot be loaded.\\n%s\n" % why
            self.assertTrue(eventually(lambda: expected in self.program.error_log()),
                            expected + self.program.error_log())
        log = self.program.error_log()
        self.assertNotIn("did not answer in time", log)
        self.assertEqual(log.count("Error: "), len(names), log)

        # The data manager is free: it saves its settings, which name the
        # recording in use, and that recording plays.
        input_stays_and_plays(self, c, base + ".bin", 1)
        c.sendall(b"Search:Done?;")
        self.assertEqual(recv_exactly(c, 2), b"1\n")
        self.assertEqual(self.program.error_log().count("Error: "), len(names), self.program.error_log())
        self.assertTrue(os.path.exists(pipe) and os.path.isdir(folder) and os.path.exists(half) and os.path.isdir(plain))

    def test_a_client_never_writes_through_a_link(self):
        victim = os.path.join(self.folder, "victim.txt")
        with open(victim, "w") as f:
            f.write("keep me\n")
        nowhere = os.path.join(self.folder, "made through a link.txt")
        link_why = "it is a symbolic link, and nothing is written through a link"

        # Settings: a link named *.config, to a file or to nowhere.
        base, prepared, _ = RunningProgram.prepare_carrier_search(self)
        settings_link = os.path.join(self.folder, "link.config")
        os.symlink(victim, settings_link)
        dangling = os.path.join(self.folder, "dangling.config")
        os.symlink(nowhere, dangling)
        c = self.connect()
        for name in (settings_link, dangling):
            c.sendall(("System:Save file = %s;" % name).encode())
            sync(c)
            self.assertIn('Error: Error opening state file "%s": %s.\n' % (name, link_why),
                          self.program.error_log())

        # A result file: a search's carriers to save, to a link by a name
        # with the carrier extension.
        c.sendall(("Playback:File = %s.bin;System:Recall file = %s;Search:Start;" % (base, prepared)).encode())
        self.assertTrue(eventually(lambda: (c.sendall(b"Search:Done?;"), recv_exactly(c, 2))[1] == b"1\n",
                                   timeout=300), self.program.error_log())
        result_link = os.path.join(self.folder, "link.carsrch")
        os.symlink(victim, result_link)
        c.sendall(("SearchResult:Carrier:Save file = %s;" % result_link).encode())
        expected = 'Error: Error creating carrier search file\\n "%s": %s.\n' % (result_link, link_why)
        self.assertTrue(eventually(lambda: expected in self.program.error_log(), timeout=60),
                        expected + self.program.error_log())
        # Saved as ever to a regular file.
        good = os.path.join(self.folder, "found.carsrch")
        c.sendall(("SearchResult:Carrier:Save file = %s;" % good).encode())
        self.assertTrue(eventually(lambda: read_file(good).startswith("carsrch v2\n"), timeout=60),
                        self.program.error_log())

        # The error log: a link put in its place before the program starts.
        c.close()
        self.clients.remove(c)
        self.assertEqual(self.program.quit(), 0, read_file(self.program.log.name)[-6000:])
        os.remove(self.program.quit_file)
        os.rename(os.path.join(self.folder, LOG_NAME), os.path.join(self.folder, "earlier log.txt"))
        log_link = os.path.join(self.folder, LOG_NAME)
        os.symlink(victim, log_link)
        self.program = Program(self.folder, self.port)
        c = self.connect()
        c.sendall(b"junk;")
        sync(c)
        self.assertTrue(eventually(lambda: "is not written" in read_file(self.program.log.name)),
                        read_file(self.program.log.name)[-3000:])
        self.assertIn('The error log "%s" is not written: %s.\n' % (LOG_NAME, link_why),
                      read_file(self.program.log.name))

        self.assertEqual(read_file(victim), "keep me\n")
        for link in (settings_link, dangling, result_link, log_link):
            self.assertTrue(os.path.islink(link), link)
            self.assertEqual(os.readlink(link), nowhere if link == dangling else victim)
        self.assertFalse(os.path.exists(nowhere))

    def test_a_text_recording_from_a_client_needs_its_column_layout(self):
        recording = os.path.join(self.folder, "tone rec.csv")
        with open(recording, "w") as f:
            for n in range(4096):
                f.write("%d,%d\n" % (n % 7 - 3, n % 5 - 2))
        c = self.connect()
        c.sendall(("Playback:File = %s;" % recording).encode())
        sync(c)
        self.assertTrue(eventually(lambda: "column layout" in self.program.error_log()), self.program.error_log())
        log = self.program.error_log()
        self.assertIn("Error: A text or CSV recording needs its column layout from File > Input File... before a "
                      "remote client can select it.\\nFile: %s\n" % recording, log)
        self.assertNotIn("Programming error", log)


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    tests = [t for case in (RunningProgram, ClientHardening)
             for t in unittest.defaultTestLoader.loadTestsFromTestCase(case)]
    # "k/n" runs every n-th test from the k-th: each starts the program and
    # many play recordings, which takes minutes under the thread sanitizer,
    # and CTest runs the parts side by side, each with a limit of its own.
    if len(sys.argv) > 2:
        part, parts = (int(n) for n in sys.argv[2].split("/"))
        tests = tests[part - 1::parts]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(tests))
    sys.exit(0 if result.wasSuccessful() else 1)
