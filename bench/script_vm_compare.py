#!/usr/bin/env python3
"""Compares two builds of bench_script_vm in one run.

    bench/script_vm_compare.py --build [--base REV] [--rounds N] [--cpu N]
    bench/script_vm_compare.py <before/bench_script_vm> <after/bench_script_vm> [rounds]

With --build, the script builds both programs itself (release, under
build/script_vm/ of the repository): "before" from the runtime at REV
(default: the commit the speed work started from), "after" from the working
tree; the benchmark source is the working tree's for both, as it uses only
the embedding API. --cpu pins every run to that core (taskset).

Each benchmark runs alone in a fresh process of either program, the two
alternating, `rounds` times each (default 5); each keeps its best CPU time,
which is the figure least disturbed by a busy machine. The table gives both
times, the speed-up, and where a benchmark has a known ratio against the
reference interpreter (measured for the "before" runtime), the ratio
estimated for "after": known × after ÷ before, with the geometric mean of the
estimated ratios.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys

# The runtime before the speed work: the last commit of main it started from.
DEFAULT_BASE = "a8be1f747d5560b96efc3e34526975cf8f3858ce"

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


PIN = []


def run_once(program, name):
    args = PIN + [program, "--benchmark_format=json", "--benchmark_min_time=0.2",
            f"--benchmark_filter=^RunScript/{name}$"]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        bench = b["name"].split("/", 1)[1]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        times[bench] = b["cpu_time"] * scale
    return times


def build(root, base):
    """Builds both programs under build/script_vm/; returns their paths."""
    out = os.path.join(root, "build", "script_vm")
    src = os.path.join(out, "baseline-src")
    shutil.rmtree(src, ignore_errors=True)
    os.makedirs(src)
    archive = subprocess.run(["git", "-C", root, "archive", base], check=True,
                             capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", src], input=archive, check=True)
    # The older tree gets this benchmark alone, linked to its runtime only.
    bench = os.path.join(src, "bench")
    shutil.rmtree(bench)
    os.makedirs(bench)
    shutil.copy(os.path.join(root, "bench", "script_vm.cpp"), bench)
    with open(os.path.join(bench, "CMakeLists.txt"), "w") as f:
        f.write("add_executable(bench_script_vm script_vm.cpp)\n"
                "target_link_libraries(bench_script_vm PRIVATE hm_lua benchmark::benchmark)\n")
    programs = []
    for name, tree in (("baseline", src), ("current", root)):
        folder = os.path.join(out, name)
        subprocess.run(["cmake", "-S", tree, "-B", folder, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", "-DHM_BUILD_TESTS=OFF",
                        "-DHM_BUILD_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", folder, "-j3", "--target", "bench_script_vm"],
                       check=True, stdout=subprocess.DEVNULL)
        programs.append(os.path.join(folder, "bench", "bench_script_vm"))
    return programs


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("programs", nargs="*")
    parser.add_argument("--build", action="store_true")
    parser.add_argument("--base", default=DEFAULT_BASE)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpu", type=int)
    opts = parser.parse_args()
    rounds = opts.rounds
    if opts.build and not opts.programs:
        root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        before_prog, after_prog = build(root, opts.base)
    elif len(opts.programs) in (2, 3) and not opts.build:
        before_prog, after_prog = opts.programs[:2]
        if len(opts.programs) == 3:
            rounds = int(opts.programs[2])
    else:
        sys.exit(__doc__)
    if opts.cpu is not None:
        PIN[:] = ["taskset", "-c", str(opts.cpu)]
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
          f"{'known':>8}{'estimate':>10}")
    logs = []
    for name, before in best["before"].items():
        after = best["after"][name]
        known = KNOWN_RATIO.get(name)
        line = f"{name:<22}{before:>11.3f}{after:>11.3f}{before / after:>9.2f}x"
        if known is not None:
            derived = known * after / before
            logs.append(math.log(derived))
            line += f"{known:>8.2f}{derived:>10.2f}"
        print(line)
    if logs:
        print(f"geometric mean of the estimated ratios: {math.exp(sum(logs) / len(logs)):.2f}")


if __name__ == "__main__":
    main()
