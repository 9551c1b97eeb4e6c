#!/usr/bin/env python3
"""Ratio tables of the vector library's benchmarks (JSON from stdin or files).

Cases are named "<operation>/<who>/<size>" (bench/vl_bench.h). For every
operation and size: the time of each level, of the baselines and of VOLK, the
fastest level, and speed ratios of that level (how many times faster it is;
above 1 means ahead): against the plain loop, against the other baselines
(memcpy, memset, std::sort, plain-double) and against VOLK's fastest
implementation on this machine. Each case's time is the minimum over
repetitions, which takes out most of the noise of a shared machine.

  build/rel/bench/bench_vl_math --benchmark_format=json --benchmark_repetitions=5 \\
      --benchmark_enable_random_interleaving=true | python3 bench/vl_table.py
"""
import json
import re
import sys

LEVELS = ["Generic", "SSE", "SSE2", "SSE3", "SSSE3"]
BASELINES = ["plain", "plain-double", "memcpy", "memset", "std::sort"]


def load(paths):
    docs = [json.load(open(p)) for p in paths] if paths else [json.load(sys.stdin)]
    times = {}  # (operation, size) -> {who: ns}
    for doc in docs:
        for b in doc["benchmarks"]:
            if b.get("error_occurred") or b.get("run_type") == "aggregate":
                continue
            m = re.match(r"(.+?)/(.+)/(\d+)$", b["name"])
            if not m:
                continue
            op, who, size = m.group(1), m.group(2), int(m.group(3))
            t = b["real_time"] * {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
            row = times.setdefault((op, size), {})
            row[who] = min(t, row.get(who, float("inf")))
    return times


def fmt(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def main():
    times = load(sys.argv[1:])
    ops = []
    for op, _ in sorted(times, key=lambda k: (k[0], k[1])):
        if op not in ops:
            ops.append(op)
    for op in ops:
        sizes = sorted(s for o, s in times if o == op)
        print("\n### %s\n" % op)
        whos = set()
        for s in sizes:
            whos.update(times[(op, s)])
        levels = [w for w in LEVELS if w in whos]
        streams = sorted(w for w in whos if w.endswith("-stream"))
        bases = [w for w in BASELINES if w in whos]
        has_volk = any(w.startswith("volk") for w in whos)
        head = ["size"] + levels + streams + bases + (["volk", "volk best"] if has_volk else [])
        head += ["best level"] + ["best / " + b for b in bases] + (["best / volk best"] if has_volk else [])
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for s in sizes:
            row = times[(op, s)]
            cells = [str(s)] + [fmt(row[w]) if w in row else "-" for w in levels + streams + bases]
            best_level = min((w for w in levels if w in row), key=lambda w: row[w])
            best = row[best_level]
            volk_impls = {w[5:]: t for w, t in row.items() if w.startswith("volk:")}
            if has_volk:
                cells.append(fmt(row["volk"]) if "volk" in row else "-")
                if volk_impls:
                    vb = min(volk_impls, key=volk_impls.get)
                    cells.append("%s (%s)" % (fmt(volk_impls[vb]), vb))
                else:
                    cells.append("-")
            cells.append(best_level)
            cells += ["%.2f" % (row[b] / best) if b in row else "-" for b in bases]
            if has_volk:
                cells.append("%.2f" % (min(volk_impls.values()) / best) if volk_impls else "-")
            print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
