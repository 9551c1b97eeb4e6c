#!/usr/bin/python3
"""Designs the low-pass filters of the decimation stages and writes them as
C++ source (dsp/CKDecimationTaps.cpp).

Run with Debian's Python, which has numpy and scipy:

    /usr/bin/python3 scripts/design_decimation_taps.py            # rewrite the file
    /usr/bin/python3 scripts/design_decimation_taps.py --check    # compare only

One symmetric (linear-phase) filter per stage factor d = 2, 3, 5, 7, with
79, 117, 193 and 271 taps. Measured on the stage's input rate, with the output
Nyquist frequency fN = 1 / (2 d) cycles per sample, the aim is:

  - pass band 0 .. 0.75 fN: gain within +-0.0005 dB of 1;
  - stop band fN .. 0.5: at least 79 dB down, so that nothing folds into the
    output band above -79 dB;
  - the taps add up to 1 (unit gain at DC).

Four taps of each filter are fixed values that every implementation shares
(GIVEN: the first tap, which is also the last, the centre tap, the taps next
to the centre and those second from it); they are kept exactly and only the
other taps are designed.

The design is minimax (equiripple): a linear programme over the zero-phase
amplitude A(f) = h[c] + 2 sum_m h[c - m] cos(2 pi f m) on a dense grid of
both bands, minimising the largest error measured in units of each band's
limit, with the DC gain held at 1 and the fixed taps held at their values.
With those taps held, only the factor-2 filter meets both limits; for the
others the balanced optimum misses each limit by 3 to 7 %. There the stop
band is held at 79 dB (what folds into the output band matters more than a
few millionths of gain) and the pass-band error minimised, which leaves a
ripple of +-0.00052 to +-0.00054 dB. The taps are rounded to 32-bit floats
and every figure printed is measured on the rounded taps, on a grid much
finer than the design grid.

--check prints the same table and fails when the committed file differs from
a fresh design or does not hold the fixed taps.
"""

import argparse
import pathlib
import sys

import numpy as np
from scipy.optimize import linprog

FILTERS = {2: 79, 3: 117, 5: 193, 7: 271}
# Per factor: first tap, centre tap, taps next to the centre, taps second from
# the centre, as 32-bit floats.
GIVEN = {
    2: ("-3.8971244e-05", "0.4388499", "0.31175753", "0.059124976"),
    3: ("-2.9532028e-05", "0.29255429", "0.25281817", "0.15288551"),
    5: ("-2.9384706e-05", "0.17552871", "0.16670665", "0.14184174"),
    7: ("-3.9643339e-05", "0.12537517", "0.12213594", "0.11272142"),
}
PASS_EDGE = 0.75  # of fN
RIPPLE_DB = 0.0005
STOP_DB = 79.0
GRID_PER_TAP = 64  # design grid points per tap over the whole 0 .. 0.5 range

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "dsp" / "CKDecimationTaps.cpp"


def cosine_basis(freqs, half):
    m = np.arange(half + 1)
    basis = 2.0 * np.cos(2.0 * np.pi * np.outer(freqs, m))
    basis[:, 0] = 1.0
    return basis


def given_taps(d, taps):
    """{index in a[] (a[m] = h[c - m]): value} of the fixed taps."""
    first, centre, beside, second = (float(np.float32(v)) for v in GIVEN[d])
    return {0: centre, 1: beside, 2: second, taps // 2: first}


def solve(taps, d, stop_hard):
    """The whole filter. With stop_hard the stop band is held at its limit
    and the pass-band error alone is minimised."""
    half = taps // 2
    fn = 1.0 / (2 * d)
    n_pass = int(GRID_PER_TAP * taps * PASS_EDGE * fn) + 2
    n_stop = int(GRID_PER_TAP * taps * (0.5 - fn)) + 2
    bp = cosine_basis(np.linspace(0.0, PASS_EDGE * fn, n_pass), half)
    bs = cosine_basis(np.linspace(fn, 0.5, n_stop), half)
    dp = 10.0 ** (RIPPLE_DB / 20.0) - 1.0
    ds = 10.0 ** (-STOP_DB / 20.0)
    # Variables: a[0..half] (a[m] = h[c - m]) and t, the error in limits.
    one_p = np.ones((n_pass, 1))
    one_s = np.ones((n_stop, 1))
    if stop_hard:
        # |A - 1| <= t dp in the pass band, |A| <= ds (slightly inside).
        ds_hard = ds * 10.0 ** (-0.02 / 20.0)
        a_ub = np.vstack([np.hstack([bp, -dp * one_p]), np.hstack([-bp, -dp * one_p]),
                          np.hstack([bs, 0 * one_s]), np.hstack([-bs, 0 * one_s])])
        b_ub = np.concatenate([np.ones(n_pass), -np.ones(n_pass),
                               np.full(n_stop, ds_hard), np.full(n_stop, ds_hard)])
    else:
        # |A - 1| <= t dp, |A| <= t ds.
        a_ub = np.vstack([np.hstack([bp, -dp * one_p]), np.hstack([-bp, -dp * one_p]),
                          np.hstack([bs, -ds * one_s]), np.hstack([-bs, -ds * one_s])])
        b_ub = np.concatenate([np.ones(n_pass), -np.ones(n_pass),
                               np.zeros(n_stop), np.zeros(n_stop)])
    # Equalities: the DC gain, then each fixed tap.
    fixed = given_taps(d, taps)
    a_eq = np.zeros((1 + len(fixed), half + 2))
    a_eq[0, 0] = 1.0
    a_eq[0, 1:half + 1] = 2.0
    b_eq = [1.0]
    for row, (m, value) in enumerate(fixed.items(), start=1):
        a_eq[row, m] = 1.0
        b_eq.append(value)
    cost = np.zeros(half + 2)
    cost[-1] = 1.0
    result = linprog(cost, A_ub=a_ub, b_ub=b_ub, A_eq=a_eq, b_eq=b_eq,
                     bounds=[(None, None)] * (half + 2), method="highs")
    if result.status != 0:
        raise RuntimeError(f"factor {d}: {result.message}")
    a = result.x[:half + 1]
    # The fixed taps exactly as given, whatever the solver's tolerance.
    for m, value in fixed.items():
        a[m] = value
    return np.concatenate([a[::-1], a[1:]]).astype(np.float32)


def measure(h, d):
    """Pass-band ripple (dB, largest deviation from 0 dB), stop-band
    attenuation (dB) and the -3 dB frequency in units of fN."""
    fn = 1.0 / (2 * d)
    half = len(h) // 2
    a = h[half:].astype(np.float64)
    f = np.linspace(0.0, 0.5, 400001)
    amp = np.full_like(f, a[0])
    for m in range(1, half + 1):
        amp += 2.0 * a[m] * np.cos(2.0 * np.pi * f * m)
    mag = np.abs(amp)
    db = 20.0 * np.log10(np.maximum(mag, 1e-300))
    ripple = np.max(np.abs(db[f <= PASS_EDGE * fn]))
    stop = -np.max(db[f >= fn])
    below = np.nonzero(db < -10.0 * np.log10(2.0))[0][0]
    return ripple, stop, f[below] / fn


def holds_given(h, d):
    """True when the rounded taps hold the fixed values at their places."""
    half = len(h) // 2
    return all(h[half - m] == np.float32(v) and h[half + m] == np.float32(v)
               for m, v in given_taps(d, len(h)).items())


def table(filters):
    """The band table: what each filter reaches, against the aim."""
    rows = [f"  aim: ripple within +-{RIPPLE_DB} dB up to {PASS_EDGE} fN, "
            f"at least {STOP_DB:.0f} dB down from fN",
            "  d  taps  ripple to 0.75 fN  -3 dB point  stop band from fN  DC gain"]
    for d, (h, ripple, stop, f3) in filters.items():
        dc = float(np.sum(h.astype(np.float64)))
        rows.append(f"  {d}  {len(h):4d}  +-{ripple:.6f} dB      {f3:.4f} fN    "
                    f"{stop:.2f} dB           {dc:.9f}")
    return rows


def design(d, taps):
    h = solve(taps, d, stop_hard=False)
    ripple, stop, f3 = measure(h, d)
    if stop < STOP_DB:
        h = solve(taps, d, stop_hard=True)
        ripple, stop, f3 = measure(h, d)
    return h, ripple, stop, f3


def render(filters):
    lines = [
        "// Generated by scripts/design_decimation_taps.py; edit that script, not this file.",
        "//",
        "// Minimax low-pass filters of the decimation stages around four fixed taps",
        "// each (first, centre, next to and second from the centre), measured on the",
        "// rounded taps (fN = the stage's output Nyquist frequency):",
        "//",
    ]
    lines += ["//" + row for row in table(filters)]
    lines += ["", '#include "dsp/CKDecimationTaps.h"', "", "namespace decimationtaps {", ""]
    for d, (h, _, _, _) in filters.items():
        lines.append(f"const float kBy{d}[{len(h)}] = {{")
        for i in range(0, len(h), 4):
            row = ", ".join(f"{float(v):.9g}f" for v in h[i:i + 4])
            lines.append(f"    {row},")
        lines.append("};")
        lines.append("")
    lines.append("} // namespace decimationtaps")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="exit 1 when the committed file differs from a fresh design")
    args = parser.parse_args()
    filters = {d: design(d, taps) for d, taps in FILTERS.items()}
    print("\n".join(table(filters)))
    for d, (h, _, _, _) in filters.items():
        if not holds_given(h, d):
            print(f"factor {d}: the fixed taps were not kept")
            return 1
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
