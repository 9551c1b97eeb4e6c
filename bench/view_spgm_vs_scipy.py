#!/usr/bin/env python3
"""The view spectrogram's computation next to scipy.signal.spectrogram, in one run
and on one core (this process and the benchmark it starts are pinned to the
same CPU; scipy's FFT uses one thread).

Both compute 2^22 complex samples at 1 MHz: a Gaussian window of alpha 4.30
(std = (M - 1) / 2 / 4.30 samples), 512 samples between rows, 1024 frequencies
over the whole band. scipy: nperseg 1024, noverlap 512, nfft 1024, two-sided,
mode "complex" (the values, as the view keeps them), detrend off. The view:
window 1025 (it keeps windows odd), its frequencies on the FFT's bins (one
FFT of 1024 per row, the window folded), half a bin off (the same FFT of the
samples turned down by half a bin) and on the view's own grid, -fs/2 to +fs/2
with both edges (chirp-Z rows).

  /usr/bin/python3 bench/view_spgm_vs_scipy.py build/rel/bench/bench_view_spgm [rounds]
"""
import json
import os
import subprocess
import sys
import time

import numpy as np
from scipy import signal


def scipy_input():
    rng = np.random.default_rng(7)
    n = 1 << 22
    return (rng.standard_normal(n) + 1j * rng.standard_normal(n)).astype(np.complex64)


def scipy_ms(x, window, times):
    best = float("inf")
    for _ in range(times):
        t = time.perf_counter()
        f, tt, s = signal.spectrogram(x, fs=1e6, window=window, nperseg=1024, noverlap=512, nfft=1024,
                                      detrend=False, return_onesided=False, mode="complex")
        best = min(best, time.perf_counter() - t)
    return best * 1e3, s.shape


def program_ms(program):
    """{grid: (best ms, first ms, rows)} of one run of the benchmark."""
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_min_time=0.5"],
                         check=True, capture_output=True, text=True).stdout
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") != "aggregate"]
    if any(b.get("error_occurred") for b in runs):
        sys.exit("the benchmark did not compute the grid asked for")
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    result = {}
    for b in runs:
        key = int(b["name"].split("grid:")[1].split("/")[0])
        ms = b["real_time"] * scale[b["time_unit"]]
        old = result.get(key, (float("inf"), float("inf"), 0))
        result[key] = (min(old[0], ms), min(old[1], b["first_ms"]), int(b["rows"]))
    return result


def main():
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    cpu = sorted(os.sched_getaffinity(0))[-1]
    os.sched_setaffinity(0, {cpu})
    x = scipy_input()
    window = signal.windows.gaussian(1024, std=1023 / 2 / 4.30)
    # Rounds of one and then the other, so a busy moment of the machine
    # falls on both alike; the best of each is kept.
    best = {}
    sp = float("inf")
    for _ in range(rounds):
        for key, (ms, first, rows) in program_ms(program).items():
            old = best.get(key, (float("inf"), float("inf"), rows))
            best[key] = (min(old[0], ms), min(old[1], first), rows)
        c, shape = scipy_ms(x, window, 3)
        sp = min(sp, c)
    print("| computation | rows x columns | ms (best of %d rounds) | / scipy |" % rounds)
    print("|---|---|---|---|")
    names = {1: "on the FFT's bins (one FFT per row)", 0: "half a bin off (one FFT per row)",
             2: "-fs/2 .. +fs/2, the view's own grid (chirp-Z per row)"}
    for key in (1, 0, 2):
        ms, first, rows = best[key]
        print("| CKViewSpgm::ComputeSpgm, %s | %d x 1024 | %.1f (first %.1f) | %.2f |" % (names[key], rows, ms,
                                                                                       first, ms / sp))
    print("| scipy.signal.spectrogram | %d x %d | %.1f | 1 |" % (shape[1], shape[0], sp))
    print("\nCPU %d, numpy %s, scipy %s" % (cpu, np.__version__, __import__("scipy").__version__))


if __name__ == "__main__":
    main()
