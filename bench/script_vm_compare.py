#!/usr/bin/env python3
"""Compares two builds of bench_script_vm in one run.

    bench/script_vm_compare.py <before/bench_script_vm> <after/bench_script_vm> [rounds]

Each benchmark runs alone in a fresh process of either program, the two
alternating, `rounds` times each (default 5); each keeps its best CPU time,
which is the figure least disturbed by a busy machine. The table gives both times, the speed-up, and where a
benchmark has a known ratio against the reference interpreter (measured for
the "before" runtime), the ratio derived for "after": known × after ÷ before,
with the geometric mean of the derived ratios.
"""

import json
import math
import subprocess
import sys

# Ratio of the starting runtime against the reference interpreter (upper end
# of the measured range), by benchmark; absent where none was measured.
KNOWN_RATIO = {
    "ArithLoop": 1.35,
    "FunctionCalls": 1.30,
    "RecursiveFib": 1.26,
    "StringConcat": 1.18,
    "StringKeyTables": 1.04,
    "ArrayTables": 0.98,
    "MethodCalls": 0.98,
    "Globals": 0.95,
    "AllocationChurn": 0.93,
    "MixedScript": 0.95,
    "ClosuresScript": 0.77,
    "ObjectsScript": 1.09,
    "StringBuildingScript": 1.15,
    "TablesScript": 1.03,
    "PatternScript": 1.72,
}


def run_once(program, name):
    args = [program, "--benchmark_format=json", "--benchmark_min_time=0.2",
            f"--benchmark_filter=^RunScript/{name}$"]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        bench = b["name"].split("/", 1)[1]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[bench] = b["cpu_time"] * scale
    return times


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    before_prog, after_prog = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    listed = subprocess.run([before_prog, "--benchmark_list_tests=true"],
                            check=True, capture_output=True, text=True).stdout
    names = [line.split("/", 1)[1] for line in listed.split()]
    best = {"before": {}, "after": {}}
    for r in range(rounds):
        for i, name in enumerate(names):
            order = [("before", before_prog), ("after", after_prog)]
            if (r + i) % 2:
                order.reverse()
            for which, prog in order:
                for bench, t in run_once(prog, name).items():
                    best[which][bench] = min(t, best[which].get(bench, math.inf))
        print(f"round {r + 1}/{rounds} done", file=sys.stderr)

    print(f"{'benchmark':<22}{'before ms':>11}{'after ms':>11}{'speed-up':>10}"
          f"{'known':>8}{'derived':>9}")
    logs = []
    for name, before in best["before"].items():
        after = best["after"][name]
        known = KNOWN_RATIO.get(name)
        line = f"{name:<22}{before:>11.3f}{after:>11.3f}{before / after:>9.2f}x"
        if known is not None:
            derived = known * after / before
            logs.append(math.log(derived))
            line += f"{known:>8.2f}{derived:>9.2f}"
        print(line)
    if logs:
        print(f"geometric mean of the derived ratios: {math.exp(sum(logs) / len(logs)):.2f}")


if __name__ == "__main__":
    main()
