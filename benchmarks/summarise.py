#!/usr/bin/env python3
"""Runs the benchmarks on freshly generated inputs and prints one table: each
pass against its floors, size by size, then the speed and memory goals and
whether each is reached.

    summarise.py --build BUILD_DIR [--repetitions N] [--min-time SECONDS]
"""

import argparse
import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = ["10k", "100k", "1M"]
# The settings store's rows have sizes of their own: deletion lines.
STORE_SIZES = ["1000", "10000", "100000"]
GOAL_SIZE = "1M"
FRAME = "1920x1080"

ROWS = [
    # (benchmark family, label)
    ("limit", "limit: read 64 KiB blocks, memchr line feeds"),
    ("limit_job", "limit of a repaint: script twice, drill once"),
    ("peer", "peer: fgets + sscanf extent pass"),
    ("extent", "ours: extent pass (wall)"),
    ("draw", "ours: draw pass, Scale 1 (wall)"),
    ("drill", "ours: drill file"),
    ("paint_scale1", "ours: whole repaint, Scale 1 (wall)"),
    ("paint_scale40", "ours: whole repaint, Scale 40 (wall)"),
    ("paint_one_core_scale1", "ours: whole repaint, one core, Scale 1"),
    ("paint_one_core_scale40", "ours: whole repaint, one core, Scale 40"),
    ("paint_fresh_scale40", "ours: the first repaint after a save, Scale 40 (wall)"),
    ("paint_fresh_one_core_scale40", "ours: the first repaint after a save, one core, Scale 40"),
    ("peer_repaint_scale1", "peer: whole repaint, fgets + strtod, Scale 1"),
    ("peer_repaint_scale40", "peer: whole repaint, fgets + strtod, Scale 40"),
    ("paint_empty", "ours: repaint of an empty board (any size)"),
    ("floor_from_chars", "floor: std::from_chars, every number"),
    ("floor_fast_float", "floor: fast_float, every number"),
    ("align", "ours: --align, 20,000 pads, ~10,000 holes"),
    ("align_repaint", "ours: repaint of that board, Scale 1"),
    ("align_dense", "ours: --align, 100,000 pads and holes at a spot"),
    ("align_dense_repaint", "ours: repaint of that board, Scale 1"),
]
# Rows that may convert numbers on other threads: shown in elapsed time
# whatever the clock, their CPU time (all threads) in a row of its own.
WALL_FAMILIES = ("extent", "draw", "paint_scale1", "paint_scale40", "paint_fresh_scale40")
# Rows of one board of their own, the same in every column.
ONE_BOARD = ("paint_empty", "align", "align_repaint", "align_dense", "align_dense_repaint")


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
        name = run_name
        for suffix in ("/real_time", "/process_time"):
            name = name[:-len(suffix)] if name.endswith(suffix) else name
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
        wall = name.split("/")[0] in WALL_FAMILIES
        entry["time_ms"] = b["real_time" if wall else clock] * scale
        if wall:
            entry["cpu_all_ms"] = b["cpu_time"] * scale
        for key in ("file_bytes", "numbers", "points", "holes", "peer_agrees", "min_x", "min_y",
                    "total_thou", "milled_thou", "parses"):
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


# The viewer rows: the client area the stored placement gives when no window
# manager frames the window, on a screen with room to spare.
VIEWER_SCREEN = "2560x1440x24"
VIEWER_REGISTRY = """Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]
"MainWindow_left"=dword:00000000
"MainWindow_right"=dword:%08x
"MainWindow_top"=dword:00000000
"MainWindow_bottom"=dword:%08x
"MainWindow_maximized"=dword:00000000

""" % (1920, 1080)
REPEAT_DELAY_MS = 660
REPEAT_INTERVAL_MS = 40


def start_xvfb():
    """A private X server; (process, display) or (None, why)."""
    xvfb = shutil.which("Xvfb")
    if xvfb is None:
        return None, "Xvfb is not installed"
    r, w = os.pipe()
    proc = subprocess.Popen([xvfb, "-displayfd", str(w), "-screen", "0", VIEWER_SCREEN, "-nolisten", "tcp",
                             "-ardelay", str(REPEAT_DELAY_MS), "-arinterval", str(REPEAT_INTERVAL_MS)],
                            pass_fds=[w], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    while not number.endswith(b"\n") and select.select([r], [], [], 10)[0]:
        chunk = os.read(r, 16)
        if not chunk:
            break
        number += chunk
    os.close(r)
    if not number.strip().isdigit():
        proc.kill()
        proc.wait()
        return None, "Xvfb did not start"
    return proc, ":" + number.strip().decode()


def watch(build, env, config, command, extra):
    """One run of pelmorath-bench-watch on a fresh store; its JSON answer."""
    folder = os.path.join(config, "pelmorath-preview")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "registry.reg"), "w", encoding="ascii") as f:
        f.write(VIEWER_REGISTRY)
    exe = os.path.join(build, "benchmarks", "pelmorath-bench-watch")
    try:
        out = subprocess.run([exe] + extra + ["--"] + command, env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=300, check=False).stdout
        return json.loads(out)
    except (subprocess.TimeoutExpired, ValueError) as e:
        return {"error": "watcher: %s" % e.__class__.__name__}


def measure_viewer(build, source_root, files, repetitions):
    """Key to present, start to first present and idle CPU of the viewer and of
    the SDL floor, under a private Xvfb: {"floor"|"example"|"1M": result} or a
    reason why they were not measured."""
    viewer = os.path.join(build, "pelmorath-preview")
    floor = os.path.join(build, "benchmarks", "pelmorath-bench-sdl-floor")
    for exe in (viewer, floor, os.path.join(build, "benchmarks", "pelmorath-bench-watch")):
        if not os.access(exe, os.X_OK):
            return "%s was not built" % os.path.basename(exe)
    xvfb, display = start_xvfb()
    if xvfb is None:
        return display
    config = tempfile.mkdtemp(prefix="pelmorath-bench-config-")
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    env.update(DISPLAY=display, XDG_CONFIG_HOME=config,
               PELMORATH_DEBUG_OUTPUT=os.path.join(config, "debug-output.txt"))
    keys = 40 if repetitions > 1 else 15
    idle = 10 if repetitions > 1 else 4
    programs = [
        # (name, command, setup keys, idle measured, overhead measured)
        ("floor", [floor], "", True, True),
        # Not mirrored, as the repaint rows: the board lies in the window.
        ("example", [viewer, os.path.join(source_root, "examples", "demo.scr")], "m", True, False),
        ("1M", [viewer, files["1M"]["script"]], "m", False, False),
    ]
    results = {}
    try:
        for name, command, setup, with_idle, with_overhead in programs:
            extra = ["--hold", "d", "--hold-keys", str(keys), "--reset", "z"]
            if setup:
                extra += ["--setup", setup]
            if with_idle:
                extra += ["--idle", str(idle)]
            if with_overhead:
                extra += ["--overhead"]
            first = watch(build, env, config, command, extra)
            starts = [first.get("start_ms")]
            for _ in range(max(repetitions, 1) - 1):
                if "error" in first:
                    break
                again = watch(build, env, config, command, [])
                if "error" in again:
                    first = again
                    break
                starts.append(again["start_ms"])
            if "error" not in first:
                first["starts_ms"] = starts
                if (first["width"], first["height"]) != (1920, 1080):
                    first["error"] = "the window's client area is %dx%d" % (first["width"], first["height"])
            results[name] = first
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(config, ignore_errors=True)
    return results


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


VIEWER_COLUMNS = ["example board", "1M board", "floor: SDL only"]
VIEWER_KEYS = ["example", "1M", "floor"]


def viewer_figures(viewer):
    """name -> dict of medians (None where not measured)."""
    figures = {}
    if isinstance(viewer, str):
        return figures
    for name in VIEWER_KEYS:
        r = viewer.get(name, {"error": "not run"})
        f = {"error": r.get("error")}
        if not f["error"]:
            f["held"] = statistics.median(r["held_ms"]) if r["held_ms"] else None
            f["single"] = statistics.median(r["single_ms"]) if r["single_ms"] else None
            f["start"] = statistics.median(r["starts_ms"])
            f["idle"] = r["idle_cpu_percent"] if r["idle_seconds"] > 0 and r["idle_cpu_percent"] >= 0 else None
            f["single_cpu"] = r["single_cpu_ms"] if r.get("single_cpu_ms", -1) >= 0 else None
            f["start_cpu"] = r["start_cpu_ms"] if r.get("start_cpu_ms", -1) >= 0 else None
            f["presses"] = len(r["held_ms"]) + r["held_missed"]
            f["pictures"] = r["held_pictures"]
        figures[name] = f
    return figures


def viewer_rows(row, lines, viewer, v, rule):
    def each(fmt):
        return ["ERROR" if v[n]["error"] else fmt(viewer[n], v[n]) for n in VIEWER_KEYS]

    some = next((viewer[n] for n in VIEWER_KEYS if not v[n]["error"]), None)
    rate = "%d/s" % round(1000.0 / some["repeat_interval_ms"]) if some and some["repeat_interval_ms"] > 0 else "?"
    keys = len(some["held_ms"]) + some["held_missed"] if some else 0
    row("viewer under Xvfb (SDL, client 1920x1080)", VIEWER_COLUMNS)
    row("key to present, key held (median of %d, %s)" % (keys, rate),
        each(lambda r, f: fmt_ms(f["held"]) if f["held"] is not None else "-"))
    row("key to present, one key at a time (median)",
        each(lambda r, f: fmt_ms(f["single"]) if f["single"] is not None else "-"))
    row("  its CPU time per key, one at a time",
        each(lambda r, f: fmt_ms(r["single_cpu_ms"]) if r.get("single_cpu_ms", -1) >= 0 else "-"))
    row("key held: presses / pictures shown",
        each(lambda r, f: "%d / %d" % (len(r["held_ms"]) + r["held_missed"], r["held_pictures"])))
    row("start to first present (median of %d)" % len(some["starts_ms"]) if some else "start to first present",
        each(lambda r, f: fmt_ms(f["start"])))
    row("  its CPU time until then (first start)",
        each(lambda r, f: fmt_ms(r["start_cpu_ms"]) if r.get("start_cpu_ms", -1) >= 0 else "-"))
    row("idle CPU, no input for %g s (%% of a core)" % (viewer["floor"].get("idle_seconds", 0) if some else 0),
        each(lambda r, f: "%.2f%%" % f["idle"] if f["idle"] is not None else "-"))
    fl = viewer.get("floor", {})
    if not v.get("floor", {}).get("error"):
        lines.append("watcher's own cost: a damage report reaches it %.3f ms after the drawing request, one round "
                     "trip %.3f ms, reading the compared rows %.3f ms" % (
                         fl["overhead_report_ms"], fl["overhead_round_trip_ms"], fl["overhead_band_ms"]))
    for n in VIEWER_KEYS:
        if v[n]["error"]:
            lines.append("ERROR %s: %s" % (n, v[n]["error"]))
    lines.append(rule)


def viewer_goals(goal, v, repaint):
    ex, big, fl = v.get("example", {}), v.get("1M", {}), v.get("floor", {})

    def have(f, key):
        return not f.get("error") and f.get(key) is not None and f[key] > 0

    def cpu(f, key):
        return " (CPU %s)" % fmt_ms(f[key]) if f.get(key) is not None else ""

    ok = have(big, "held") and have(big, "single") and repaint
    goal("key to present, 1M board, within 1.5x repaint",
         "%.2fx" % (big["held"] / repaint) if ok else "-", "<= 1.5x",
         big["held"] <= 1.5 * repaint if ok else None,
         "needs <= %s; held %s (%d pictures for %d presses), one key %s%s, repaint %s" % (
             fmt_ms(1.5 * repaint), fmt_ms(big["held"]), big["pictures"], big["presses"], fmt_ms(big["single"]),
             cpu(big, "single_cpu"), fmt_ms(repaint)) if ok else "")
    ok = have(ex, "held") and have(ex, "single") and have(fl, "held")
    goal("key to present, example, within 2x floor",
         "%.2fx" % (ex["held"] / fl["held"]) if ok else "-", "<= 2x",
         ex["held"] <= 2 * fl["held"] if ok else None,
         "needs <= %s; held %s, one key %s%s, floor %s" % (
             fmt_ms(2 * fl["held"]), fmt_ms(ex["held"]), fmt_ms(ex["single"]), cpu(ex, "single_cpu"),
             fmt_ms(fl["held"])) if ok else "")
    ok = have(ex, "start") and have(big, "start") and have(fl, "start")
    goal("start to first present within 2x SDL's",
         "%.2fx / %.2fx" % (ex["start"] / fl["start"], big["start"] / fl["start"]) if ok else "-", "<= 2x",
         max(ex["start"], big["start"]) <= 2 * fl["start"] if ok else None,
         "needs <= %s; example %s%s, 1M %s%s, SDL program %s%s" % (
             fmt_ms(2 * fl["start"]), fmt_ms(ex["start"]), cpu(ex, "start_cpu"), fmt_ms(big["start"]),
             cpu(big, "start_cpu"), fmt_ms(fl["start"]), cpu(fl, "start_cpu")) if ok else "")
    ok = not ex.get("error") and ex.get("idle") is not None
    goal("idle CPU of the viewer under 0.5% of a core",
         "%.2f%%" % ex["idle"] if ok else "-", "< 0.5%", ex["idle"] < 0.5 if ok else None,
         "example board, from /proc/PID/stat; SDL program %s" % (
             "%.2f%%" % fl["idle"] if not fl.get("error") and fl.get("idle") is not None else "-") if ok else "")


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

        # A board is repainted from its kept extent once its write time has
        # settled (4 s): the boards are measured as boards saved a while ago,
        # and the first repaint after a save has rows of its own.
        time.sleep(4.5)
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
        viewer = measure_viewer(args.build, source_root, files, args.repetitions)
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
    lines.append("Pelmorath Preview: repaint cost against its floors (Release, %s, rows marked wall in "
                 "elapsed time, median of %d; %s, %s CPUs at %s MHz)" % (
                     "the one thread's CPU time" if args.clock == "cpu" else "wall time",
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
        if family in WALL_FAMILIES:
            row("  its CPU time, all threads",
                [fmt_ms(results[key(family, s)]["cpu_all_ms"]) if "cpu_all_ms" in results.get(key(family, s), {})
                 else "-" for s in SIZES])
    lines.append(rule)
    row("extent: ours / limit", [ratio_cell(time_of(results, "extent", s), time_of(results, "limit", s))
                                 for s in SIZES])
    row("extent: peer / ours", [ratio_cell(time_of(results, "peer", s), time_of(results, "extent", s))
                                for s in SIZES])
    for family, what in (("extent", "MinX, MinY"), ("draw", "totals"), ("peer_repaint_scale1", "totals"),
                         ("peer_repaint_scale40", "totals")):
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
    row("--align / repaint, dense board", [ratio_cell(time_of(results, "align_dense", s),
                                                      time_of(results, "align_dense_repaint", s)) for s in SIZES])
    # Linear growth shows as an even time per deletion line.
    row("settings store: deletion lines", ["{:,}".format(int(n)) for n in STORE_SIZES])
    row("ours: start-up settings load (9 values)", [cell(results, "store_load", n) for n in STORE_SIZES])
    row("  per 1,000 deletion lines",
        [fmt_ms(time_of(results, "store_load", n) * 1000.0 / int(n)) if time_of(results, "store_load", n)
         else "-" for n in STORE_SIZES])
    row("peak RSS of pelmorath-render --size " + FRAME,
        [("%.2f MiB" % (rss[s][0] / 1024.0) if rss[s][0] is not None else rss[s][1]) if s in rss else "-"
         for s in SIZES])
    lines.append(rule)
    v = viewer_figures(viewer)
    if isinstance(viewer, str):
        lines.append("viewer rows: not measured (%s)" % viewer)
        lines.append(rule)
    else:
        viewer_rows(row, lines, viewer, v, rule)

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
    if None not in (t["draw"], t["drill"], t["paint_empty"], t["paint_scale1"]):
        # The script unchanged since the repaint before: no extent pass.
        rest = t["paint_scale1"] - t["draw"] - t["drill"] - t["paint_empty"]
        parts = "Scale 1 = draw %s + drill %s + frame %s (extent kept), %s %s" % (
            fmt_ms(t["draw"]), fmt_ms(t["drill"]), fmt_ms(t["paint_empty"]),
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
    cores = ctx.get("num_cpus")
    worst_one = None
    if t["paint_one_core_scale1"] is not None and t["paint_one_core_scale40"] is not None:
        worst_one = max(t["paint_one_core_scale1"], t["paint_one_core_scale40"])
    goal("whole repaint within 2.5x the limit (%s cores)" % cores,
         "-" if worst_paint is None or t["limit_job"] is None else "%.2fx" % (worst_paint / t["limit_job"]),
         "<= 2.5x",
         None if worst_paint is None or t["limit_job"] is None or not cores or cores < 4
         else worst_paint <= 2.5 * t["limit_job"],
         "" if t["limit_job"] is None else "needs <= %s; limit (script twice, drill once) %s; %s%s" % (
             fmt_ms(2.5 * t["limit_job"]), fmt_ms(t["limit_job"]),
             "wall %s / %s" % (fmt_ms(t["paint_scale1"]), fmt_ms(t["paint_scale40"])) if worst_paint else "",
             "" if cores and cores >= 4 else "; not judged: fewer than 4 cores"))
    goal("whole repaint on one core within 5x the limit",
         "-" if worst_one is None or t["limit_job"] is None else "%.2fx" % (worst_one / t["limit_job"]),
         "<= 5x", None if worst_one is None or t["limit_job"] is None else worst_one <= 5 * t["limit_job"],
         "" if worst_one is None or t["limit_job"] is None else "needs <= %s; one core %s / %s" % (
             fmt_ms(5 * t["limit_job"]), fmt_ms(t["paint_one_core_scale1"]), fmt_ms(t["paint_one_core_scale40"])))
    # The peer's whole repaint against ours, scale by scale; the worse ratio.
    def peer_ratio(ours_families):
        ratios = []
        for scale in ("1", "40"):
            ours, peer = t[ours_families + scale], t["peer_repaint_scale" + scale]
            if ours is None or peer is None or ours <= 0:
                return None
            ratios.append(peer / ours)
        return min(ratios)

    for families, text, need in (("paint_scale", "all cores", 10.0),
                                 ("paint_one_core_scale", "one core", 6.0)):
        ratio = peer_ratio(families)
        goal("whole repaint %gx the peer's whole, %s" % (need, text),
             "-" if ratio is None else "%.2fx" % ratio, ">= %gx" % need,
             None if ratio is None else ratio >= need,
             "" if ratio is None else "needs <= %s / %s; peer %s / %s, ours %s / %s" % (
                 fmt_ms(t["peer_repaint_scale1"] / need), fmt_ms(t["peer_repaint_scale40"] / need),
                 fmt_ms(t["peer_repaint_scale1"]), fmt_ms(t["peer_repaint_scale40"]),
                 fmt_ms(t[families + "1"]), fmt_ms(t[families + "40"])))
    # The CPU time of every thread of a repaint with the cores against the
    # repaint on one core, scale by scale; the worse ratio.
    cpu_ratios = []
    for scale in ("1", "40"):
        many = results.get(key("paint_scale" + scale, g), {}).get("cpu_all_ms")
        one = t["paint_one_core_scale" + scale]
        if many is not None and one:
            cpu_ratios.append((many / one, many, one))
    cpu_worst = max(cpu_ratios) if len(cpu_ratios) == 2 else None
    goal("CPU time of a repaint within 1.5x one core's",
         "-" if cpu_worst is None else "%.2fx" % cpu_worst[0], "<= 1.5x",
         None if cpu_worst is None else cpu_worst[0] <= 1.5,
         "" if cpu_worst is None else "all threads %s / %s, one core %s / %s" % (
             fmt_ms(cpu_ratios[0][1]), fmt_ms(cpu_ratios[1][1]), fmt_ms(cpu_ratios[0][2]), fmt_ms(cpu_ratios[1][2])))
    goal("whole repaint on one core 10x faster than the peer",
         ratio_cell(t["peer"], worst_one), ">= 10x",
         None if worst_one is None or t["peer"] is None else t["peer"] >= 10.0 * worst_one,
         "" if t["peer"] is None else "needs <= %s; the peer's extent pass alone %s" % (
             fmt_ms(t["peer"] / 10.0), fmt_ms(t["peer"])))
    small, large = rss["10k"][0], rss["1M"][0]
    goal("peak memory, 1M render over 10k render",
         "-" if None in (small, large) else "%+.2f MiB" % ((large - small) / 1024.0), "<= 1 MiB",
         None if None in (small, large) else (large - small) <= 1024,
         "" if None in (small, large) else "10k %.2f MiB, 1M %.2f MiB" % (small / 1024.0, large / 1024.0))

    for family, board in (("align", "20,000 pads"), ("align_dense", "dense")):
        a, r = t[family], t[family + "_repaint"]
        goal("--align within 10x a repaint (%s)" % board, ratio_cell(a, r), "<= 10x",
             None if None in (a, r) else a <= 10 * r,
             "" if None in (a, r) else "needs <= %s; repaint %s" % (fmt_ms(10 * r), fmt_ms(r)))

    if not isinstance(viewer, str):
        viewer_goals(goal, v, t["paint_scale1"])

    lines.append("goal (1,000,000-point board)".ljust(label_width) + "measured".rjust(col) + "target".rjust(12) +
                 "result".rjust(10) + "   what bounds it")
    for text, measured, target, result, bound in goals:
        lines.append(text.ljust(label_width) + measured.rjust(col) + target.rjust(12) + result.rjust(10) +
                     "   " + bound)
    lines.append(rule)
    print("\n".join(lines))

    if not isinstance(viewer, str):
        errors += [("viewer rows, " + n, v[n]["error"]) for n in VIEWER_KEYS if v[n]["error"]]
    if errors:
        for name, message in errors:
            print("ERROR %s: %s" % (name, message), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
