#!/usr/bin/env python3
"""Runs the benchmarks on freshly generated inputs and prints one table: each
pass against its floors, size by size, then the speed and memory goals and
whether each is reached.

    summarise.py --build BUILD_DIR [--repetitions N] [--min-time SECONDS]
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

SIZES = ["10k", "100k", "1M"]
GOAL_SIZE = "1M"
FRAME = "1920x1080"

ROWS = [
    # (benchmark family, label)
    ("limit", "limit: read 64 KiB blocks, memchr line feeds"),
    ("peer", "peer: fgets + sscanf extent pass"),
    ("extent", "ours: extent pass"),
    ("draw", "ours: draw pass, Scale 1"),
    ("drill", "ours: drill file"),
    ("paint_scale1", "ours: whole repaint, Scale 1"),
    ("paint_scale40", "ours: whole repaint, Scale 40"),
    ("paint_empty", "ours: repaint of an empty board (any size)"),
    ("floor_from_chars", "floor: std::from_chars, every number"),
    ("floor_fast_float", "floor: fast_float, every number"),
    ("align", "ours: --align, 20,000 pads, ~10,000 holes"),
    ("align_repaint", "ours: repaint of that board, Scale 1"),
]
# Rows of one board of their own, the same in every column.
ONE_BOARD = ("paint_empty", "align", "align_repaint")


def run_benchmarks(build, inputs, repetitions, min_time):
    # Repetitions of all benchmarks are shuffled together, so a burst of other
    # work on the machine falls on every row alike rather than on one.
    exe = os.path.join(build, "benchmarks", "pelmorath-bench")
    cmd = [exe, "--inputs=" + inputs, "--benchmark_format=json",
           "--benchmark_min_time=%g" % min_time]
    if repetitions > 1:
        cmd += ["--benchmark_repetitions=%d" % repetitions,
                "--benchmark_report_aggregates_only=true",
                "--benchmark_enable_random_interleaving=true"]
    out = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    # The raw figures stay beside the build for whoever wants to dig.
    with open(os.path.join(build, "bench-results.json"), "wb") as f:
        f.write(out)
    return json.loads(out)


def collect(report, clock):
    """name ("extent/1M") -> dict(time_ms, counters..., error); clock is
    "cpu_time" or "real_time"."""
    results = {}
    for b in report.get("benchmarks", []):
        run_name = b.get("run_name", b["name"])
        name = run_name[:-len("/real_time")] if run_name.endswith("/real_time") else run_name
        entry = results.setdefault(name, {})
        if b.get("error_occurred"):
            entry["error"] = b.get("error_message", "error")
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "cv":
            entry["cv"] = b[clock]  # a fraction, whatever the time unit
            continue
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        entry["time_ms"] = b[clock] * scale
        for key in ("file_bytes", "numbers", "points", "holes", "peer_agrees", "min_x", "min_y",
                    "total_thou", "milled_thou"):
            if key in b:
                entry[key] = b[key]
    return results


def peak_rss_kib(render, script):
    """Peak resident memory of one pelmorath-render run, from its own rusage."""
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen([render, script, "--size", FRAME], stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        return None, "exit %d" % proc.returncode
    return usage.ru_maxrss, None  # KiB on Linux


def library_in_use(source_root):
    """Which number library the readers include: the floor the repaint goal is held to."""
    folder = os.path.join(source_root, "src", "input")
    try:
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                if "fast_float" in f.read():
                    return "floor_fast_float"
    except OSError:
        pass
    return "floor_from_chars"


def source_state(source_root):
    """The commit measured, and whether the sources differ from it."""
    try:
        head = subprocess.run(["git", "-C", source_root, "rev-parse", "--short", "HEAD"], check=True,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.strip()
        changed = subprocess.run(["git", "-C", source_root, "status", "--porcelain", "--", "src", "benchmarks"],
                                 check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "sources outside git"
    return "commit %s%s" % (head, " with local changes to src/ or benchmarks/" if changed.strip() else "")


def fmt_bytes(n):
    return "%.2f MB" % (n / 1e6) if n >= 1e6 else "%.1f kB" % (n / 1e3)


def fmt_ms(ms):
    if ms >= 100:
        return "%.0f ms" % ms
    if ms >= 10:
        return "%.1f ms" % ms
    if ms >= 1:
        return "%.2f ms" % ms
    return "%.3f ms" % ms


def key(family, size):
    return family if family in ONE_BOARD else "%s/%s" % (family, size)


def cell(results, family, size):
    r = results.get(key(family, size))
    if r is None:
        return "not built"
    if "error" in r:
        return "ERROR"
    ms = r["time_ms"]
    text = fmt_ms(ms)
    nbytes = r.get("file_bytes")
    if nbytes and ms > 0:
        text += " %5.0f MB/s" % (nbytes / 1e6 / (ms / 1e3))
    return text


def time_of(results, family, size):
    r = results.get(key(family, size))
    if r is None or "error" in r or "time_ms" not in r:
        return None
    return r["time_ms"]


def ratio_cell(a, b, fmt="%.2fx"):
    if a is None or b is None or b == 0:
        return "-"
    return fmt % (a / b)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--min-time", type=float, default=0.5)
    parser.add_argument("--keep-inputs", help="write the inputs here and keep them")
    parser.add_argument("--clock", choices=["cpu", "wall"], default="cpu",
                        help="cpu: the thread's own time on its core (user and system), which other "
                             "work on the machine disturbs least; wall: elapsed time")
    args = parser.parse_args()

    source_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    inputs = args.keep_inputs or tempfile.mkdtemp(prefix="pelmorath-bench-")
    try:
        os.makedirs(inputs, exist_ok=True)
        listing = subprocess.run([os.path.join(args.build, "benchmarks", "pelmorath-bench-inputs"), inputs],
                                 check=True, stdout=subprocess.PIPE, text=True).stdout
        files = {}
        for line, size in zip(listing.splitlines(), SIZES):
            script, points, sbytes, drill, holes, dbytes = line.split()
            files[size] = dict(script=script, points=int(points), script_bytes=int(sbytes),
                               holes=int(holes), drill_bytes=int(dbytes))

        report = run_benchmarks(args.build, inputs, args.repetitions, args.min_time)
        clock = "cpu_time" if args.clock == "cpu" else "real_time"
        results = collect(report, clock)

        render = os.path.join(args.build, "tools", "pelmorath-render")
        rss = {}
        for size in ("10k", "1M"):
            if os.access(render, os.X_OK):
                rss[size] = peak_rss_kib(render, files[size]["script"])
            else:
                rss[size] = (None, "not built")
    finally:
        if not args.keep_inputs:
            shutil.rmtree(inputs, ignore_errors=True)

    floor = library_in_use(source_root)
    errors = [(name, r["error"]) for name, r in sorted(results.items()) if "error" in r]

    label_width = 46
    col = 22
    lines = []

    def row(label, cells):
        lines.append(label.ljust(label_width) + "".join(c.rjust(col) for c in cells))

    rule = "-" * (label_width + col * len(SIZES))
    ctx = report.get("context", {})
    reps = args.repetitions if args.repetitions > 1 else 1
    lines.append("Pelmorath Preview: repaint cost against its floors (Release, one thread, %s, "
                 "median of %d; %s, %s CPUs at %s MHz)" % ("CPU time" if args.clock == "cpu" else "wall time",
                                                           reps, ctx.get("host_name", "?"),
                                                           ctx.get("num_cpus", "?"),
                                                           ctx.get("mhz_per_cpu", "?")))
    lines.append("measured: %s" % source_state(source_root))
    spreads = sorted((r["cv"], name) for name, r in results.items() if "cv" in r)
    if spreads:
        lines.append("run-to-run spread (coefficient of variation): median %.0f%%, largest %.0f%% (%s); "
                     "load average %.1f at the end" % (100 * spreads[len(spreads) // 2][0], 100 * spreads[-1][0],
                                                      spreads[-1][1], os.getloadavg()[0]))
    lines.append(rule)
    row("", SIZES)
    row("board script: points / size",
        ["%d / %s" % (files[s]["points"], fmt_bytes(files[s]["script_bytes"])) for s in SIZES])
    row("drill file: holes / size",
        ["%d / %s" % (files[s]["holes"], fmt_bytes(files[s]["drill_bytes"])) for s in SIZES])
    lines.append(rule)
    for family, label in ROWS:
        row(label, [cell(results, family, s) for s in SIZES])
    lines.append(rule)
    row("extent: ours / limit", [ratio_cell(time_of(results, "extent", s), time_of(results, "limit", s))
                                 for s in SIZES])
    row("extent: peer / ours", [ratio_cell(time_of(results, "peer", s), time_of(results, "extent", s))
                                for s in SIZES])
    for family, what in (("extent", "MinX, MinY"), ("draw", "totals")):
        row("%s agrees with the peer (%s)" % (family, what),
            [("yes" if results.get(family + "/" + s, {}).get("peer_agrees") == 1 else
              ("NO" if family + "/" + s in results else "-")) for s in SIZES])
    for family in ("floor_from_chars", "floor_fast_float"):
        row("%s: ns per number" % family.replace("floor_", ""),
            ["%.1f ns" % (time_of(results, family, s) * 1e6 / results[family + "/" + s]["numbers"])
             if time_of(results, family, s) and results[family + "/" + s].get("numbers") else "-"
             for s in SIZES])
    row("repaint Scale 1 / %s floor" % floor.replace("floor_", ""),
        [ratio_cell(time_of(results, "paint_scale1", s), time_of(results, floor, s)) for s in SIZES])
    row("repaint Scale 40 / %s floor" % floor.replace("floor_", ""),
        [ratio_cell(time_of(results, "paint_scale40", s), time_of(results, floor, s)) for s in SIZES])
    row("--align / repaint of its board", [ratio_cell(time_of(results, "align", s),
                                                      time_of(results, "align_repaint", s)) for s in SIZES])
    row("peak RSS of pelmorath-render --size " + FRAME,
        [("%.2f MiB" % (rss[s][0] / 1024.0) if rss[s][0] is not None else rss[s][1]) if s in rss else "-"
         for s in SIZES])
    lines.append(rule)

    # The goals, on the 1,000,000-point board.
    g = GOAL_SIZE
    t = {f: time_of(results, f, g) for f, _ in ROWS}
    goals = []

    def goal(text, measured, target, reached, bound):
        goals.append((text, measured, target,
                      "-" if reached is None else ("REACHED" if reached else "MISSED"), bound))

    worst_paint = None
    if t["paint_scale1"] is not None and t["paint_scale40"] is not None:
        worst_paint = max(t["paint_scale1"], t["paint_scale40"])
    parts = ""
    if None not in (t["extent"], t["draw"], t["drill"], t["paint_empty"], t["paint_scale1"]):
        rest = t["paint_scale1"] - t["extent"] - t["draw"] - t["drill"] - t["paint_empty"]
        parts = "Scale 1 = extent %s + draw %s + drill %s + frame %s, %s %s" % (
            fmt_ms(t["extent"]), fmt_ms(t["draw"]), fmt_ms(t["drill"]), fmt_ms(t["paint_empty"]),
            "unaccounted" if rest >= 0 else "less by", fmt_ms(abs(rest)))
    goal("repaint of the 1M board at %s" % FRAME,
         "-" if worst_paint is None else "%s / %s" % (fmt_ms(t["paint_scale1"]), fmt_ms(t["paint_scale40"])),
         "< 33 ms", None if worst_paint is None else worst_paint < 33.0, parts)
    goal("extent pass within 2.5x the limit",
         ratio_cell(t["extent"], t["limit"]), "<= 2.5x",
         None if None in (t["extent"], t["limit"]) else t["extent"] <= 2.5 * t["limit"],
         "" if t["limit"] is None else "needs <= %s; limit %s" % (fmt_ms(2.5 * t["limit"]), fmt_ms(t["limit"])))
    goal("extent pass 10x faster than the peer",
         ratio_cell(t["peer"], t["extent"]), ">= 10x",
         None if None in (t["extent"], t["peer"]) else t["peer"] >= 10.0 * t["extent"],
         "" if t["peer"] is None else "needs <= %s" % fmt_ms(t["peer"] / 10.0))
    goal("repaint within 1.5x the %s floor" % floor.replace("floor_", ""),
         "-" if worst_paint is None or t[floor] is None else "%.2fx" % (worst_paint / t[floor]),
         "<= 1.5x",
         None if worst_paint is None or t[floor] is None else worst_paint <= 1.5 * t[floor],
         "" if t[floor] is None else "needs <= %s; floor %s" % (fmt_ms(1.5 * t[floor]), fmt_ms(t[floor])))
    small, large = rss["10k"][0], rss["1M"][0]
    goal("peak memory, 1M render over 10k render",
         "-" if None in (small, large) else "%+.2f MiB" % ((large - small) / 1024.0), "<= 1 MiB",
         None if None in (small, large) else (large - small) <= 1024,
         "" if None in (small, large) else "10k %.2f MiB, 1M %.2f MiB" % (small / 1024.0, large / 1024.0))

    lines.append("goal (1,000,000-point board)".ljust(label_width) + "measured".rjust(col) + "target".rjust(12) +
                 "result".rjust(10) + "   what bounds it")
    for text, measured, target, result, bound in goals:
        lines.append(text.ljust(label_width) + measured.rjust(col) + target.rjust(12) + result.rjust(10) +
                     "   " + bound)
    lines.append(rule)
    print("\n".join(lines))

    if errors:
        for name, message in errors:
            print("ERROR %s: %s" % (name, message), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
