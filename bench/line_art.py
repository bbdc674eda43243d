"""Plotter line art at several sizes, analysed at 100 mm / 0.05 mm beside resvg rasterizing the same file
at 1,000 px: a stroked spiral, rows of squiggles, concentric stroked circles (as elements and in one path),
concentric stroked squares, Hilbert curves, cross-hatching, a flow field and concentric translucent discs.
These are stroked bands that nest inside one another or stack across the page, where a boolean's sweep
keeps every band's edges active across every other band's rows.

Each case runs in a child process under a time limit and an address-space limit (RLIMIT_AS); the child
reports status and reason, wall time of the call and peak resident memory. resvg runs once per case in
the same run, on the same file (it must be on PATH: run this in the yardstick root).

  PAVRIX_ROOT_YARDSTICKS=1 tools/sid-root run env PYTHONPATH=build/<dir>/modules python3 bench/line_art.py \
      [--build DIR ...] [--only NAME ...] [--timeout 120] [--memory-gb 4] [--digest] [--no-resvg]

--build names a module folder (or a build folder holding modules/); given twice or more, every case runs
on each build in turn and the table shows the builds side by side. Without it the modules come from
PYTHONPATH. --only keeps the cases named, or matching a shell pattern ('circles_*'). --digest adds a digest
of the silhouette rings (independent of where each ring starts), so that two builds can be checked for
the same output.

Prints growth exponents log(t2/t1)/log(N2/N1) between the two largest sizes of each family where both
were supported. Exits non-zero when a case crashed, hung or raised.
"""

import argparse
import fnmatch
import math
import multiprocessing
import os
import shutil
import subprocess
import sys
import tempfile
import time

from nested_rings_bench import add_common_arguments, announce_builds, run_in_child, svg

RESVG_WIDTH_PX = 1000
# Bands one unit apart and half a unit wide: neighbours never touch, as a plotter's pen lines do not.
PITCH = 1.0
STROKE = 0.5


def stroked(d, width=STROKE, extra=""):
    return f'<path d="{d}" fill="none" stroke="black" stroke-width="{width}"{extra}/>'


def polyline(points):
    return "M" + " L".join(f"{x:.4f} {y:.4f}" for x, y in points)


def spiral(turns, points_per_turn=100):
    """One stroked polyline winding outwards by one pitch a turn."""
    steps = turns * points_per_turn
    points = []
    for k in range(steps + 1):
        angle = 2 * math.pi * k / points_per_turn
        radius = 1 + PITCH * k / points_per_turn
        points.append((radius * math.cos(angle), radius * math.sin(angle)))
    extent = turns + 2
    return svg(f"{-extent} {-extent} {2 * extent} {2 * extent}", stroked(polyline(points)))


def squiggle_rows(rows, points=1000):
    """Rows of wavy polylines, each 1,000 points, stacked one pitch apart."""
    body = "".join(
        stroked(polyline([(0.1 * k, 1.5 * PITCH * r + 0.3 * math.sin(0.7 * k + r)) for k in range(points)]), 0.4)
        for r in range(rows))
    return svg(f"-1 -1 {0.1 * points + 2} {1.5 * PITCH * rows + 2}", body)


def circles_as_elements(count):
    body = "".join(f'<circle r="{PITCH * r}" fill="none" stroke="black" stroke-width="{STROKE}"/>'
                   for r in range(1, count + 1))
    extent = count + 1
    return svg(f"{-extent} {-extent} {2 * extent} {2 * extent}", body)


def circles_in_one_path(count):
    d = " ".join(f"M{r} 0 A{r} {r} 0 1 0 {-r} 0 A{r} {r} 0 1 0 {r} 0 Z"
                 for r in (PITCH * k for k in range(1, count + 1)))
    extent = count + 1
    return svg(f"{-extent} {-extent} {2 * extent} {2 * extent}", stroked(d))


def squares_as_elements(count):
    body = "".join(stroked(f"M{-s} {-s} H{s} V{s} H{-s} Z") for s in (PITCH * k for k in range(1, count + 1)))
    extent = count + 1
    return svg(f"{-extent} {-extent} {2 * extent} {2 * extent}", body)


def hilbert_points(order):
    """The 4^order cell centres of a Hilbert curve, in curve order."""
    side = 1 << order
    points = []
    for index in range(side * side):
        x = y = 0
        t = index
        s = 1
        while s < side:
            rx = 1 & (t // 2)
            ry = 1 & (t ^ rx)
            if ry == 0:
                if rx == 1:
                    x, y = s - 1 - x, s - 1 - y
                x, y = y, x
            x += s * rx
            y += s * ry
            t //= 4
            s *= 2
        points.append((x, y))
    return points


def hilbert(order):
    side = 1 << order
    return svg(f"-1 -1 {side + 1} {side + 1}", stroked(polyline(hilbert_points(order))))


def cross_hatching(lines):
    """`lines` horizontal and as many vertical lines, every one crossing all of the other set."""
    body = "".join(f'<line x1="0" y1="{k}" x2="{lines}" y2="{k}"/>' for k in range(1, lines + 1))
    body += "".join(f'<line x1="{k}" y1="0" x2="{k}" y2="{lines}"/>' for k in range(1, lines + 1))
    return svg(f"-1 -1 {lines + 2} {lines + 2}", f'<g stroke="black" stroke-width="0.3">{body}</g>')


def flow_field(curves, points=60, size=200.0):
    """Curves of 60 points following a smooth angle field from spread seeds; some meet."""
    body = []
    for c in range(curves):
        # A low-discrepancy spread of seeds keeps the file the same on every run.
        x = size * ((c * 0.6180339887) % 1.0)
        y = size * ((c * 0.7548776662) % 1.0)
        track = []
        for _ in range(points):
            track.append((x, y))
            angle = math.sin(x * 0.031) * 2.0 + math.cos(y * 0.027) * 2.0
            x += 0.8 * math.cos(angle)
            y += 0.8 * math.sin(angle)
        body.append(stroked(polyline(track), 0.15))
    return svg(f"-20 -20 {size + 40} {size + 40}", "".join(body))


def translucent_discs(count):
    body = "".join(f'<circle r="{r}" fill-opacity="0.5"/>' for r in range(count, 0, -1))
    return svg(f"{-count} {-count} {2 * count} {2 * count}", body)


# (family, size, builder); the size is what the family grows by (turns, rows, rings, lines, points).
FAMILIES = [
    ("spiral", [100, 200, 400, 800], spiral),
    ("squiggle_rows", [50, 100, 200, 400], squiggle_rows),
    ("circles", [300, 1000, 3000], circles_as_elements),
    ("circles_one_path", [300, 1000, 3000], circles_in_one_path),
    ("squares", [300, 1000], squares_as_elements),
    ("hilbert", [4**6, 4**7, 4**8], lambda n: hilbert(round(math.log(n, 4)))),
    ("hatching", [300, 1000], cross_hatching),
    ("flow_field", [1000, 5000], flow_field),
    ("translucent_discs", [2000], translucent_discs),
]
CASES = [(f"{family}_{size}", family, size, builder) for family, sizes, builder in FAMILIES for size in sizes]


def resvg_seconds(path, workdir, timeout):
    """Wall time of resvg rasterizing the file at 1,000 px wide; None where it failed or took too long."""
    start = time.perf_counter()
    try:
        done = subprocess.run(["resvg", "-w", str(RESVG_WIDTH_PX), path, os.path.join(workdir, "out.png")],
                              capture_output=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None
    seconds = time.perf_counter() - start
    return seconds if done.returncode == 0 else None


def cell(row, resvg):
    outcome, seconds, peak_mb, detail = row
    if seconds is None:
        return f"{outcome:40s}  {detail}"
    ratio = f"{seconds / resvg:7.1f}x" if resvg else f"{'':8s}"
    return f"{outcome:40s} {seconds:8.3f} s {peak_mb:6.0f} MB {ratio}  {detail}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_common_arguments(parser, 120.0)
    parser.add_argument("--no-resvg", action="store_true", help="skip the resvg yardstick")
    args = parser.parse_args()
    directories, labels = announce_builds(args)
    use_resvg = not args.no_resvg and shutil.which("resvg") is not None
    if not args.no_resvg and not use_resvg:
        print("resvg not on PATH: no ratios (run in the yardstick root)")
    print(f"{'case':24s} {'resvg':>8s}   build: status:reason, seconds, peak MB, ratio to resvg, detail")

    context = multiprocessing.get_context("fork")  # the parent never imports the modules
    results = {}
    problems = 0
    with tempfile.TemporaryDirectory() as workdir:
        for name, family, size, builder in CASES:
            if args.only and not any(fnmatch.fnmatchcase(name, pattern) for pattern in args.only):
                continue
            path = os.path.join(workdir, f"{name}.svg")
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(builder(size))
            resvg = resvg_seconds(path, workdir, args.timeout) if use_resvg else None
            rows = []
            for directory in directories:
                read = lambda path=path: open(path, encoding="utf-8").read()
                row, failed = run_in_child(context, directory, args, "analyze", read)
                problems += failed
                rows.append(row)
            results[name] = (rows, resvg)
            timing = f"{resvg:6.3f} s" if resvg is not None else f"{'-':>8s}"
            prefix = f"{name:24s} {timing}"
            print(prefix + ("\n" + " " * len(prefix)).join(f" [{i + 1}] {cell(row, resvg)}"
                                                             for i, row in enumerate(rows)), flush=True)

    for family, sizes, _ in FAMILIES:
        if len(sizes) < 2:
            continue
        small, large = sizes[-2], sizes[-1]
        first, second = results.get(f"{family}_{small}"), results.get(f"{family}_{large}")
        if not first or not second:
            continue
        for index, label in enumerate(labels):
            a, b = first[0][index], second[0][index]
            if (a[0], b[0]) != ("supported", "supported"):
                continue
            growth = math.log(b[1] / a[1]) / math.log(large / small)
            print(f"growth {family} {small}->{large} [{index + 1}]: N^{growth:.2f}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
