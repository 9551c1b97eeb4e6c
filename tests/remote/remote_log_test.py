#!/usr/bin/python3
"""What a client's error log gets from boxes, against the running program
(its test build, offscreen) over real TCP: every box logged for the client
goes through the log's one writer, escaped and within its 10 MiB, and a
recording opened by a client whose header holds values that cannot be true
gets the box the Input dialog shows, in the log.

    remote_log_test.py <lumivra_probed>
"""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import remote_program_test as program_test  # noqa: E402
from remote_program_test import read_file, sync  # noqa: E402

LOG_NAME = program_test.LOG_NAME
LOG_LIMIT = program_test.LOG_LIMIT
LOG_FULL_LINE = program_test.LOG_FULL_LINE.encode()
# The Input dialog's words after a trial read that found header values
# missing or impossible (the log writes the line break as "\n").
HEADER_DEFAULTS = ("One or more input file header parameters may be missing or corrupt. \\n"
                   "The default values will be used")


def write_kiq(name, rate_text, scf_text="1.000000e+00", points=4096, value=1000):
    """One file of a kiq pair, its header fields as the instrument writes
    them, with the sample rate's and the scale factor's text as given."""
    header = bytearray(16384)
    struct.pack_into("<h", header, 0, 16384)
    fields = ((2, 16, "Kavro TNR v2.1"), (18, 16, "Span = 2 MHz"), (34, 32, "Center Freq = 0 Hz"),
              (66, 16, "RBW = 1 KHz"), (82, 32, "SCF = " + scf_text),
              (114, 16, "File Format = 1"), (130, 18, "Marker Size = 26"), (148, 18, "Marker Cnt = 0000"),
              (166, 12, "Protect = 0"), (178, 32, "Sample Rate = " + rate_text))
    for offset, width, text in fields:
        header[offset:offset + width] = text.encode().ljust(width, b" ")
    with open(name, "wb") as f:
        f.write(bytes(header) + struct.pack("<%dh" % points, *([value] * points)))


class ErrorLog(unittest.TestCase):
    # The program and its client as the hardening tests have them.
    setUp = program_test.ClientHardening.setUp
    tearDown = program_test.ClientHardening.tearDown
    connect = program_test.ClientHardening.connect
    log_bytes = program_test.ClientHardening.log_bytes

    def recall_file(self, name, recording):
        """A settings file, as a user may have edited one, that names
        `recording` (bytes) as the input."""
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(b'DataManager:Use separate IQ files = 0\nDataManager:Input file = "' + recording + b'"\n')
        return path

    def test_a_box_for_a_client_is_escaped_and_stops_with_the_full_log(self):
        # A recalled file whose input names a recording that is not there,
        # with ESC, CR, BEL and UTF-8 in the name: the data manager's box
        # goes to the log with every such byte escaped.
        missing = os.path.join(self.folder, "rec").encode() + b"\x1b[31m\rred\x07 caf\xc3\xa9.kiq"
        odd = self.recall_file("odd name.config", missing)
        c = self.connect()
        c.sendall(("System:Recall file = %s;" % odd).encode())
        sync(c)
        log = self.log_bytes()
        expected = (b"Error: No such file or directory.\\nInput file name: " +
                    os.path.join(self.folder, "rec").encode() +
                    b"\\x1B[31m\\rred\\x07 caf\\xC3\\xA9.kiq\nCall Stack: CKLVDataMgr\nMessage Box\n\n\n")
        self.assertIn(expected, log)
        self.assertEqual(log.count(b"Error: "), 1, log)
        self.assertTrue(all(32 <= b < 127 or b == 10 for b in log), log)

        # The log filled to its limit by malformed commands: it ends with
        # the notice.
        junk = bytes(range(1, 256)).replace(b";", b"").replace(b"\n", b"") * 12
        while not self.log_bytes().endswith(LOG_FULL_LINE):
            for _ in range(100):
                c.sendall(junk[:3000] + b";")
            sync(c)
            self.assertLessEqual(len(self.log_bytes()), LOG_LIMIT)
        full = self.log_bytes()
        self.assertLessEqual(len(full), LOG_LIMIT)
        self.assertEqual(full.count(LOG_FULL_LINE), 1)

        # 100 recalls, each with its box for the missing recording: not a
        # byte more. Ten at a time: a recall goes through every worker, and
        # each answer must come within the client's wait even on a slow,
        # loaded machine.
        gone = self.recall_file("gone.config", os.path.join(self.folder, "gone.kiq").encode())
        for _ in range(10):
            c.sendall(("System:Recall file = %s;" % gone).encode() * 10)
            sync(c)
        self.assertEqual(len(self.log_bytes()), len(full))
        self.assertEqual(self.log_bytes(), full)

    def test_a_recording_whose_header_cannot_be_true_gets_the_input_dialogs_box_in_the_log(self):
        # (rate text, scale-factor text, told): a header rate that is not a
        # rate, or beyond what a recording can have, and a scale factor
        # that is not a number, each as Playback:File opens it.
        cases = (
            ("3125000", "1.000000e+00", False),
            ("0", "1.000000e+00", True),
            ("-1", "1.000000e+00", True),
            ("1e300", "1.000000e+00", True),
            ("nan", "1.000000e+00", True),
            ("inf", "1.000000e+00", True),
            ("1000000000001", "1.000000e+00", True),
            ("3125000", "nan", True),
        )
        c = self.connect()
        told = 0
        for n, (rate, scf, warned) in enumerate(cases):
            with self.subTest(rate=rate, scf=scf):
                base = os.path.join(self.folder, "case%d" % n)
                write_kiq(base + "_I.kiq", rate, scf, value=1000)
                write_kiq(base + "_Q.kiq", rate, scf, value=-1000)
                c.sendall(("Playback:File = %s_I.kiq;" % base).encode())
                sync(c)
                log = read_file(os.path.join(self.folder, LOG_NAME))
                told += 1 if warned else 0
                self.assertEqual(log.count("Error: " + HEADER_DEFAULTS + "\nCall Stack: CKLVDataMgr\nMessage Box\n"),
                                 told, log)
                # Opened all the same, with the defaults: nothing else is
                # in the log.
                self.assertEqual(log.count("Error: "), told, log)


if __name__ == "__main__":
    program_test.PROGRAM = sys.argv[1]
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(ErrorLog)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
