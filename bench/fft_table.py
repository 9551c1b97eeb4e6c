#!/usr/bin/env python3
"""Ratio tables of bench_fft's JSON output (read from stdin or a file).

Transforms: for each direction and order, the time per transform of every
level and of the FFTW plans, then the ratios the goals are stated in: the
generic level over FFTW MEASURE|NO_SIMD, the best SIMD level over FFTW
MEASURE, and the generic level over the best SIMD level. Plan creation: each
level's create and free against FFTW_ESTIMATE planning. Ratios are of figures
taken side by side in one run.

  build/rel/bench/bench_fft --benchmark_format=json --benchmark_repetitions=3 \\
      | python3 bench/fft_table.py
"""
import json
import re
import sys

LEVELS = ["LvGeneric", "LvSSE", "LvSSE2", "LvSSE3", "LvSSSE3"]
PEERS = ["FftwMeasure", "FftwMeasureNoSimd"]
SCALE = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def ratio(a, b):
    return "%.2f" % (a / b) if a is not None and b else "-"


def collect(data, pattern):
    """{(group, order): {name: best time in us}} of the runs matching pattern."""
    times = {}
    for b in data["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type") == "aggregate":
            continue
        m = re.match(pattern, b["name"])
        if not m:
            continue
        group, name, order = m.group(1), m.group(2), int(m.group(3))
        t = b["real_time"] * SCALE[b["time_unit"]]
        row = times.setdefault((group, order), {})
        row[name] = min(t, row.get(name, float("inf")))
    return times


def short(name):
    return name.replace("Lv", "").replace("FftwMeasure", "FFTW").replace("FftwEstimate", "FFTW estimate") or name


def transforms(data):
    times = collect(data, r"(Forward|Inverse)/(\w+)/Order:(\d+)$")
    if not times:
        return
    cols = [c for c in LEVELS + PEERS if any(c in r for r in times.values())]
    head = ["dir", "order"] + [short(c) for c in cols]
    head += ["generic/NoSimd", "best", "best/FFTW", "generic/best"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for (direction, order) in sorted(times, key=lambda k: (k[0] != "Forward", k[1])):
        row = times[(direction, order)]
        cells = [direction, str(order)] + ["%.3g" % row[c] if c in row else "-" for c in cols]
        cells.append(ratio(row.get("LvGeneric"), row.get("FftwMeasureNoSimd")))
        simd = {c: row[c] for c in LEVELS[1:] if c in row}
        if simd:
            best = min(simd, key=simd.get)
            cells.append(short(best))
            cells.append(ratio(simd[best], row.get("FftwMeasure")))
            cells.append(ratio(row.get("LvGeneric"), simd[best]))
        else:
            cells += ["-", "-", "-"]
        print("| " + " | ".join(cells) + " |")
    print("\ntimes in microseconds per transform (minimum over repetitions)\n")


def plans(data):
    times = collect(data, r"(Plan)/(\w+)/Order:(\d+)$")
    if not times:
        return
    cols = [c for c in LEVELS + ["FftwEstimate"] if any(c in r for r in times.values())]
    head = ["order"] + [short(c) for c in cols] + ["generic/FFTW", "best SIMD/FFTW"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for key in sorted(times, key=lambda k: k[1]):
        row = times[key]
        cells = [str(key[1])] + ["%.3g" % row[c] if c in row else "-" for c in cols]
        cells.append(ratio(row.get("LvGeneric"), row.get("FftwEstimate")))
        simd = [row[c] for c in LEVELS[1:] if c in row]
        cells.append(ratio(min(simd), row.get("FftwEstimate")) if simd else "-")
        print("| " + " | ".join(cells) + " |")
    print("\nplan creation (and release) in microseconds (minimum over repetitions)")


def main():
    data = json.load(open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin)
    transforms(data)
    plans(data)


if __name__ == "__main__":
    main()
