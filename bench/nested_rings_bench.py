"""Many nested rings at full size: one path of N nested squares (N = 1,000 to 20,000), the same under
non-zero, four such paths side by side, translucent concentric discs, find_holes_mm on nested squares,
and a fuzzed stroke far from the origin. tests/python/test_nested_rings.py checks the same shapes at a
few hundred rings against hand-computed results.

Each case runs in a child process under a time limit and an address-space limit (RLIMIT_AS), so that a
case that would take minutes or exhaust the machine's memory ends as a hang or an allocation failure.
The child reports status and reason, wall time of the call and peak resident memory.

  tools/sid-root run [--ro DIR] env PYTHONPATH=build/<dir>/modules python3 bench/nested_rings_bench.py \
      [--build DIR ...] [--only NAME ...] [--timeout 300] [--memory-gb 4] [--digest]

--build names a module folder (or a build folder holding modules/); given twice or more, every case runs
on each build in turn and the table shows the builds side by side. Without it the modules come from
PYTHONPATH. --only keeps the cases named, or matching a shell pattern ('squares_*'). --digest adds a digest
of the silhouette rings (independent of where each ring starts), so that two builds can be checked for
the same output.

Prints growth exponents log(t2/t1)/log(N2/N1) for the series of single paths and of find_holes_mm where
both sizes were supported. Exits non-zero when a case crashed, hung or raised.
"""

import argparse
import fnmatch
import glob
import hashlib
import math
import multiprocessing
import os
import resource
import sys
import time

SQUARE_SIZES = [1000, 2000, 4000, 8000, 9000, 12000, 16000, 20000]
HOLE_SIZES = [1000, 4000, 8000, 20000]
HOLE_STEP_MM = 0.01  # half-size of square s is s·HOLE_STEP_MM
# Gaps s = 1, 3, … are holes of area 4·step²·(2s − 1): this fills the 50 up to s = 99 and keeps the rest.
HOLE_MAX_AREA_MM2 = 4 * HOLE_STEP_MM**2 * 197.5

# A fuzzed icon path whose start lies at x = 5.55e17, where one unit in the last place is 64; the lines
# are joined without breaks.
FUZZED_PATH = "".join([
    "m555E15,177.13c-1.9333,1.9317-5.9542,7.7267-3.7625,",
    "9.9804-8.3708,25.113,13.975,43.871,27.046,70.83,10.304,21.249,9.0167,54.733-7.0833,75.982-5.5083,7.2",
    "683-3.8625,9.3367-10.946,16.742-2.7167,2.8408-5.7958,6.4392-4.8292,16.742,4.5083-1.61,10.946,2.5758,",
    "12.233,6.1171,3.2208-1.6096,7.7292-0.96584,9.3375,0.96583,5.4708-2.5754,9.9792-1.2879,14.808,3.8638,",
    "4.1875-0.64416,8.6958,0,12.879,4.5071,2.2595,5.475-9.9804,10.625-7.7267-1.6083-7.7271,5.475-13.523,1",
    "2.238-11.269,742-2.7167,2.8408-5.7958,6.4392-4.8292,16.742,4.508392,14.808,2.2538,3.8667,1.7708,10.9",
    "5-0.96583,14.008-1.2879,6.275-6.1171,8.5292-12.395,5.7917,3.5417-2.25,4.8292-6.275,4.6683-9.6583-2.2",
    "538-1.9292-3.3804-5.6333-3.5417-7.8875-6.2779,0.96667-14.971-4.3458-16.574-6.4458-13.831,0-25.043,11",
    ".213-25.043,25.046-0.64375-5.1542-7.1588-10.229-6.3542-14.575-3.8633-11.913,1.61-23.021,17.386-25.27",
    "1-0.9317-4.5083,4.8292-9.1792,2.2539-14.329-3.2904-6.5792-9.33671-5.133-18.351-25.113,5.4733-9.3375,",
    "3.8633-21.892,0.64375-29.62-096-9.015-8.3708-25.435,9.6579-26.76,29.383-62.46,21.25-94.012,40.567-8.",
    "3838,5.1333-16.741,7.0833-7.7267-1.9292,9.015-9.0167,32.84-18.029,48.293-25.758,28.94-14.471,53.445-",
    "38.635043,25.046-0.64375-5.1542-7.1588-10.229-6.3542-14.575-3.8633-11.913,1.61-23.021,17.386-25.271-",
    "0.9317-4.5083,4.8292-9.1792,2.2538-14.329-3.2904-6.5792-9.33671-5.133-18.351-25.233,5.4733-9.3375,3.",
    "8633-21.892,0.64375-29.62-096-9.015-8.3708-25.435,9.6579-26.7",
])


def svg(view_box, body):
    return f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="{view_box}">{body}</svg>'


def squares(count, centre_x=0, alternating=False):
    """`count` nested squares of half-sizes 1 … count around (centre_x, 0), optionally every other one reversed."""
    return " ".join(f"M{centre_x - s} {-s} V{s} H{centre_x + s} V{-s} Z" if alternating and s % 2 else
                    f"M{centre_x - s} {-s} H{centre_x + s} V{s} H{centre_x - s} Z" for s in range(1, count + 1))


def nested_squares(count, rule="evenodd", alternating=False):
    return svg(f"{-count} {-count} {2 * count} {2 * count}",
               f'<path fill-rule="{rule}" d="{squares(count, alternating=alternating)}"/>')


def four_paths(count):
    pitch = 2 * count + 2  # side by side, never overlapping
    paths = "".join(f'<path fill-rule="evenodd" d="{squares(count, centre_x=i * pitch)}"/>' for i in range(4))
    return svg(f"{-count - 1} {-count - 1} {4 * pitch} {2 * count + 2}", paths)


def translucent_circles(count):
    circles = "".join(f'<circle r="{r}" fill-opacity="0.5"/>' for r in range(count, 0, -1))
    return svg(f"{-count} {-count} {2 * count} {2 * count}", circles)


def fuzzed_stroke(start):
    path = FUZZED_PATH.replace("m555E15,", f"m{start},", 1)
    return f'<svg xmlns="http://www.w3.org/2000/svg"><path d="{path}" fill="none" stroke="black"/></svg>'


def hole_rings(count):
    """Nested squares in mm, the largest counter-clockwise and every other one clockwise."""
    import numpy as np
    rings = []
    for s in range(count, 0, -1):
        corners = [(-s, -s), (s, -s), (s, s), (-s, s)]
        rings.append(np.array(corners if (count - s) % 2 == 0 else corners[::-1], dtype=np.float64) * HOLE_STEP_MM)
    return rings


# (name, kind, builder); analyses run at 100 mm wide with a 0.05 mm tolerance.
CASES = (
    [(f"squares_evenodd_{n}", "analyze", lambda n=n: nested_squares(n)) for n in SQUARE_SIZES]
    + [("squares_nonzero_alternating_8000", "analyze", lambda: nested_squares(8000, "nonzero", True)),
       ("squares_nonzero_one_direction_8000", "analyze", lambda: nested_squares(8000, "nonzero")),
       ("four_paths_of_7000_squares", "analyze", lambda: four_paths(7000)),
       ("translucent_circles_2000", "analyze", lambda: translucent_circles(2000)),
       ("translucent_circles_5000", "analyze", lambda: translucent_circles(5000))]
    + [(f"find_holes_{n}", "holes", lambda n=n: hole_rings(n)) for n in HOLE_SIZES]
    + [("fuzzed_stroke_at_5.55e17", "analyze", lambda: fuzzed_stroke("555E15")),
       ("fuzzed_stroke_at_5.55e14", "analyze", lambda: fuzzed_stroke("555E12"))]
)
SERIES = [
    ("squares_evenodd", SQUARE_SIZES, [(2000, 8000), (2000, 20000)]),
    ("find_holes", HOLE_SIZES, [(1000, 20000)]),
]


def ring_digest(collection):
    """Digest of the rings as point sets with their hole flags, whatever their order and start points."""
    points = collection.coordinates.tolist()
    offsets = collection.ring_offsets.tolist()
    parents = collection.hole_parent.tolist()
    rings = sorted(repr((parents[r] >= 0, sorted(map(tuple, points[offsets[r]:offsets[r + 1] - 1]))))
                   for r in range(len(parents)))
    return hashlib.sha256("\n".join(rings).encode()).hexdigest()[:12]


def run_case(connection, module_dir, memory_bytes, kind, builder, digest):
    try:
        soft, hard = resource.getrlimit(resource.RLIMIT_AS)
        limit = memory_bytes if hard == resource.RLIM_INFINITY else min(memory_bytes, hard)
        resource.setrlimit(resource.RLIMIT_AS, (limit, hard))
        if module_dir:
            sys.path.insert(0, module_dir)
        payload = builder()
        if kind == "analyze":
            import _pavrix_svg_core as core
            start = time.perf_counter()
            result = core.analyze_svg_svg(payload, 100.0, 0.05)
            seconds = time.perf_counter() - start
            outcome = result.status if result.status == "supported" else f"{result.status}:{result.reason_code}"
            silhouette = result.silhouette
            detail = (f"rings {len(silhouette.hole_parent)} visible {result.visible.geometry_count} "
                      f"workers {result.replay_worker_count}")
            if digest and result.status == "supported":
                detail += f" {ring_digest(silhouette)}"
            loaded = core.__file__
        else:
            import _pavrix_svg_compensation as compensation
            start = time.perf_counter()
            holes, coverage = compensation.find_holes_mm(payload, HOLE_MAX_AREA_MM2, 0.0)
            seconds = time.perf_counter() - start
            outcome = "supported"
            detail = f"holes {len(holes)} faces {len(coverage)}"
            loaded = compensation.__file__
        peak_mb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
        connection.send((outcome, seconds, peak_mb, detail, loaded))
    except BaseException as error:  # a MemoryError under the address-space limit is a result too
        message = " ".join(f"raised {type(error).__name__}: {error}".split())
        connection.send((message[:60], None, None, "", None))


def module_directory(build):
    """The folder holding the modules: BUILD itself, or BUILD/modules."""
    if build is None:
        return None
    for folder in (build, os.path.join(build, "modules")):
        if glob.glob(os.path.join(folder, "_pavrix_svg_core*.so")):
            return os.path.abspath(folder)
    sys.exit(f"no _pavrix_svg_core module in {build} or {build}/modules")


def run_in_child(context, module_dir, args, kind, builder, target=run_case):
    """Runs `target` (run_case's arguments and report) in a child under the limits of `args`."""
    receiver, sender = context.Pipe(duplex=False)
    child = context.Process(target=target, daemon=True,
                            args=(sender, module_dir, int(args.memory_gb * 2**30), kind, builder, args.digest))
    child.start()
    sender.close()
    report = None
    if receiver.poll(args.timeout):
        try:
            report = receiver.recv()
        except EOFError:
            pass
    else:
        child.kill()
        child.join()
        return ("HANG", None, None, f"over {args.timeout:.0f} s"), True
    child.join()
    if report is None:
        return ("CRASH", None, None, f"exit code {child.exitcode}"), True
    outcome, seconds, peak_mb, detail, loaded = report
    if module_dir and loaded and not loaded.startswith(module_dir + os.sep):
        sys.exit(f"the child loaded {loaded}, not a module of {module_dir}")
    return (outcome, seconds, peak_mb, detail), outcome.startswith("raised")


def cell(row):
    outcome, seconds, peak_mb, detail = row
    timing = f"{seconds:9.3f} s {peak_mb:7.0f} MB" if seconds is not None else f"{'':20s}"
    return f"{outcome:40s} {timing}  {detail}"


def add_common_arguments(parser, timeout):
    """--build, --only, --timeout, --memory-gb and --digest, as every side-by-side bench takes them."""
    parser.add_argument("--build", action="append", help="module folder or build folder; repeat to compare")
    parser.add_argument("--only", nargs="*", default=None, help="case names or shell patterns to run")
    parser.add_argument("--timeout", type=float, default=timeout, help="seconds before a case counts as a hang")
    parser.add_argument("--memory-gb", type=float, default=4.0, help="address-space limit of each case")
    parser.add_argument("--digest", action="store_true", help="add a digest of the silhouette rings")


def announce_builds(args):
    """The module folders and labels of the builds, printed with the limits."""
    builds = args.build or [None]
    directories = [module_directory(build) for build in builds]
    labels = [build or "PYTHONPATH" for build in builds]
    for index, label in enumerate(labels):
        print(f"build {index + 1}: {label}" + (f" ({directories[index]})" if directories[index] else ""))
    print(f"limits: {args.timeout:.0f} s and {args.memory_gb:g} GiB of address space per case")
    return directories, labels


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_common_arguments(parser, 300.0)
    args = parser.parse_args()
    directories, labels = announce_builds(args)

    context = multiprocessing.get_context("fork")  # the parent never imports the modules
    results = {}
    problems = 0
    for name, kind, builder in CASES:
        if args.only and not any(fnmatch.fnmatchcase(name, pattern) for pattern in args.only):
            continue
        rows = []
        for directory in directories:
            row, failed = run_in_child(context, directory, args, kind, builder)
            problems += failed
            rows.append(row)
        results[name] = rows
        prefix = f"{name:36s}"
        print(prefix + ("\n" + " " * 36).join(f" [{i + 1}] {cell(row)}" for i, row in enumerate(rows)), flush=True)

    for series, sizes, spans in SERIES:
        pairs = list(zip(sizes, sizes[1:])) + spans
        for index, label in enumerate(labels):
            exponents = []
            for small, large in pairs:
                first, second = results.get(f"{series}_{small}"), results.get(f"{series}_{large}")
                if not first or not second or (first[index][0], second[index][0]) != ("supported", "supported"):
                    continue
                growth = math.log(second[index][1] / first[index][1]) / math.log(large / small)
                exponents.append(f"{small}->{large}: {growth:.2f}")
            if exponents:
                print(f"growth {series} [{index + 1}] {label}: " + ", ".join(exponents))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
