#!/usr/bin/env python3
"""Ratio table of bench_fft's JSON output (read from stdin or a file).

For each direction and order: time per transform of every level and of the
FFTW plans, and the best level's time over FFTW MEASURE and over the generic
level (ratios of figures taken side by side in one run).

  build/rel/bench/bench_fft --benchmark_filter='^(Forward|Inverse)/' \\
      --benchmark_format=json --benchmark_repetitions=3 | python3 bench/fft_table.py
"""
import json
import re
import sys

LEVELS = ["LvGeneric", "LvSSE", "LvSSE2", "LvSSE3", "LvSSSE3"]
PEERS = ["FftwMeasure", "FftwMeasureNoSimd"]


def main():
    data = json.load(open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin)
    times = {}  # (direction, order) -> {name: best real time in us}
    for b in data["benchmarks"]:
        if b.get("error_occurred") or b.get("run_type") == "aggregate":
            continue
        m = re.match(r"(Forward|Inverse)/(\w+)/Order:(\d+)$", b["name"])
        if not m:
            continue
        direction, name, order = m.group(1), m.group(2), int(m.group(3))
        t = b["real_time"] * {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        row = times.setdefault((direction, order), {})
        row[name] = min(t, row.get(name, float("inf")))
    cols = [c for c in LEVELS + PEERS if any(c in r for r in times.values())]
    head = ["dir", "order"] + [c.replace("Lv", "").replace("FftwMeasure", "FFTW") or c for c in cols]
    head += ["best", "best/FFTW", "generic/best"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for (direction, order) in sorted(times, key=lambda k: (k[0] != "Forward", k[1])):
        row = times[(direction, order)]
        cells = [direction, str(order)] + ["%.3g" % row[c] if c in row else "-" for c in cols]
        simd = {c: row[c] for c in LEVELS[1:] if c in row}
        if simd:
            best = min(simd, key=simd.get)
            cells.append(best.replace("Lv", ""))
            cells.append("%.2f" % (simd[best] / row["FftwMeasure"]) if "FftwMeasure" in row else "-")
            cells.append("%.2f" % (row["LvGeneric"] / simd[best]) if "LvGeneric" in row else "-")
        else:
            cells += ["-", "-", "-"]
        print("| " + " | ".join(cells) + " |")
    print("\ntimes in microseconds per transform (minimum over repetitions)")


if __name__ == "__main__":
    main()
