#!/usr/bin/python3
"""Designs the filters of the standard-signal search and writes them as C++
source (search/CKSearchFilterTaps.cpp).

Run with Debian's Python, which has numpy and scipy:

    /usr/bin/python3 scripts/design_search_filter_taps.py            # rewrite the file
    /usr/bin/python3 scripts/design_search_filter_taps.py --check    # compare only

Receive and band-limit filters. Each is symmetric (linear phase) with a DC
gain of 1, and its band edges are fixed as fractions of the rate it runs at:
it is exactly 3 dB down at f3 and at least 41 dB down from f40 upward (1 dB
inside the 40 dB that the search relies on). The taps that the search's
reference figures name are held at those values (the centre tap of every
filter; for the GSM/EDGE and 802.11a/g receive filters also the taps next to
the centre and the four outermost). Between those the design is minimax: a
linear programme over the zero-phase amplitude
A(f) = h[c] + 2 sum_m h[c - m] cos(2 pi f m) that minimises the largest
deviation from 1 up to 0.75 f3, keeps A between 1/sqrt(2) and that bound
from there to f3 (no early -3 dB crossing, no bump), and holds the stop band.

  filter              taps  f3      f40
  GSM/EDGE receive      83  0.197   0.224    (at about 8 samples per symbol)
  802.11a/g receive     53  0.445   0.476
  LTE band limit 1..6       at 30.72 MHz, see LTE_FILTERS

The 8PSK transmit pulse of the EDGE reference is not designed: it is the
linearised GMSK pulse C0 of 3GPP TS 45.004 (BT 0.3), sampled at 8 samples per
symbol over the 4.5 symbol periods around its centre (37 taps), made exactly
symmetric and scaled to a sum of 1.

The taps are rounded to 32-bit floats and every figure printed is measured on
the rounded taps with a long FFT.
"""

import argparse
import pathlib
import sys

import numpy as np
from scipy.integrate import quad
from scipy.optimize import linprog
from scipy.special import erfc

STOP_DB = 41.0
PASS_FRACTION = 0.75  # of f3
GRID_PER_TAP = 64     # design grid points per tap over the whole 0 .. 0.5 range

# (name, taps, f3, f40, fixed taps by distance from the centre)
RECEIVE_FILTERS = [
    ("kGsmReceive", 83, 0.197, 0.224,
     {0: 0.405013, 1: 0.303653,
      41: 4.78063e-05, 40: 9.68061e-05, 39: -9.41991e-05, 38: -0.000196501}),
    ("kWlanReceive", 53, 0.445, 0.476,
     {0: 0.903885, 1: 0.0943603,
      26: -0.000217755, 25: 0.000180695, 24: -0.000146928, 23: -3.06776e-05}),
]
# Bandwidth types 1..6: taps, centre tap, f3, f40 (fractions of 30.72 MHz).
LTE_FILTERS = [
    (123, 0.0719948, 0.0333, 0.0455),
    (57, 0.154244, 0.0713, 0.0974),
    (35, 0.25709, 0.1188, 0.1623),
    (39, 0.424441, 0.2031, 0.2440),
    (29, 0.594115, 0.2842, 0.3418),
    (25, 0.743961, 0.3573, 0.4226),
]

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "search" / "CKSearchFilterTaps.cpp"


def cosine_basis(freqs, half):
    m = np.arange(half + 1)
    basis = 2.0 * np.cos(2.0 * np.pi * np.outer(freqs, m))
    basis[:, 0] = 1.0
    return basis


def design_lowpass(taps, f3, f40, fixed):
    half = taps // 2
    fp = PASS_FRACTION * f3
    bp = cosine_basis(np.linspace(0.0, fp, max(int(GRID_PER_TAP * taps * fp), 50)), half)
    bt = cosine_basis(np.linspace(fp, f3, max(int(GRID_PER_TAP * taps * (f3 - fp)), 20)), half)
    bs = cosine_basis(np.linspace(f40, 0.5, max(int(GRID_PER_TAP * taps * (0.5 - f40)), 50)), half)
    ds = 10.0 ** (-STOP_DB / 20.0)
    # Variables: a[0..half] (a[m] = h[c - m]) and t, the pass-band error.
    col = lambda n, v: np.full((n, 1), v)
    a_ub = np.vstack([
        np.hstack([bp, col(len(bp), -1.0)]), np.hstack([-bp, col(len(bp), -1.0)]),  # |A - 1| <= t
        np.hstack([bt, col(len(bt), -1.0)]), np.hstack([-bt, col(len(bt), 0.0)]),   # 1/sqrt2 <= A <= 1 + t
        np.hstack([bs, col(len(bs), 0.0)]), np.hstack([-bs, col(len(bs), 0.0)]),    # |A| <= ds
    ])
    b_ub = np.concatenate([
        np.ones(len(bp)), -np.ones(len(bp)),
        np.ones(len(bt)), np.full(len(bt), -1.0 / np.sqrt(2.0)),
        np.full(len(bs), ds), np.full(len(bs), ds),
    ])
    rows = []
    values = []
    dc = np.zeros(half + 2)
    dc[0] = 1.0
    dc[1:half + 1] = 2.0
    rows.append(dc)
    values.append(1.0)
    rows.append(np.append(cosine_basis(np.array([f3]), half)[0], 0.0))
    values.append(1.0 / np.sqrt(2.0))
    for m, v in fixed.items():
        r = np.zeros(half + 2)
        r[m] = 1.0
        rows.append(r)
        values.append(v)
    cost = np.zeros(half + 2)
    cost[-1] = 1.0
    result = linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=np.array(rows), b_eq=values,
                     bounds=[(None, None)] * (half + 2), method="highs")
    if result.status != 0:
        raise RuntimeError(f"{taps} taps: {result.message}")
    a = result.x[:half + 1]
    return np.concatenate([a[::-1], a[1:]]).astype(np.float32)


def edge_pulse():
    """C0 of TS 45.004 (BT 0.3) at t = 2.5 T + k / 8 T, k = -18 .. 18."""
    bt = 0.3
    q = lambda x: 0.5 * erfc(x / np.sqrt(2.0))
    d = 2.0 * np.pi * bt / np.sqrt(np.log(2.0))
    g = lambda t: 0.5 * (q(d * (t - 2.5)) - q(d * (t - 1.5)))

    def s(t):
        if 0.0 <= t <= 4.0:
            return np.sin(np.pi * quad(g, 0.0, t)[0])
        if 4.0 < t <= 8.0:
            return np.sin(np.pi / 2.0 - np.pi * quad(g, 0.0, t - 4.0)[0])
        return 0.0

    c0 = lambda t: np.prod([s(t + i) for i in range(4)])
    h = np.array([c0(2.5 + k / 8.0) for k in range(-18, 19)])
    # g is cut off at 0 and 4 T, so its integral falls short of 1/2 by its
    # tails and C0's far ends come out a little uneven (by up to 1e-6); the
    # pulse is made symmetric by averaging it with its mirror image.
    h = 0.5 * (h + h[::-1])
    return (h / h.sum()).astype(np.float32)


def measure(h):
    """-3 dB and -40 dB edges (fractions of the rate), largest gain (dB),
    tap sum."""
    n = 1 << 18
    amp = np.abs(np.fft.rfft(h.astype(np.float64), n))
    f = np.arange(len(amp)) / n
    db = 20.0 * np.log10(np.maximum(amp, 1e-300))
    f3 = f[np.nonzero(db < -10.0 * np.log10(2.0))[0][0]]
    f40 = f[np.nonzero(db > -40.0)[0][-1] + 1]
    return f3, f40, db.max(), float(np.sum(h.astype(np.float64)))


def render(filters):
    lines = [
        "// Generated by scripts/design_search_filter_taps.py; edit that script, not this file.",
        "//",
        "// Measured on the rounded taps (edges as fractions of the filter's rate):",
        "//",
        "//   filter            taps  -3 dB    -40 dB   peak gain    tap sum",
    ]
    for name, h in filters:
        if name == "k8pskPulse":
            continue
        f3, f40, peak, total = measure(h)
        lines.append(f"//   {name:16s}  {len(h):4d}  {f3:.5f}  {f40:.5f}  {peak:+.4f} dB  {total:.7f}")
    lines += ["", '#include "search/CKSearchFilterTaps.h"', "", "namespace searchtaps {", ""]
    for name, h in filters:
        lines.append(f"const float {name}[{len(h)}] = {{")
        for i in range(0, len(h), 4):
            row = ", ".join(f"{float(v):.9g}f" for v in h[i:i + 4])
            lines.append(f"    {row},")
        lines.append("};")
        lines.append("")
    lines.append("} // namespace searchtaps")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="exit 1 when the committed file differs from a fresh design")
    args = parser.parse_args()
    filters = [(name, design_lowpass(taps, f3, f40, fixed))
               for name, taps, f3, f40, fixed in RECEIVE_FILTERS]
    filters.append(("k8pskPulse", edge_pulse()))
    for i, (taps, centre, f3, f40) in enumerate(LTE_FILTERS, start=1):
        filters.append((f"kLteBandlimit{i}", design_lowpass(taps, f3, f40, {0: centre})))
    for name, h in filters:
        f3, f40, peak, total = measure(h)
        print(f"{name}: taps={len(h)} -3dB={f3:.5f} -40dB={f40:.5f} peak={peak:+.4f} dB "
              f"sum={total:.9f}")
    text = render(filters)
    if args.check:
        same = OUTPUT.exists() and OUTPUT.read_text() == text
        print("up to date" if same else f"{OUTPUT} differs from a fresh design")
        return 0 if same else 1
    OUTPUT.write_text(text)
    print(f"wrote {OUTPUT}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
