"""Every icon of the Papirus and Adwaita themes analysed at 100 mm / 0.05 mm, for one build or several side
by side: the total, how many files are slow, and the slowest files, so that a regression on small real
icons shows.

Run inside the yardstick root (it holds the themes), on an idle machine, from the repository:
  PAVRIX_ROOT_YARDSTICKS=1 tools/sid-root run [--ro DIR] python3 bench/icon_themes.py \
      --build build/<dir> [--build OTHER ...] [--themes Papirus,Adwaita] [--only 'Papirus/32x32/*'] \
      [--limit 200] [--jobs 1] [--repeat 1] [--timeout 60] [--top 20] [--second-run]

--build names a module folder, the one holding _pavrix_svg_core*.so: build/<dir>/modules, or the build
folder build/<dir> itself (its modules/ is taken). Given twice or more, every file is analysed by each
build in turn and the tables show the builds side by side, the last one against the first. To compare with
an older commit, build it in a worktree of its own and mount that read-only into the root at the same path
(`--ro /work/wt-old` above, then `--build /work/wt-old/build/rel`). A Release build is the one to time.

Files: every .svg under /usr/share/icons/THEME for each of --themes (a name there, or a folder), in
sorted order; a symlink whose target file is already listed is skipped (Papirus has many), and so is a
dangling one. A file is named by its path from the theme's parent folder (Papirus/32x32/apps/x.svg);
--only keeps the files whose name matches one of the shell patterns given (repeatable), --limit N keeps N
of them spread evenly over the list.

Each build's modules are imported once by each of its worker processes (PYTHONPATH set to its module
folder), which then analyse file after file: analyze_svg(path, 100, 0.05), the wall seconds of the call
being the best of --repeat. --jobs workers run at once (default 1, so that timings are clean: the
analysis has threads of its own). A file that takes over --timeout seconds per call is reported as a
hang, a worker that dies as a crash, and a call that raises as raised; the worker is then replaced and
the run goes on. --second-run times the --top files again afterwards, each in a fresh process per build,
best of 2, and prints them as a Markdown table.

Prints the machine's load average at the start and the end, per build the total seconds, the files over
0.1 s, 0.5 s and 1 s, and the counts by status and reason, then the --top slowest files of the last build
with every build's seconds and the ratio last / first. Exits non-zero when a file crashed, hung or raised.
"""

import argparse
import collections
import fnmatch
import json
import os
import queue
import select
import subprocess
import sys
import threading
import time

from nested_rings_bench import module_directory

ICONS_ROOT = "/usr/share/icons"
WIDTH_MM, TOLERANCE_MM = 100.0, 0.05
SLOW_SECONDS = (0.1, 0.5, 1.0)  # 0.1 s: the slowest icon took 0.061 s before the narrow-slot pass
FAILURES = ("CRASH", "HANG", "raised")


def worker_loop():
    """Worker mode: reads one JSON [path, repeat] per line on stdin, answers one JSON line per file."""
    channel = os.fdopen(os.dup(1), "w")
    os.dup2(2, 1)  # whatever the modules print must not break the answers
    import _pavrix_svg_core as core
    channel.write(json.dumps(core.__file__) + "\n")
    channel.flush()
    for line in sys.stdin:
        path, repeat = json.loads(line)
        best = None
        try:
            for _ in range(repeat):
                start = time.perf_counter()
                result = core.analyze_svg(path, WIDTH_MM, TOLERANCE_MM)
                seconds = time.perf_counter() - start
                best = seconds if best is None else min(best, seconds)
            answer = [result.status, result.reason_code, best]
        except Exception as error:
            answer = ["raised", " ".join(f"{type(error).__name__}: {error}".split())[:80], None]
        channel.write(json.dumps(answer) + "\n")
        channel.flush()


class Worker:
    """One process with one build's modules imported, analysing the files it is sent."""

    def __init__(self, module_dir):
        self.module_dir = module_dir
        environment = dict(os.environ, PYTHONPATH=module_dir)
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--worker"], env=environment,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        loaded = json.loads(self.process.stdout.readline() or "null")
        if not loaded or not loaded.startswith(module_dir + os.sep):
            self.stop()
            sys.exit(f"a worker loaded {loaded}, not a module of {module_dir}")

    def analyse(self, path, repeat, timeout):
        """(status, reason, seconds); status CRASH or HANG when the worker is gone, and it is replaced."""
        self.process.stdin.write(json.dumps([path, repeat]) + "\n")
        readable, _, _ = select.select([self.process.stdout], [], [], timeout * repeat)
        line = self.process.stdout.readline() if readable else None
        if line:
            return tuple(json.loads(line))
        self.stop()
        failure = ("HANG", f"over {timeout:g} s", None) if line is None else \
            ("CRASH", f"exit code {self.process.returncode}", None)
        self.__init__(self.module_dir)
        return failure

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def theme_files(themes, patterns):
    """(name below /usr/share/icons, path) of every distinct .svg file of the themes, sorted."""
    listed, seen = [], set()
    for theme in themes:
        folder = os.path.normpath(theme if os.sep in theme else os.path.join(ICONS_ROOT, theme))
        if not os.path.isdir(folder):
            sys.exit(f"no icon theme at {folder}")
        entries = sorted(os.path.join(parent, name) for parent, _, names in os.walk(folder)
                         for name in names if name.endswith(".svg"))
        # Real files first, so that a symlink is the one skipped and the shown name is the file's own.
        for path in sorted(entries, key=os.path.islink):
            target = os.path.realpath(path)
            if target in seen or not os.path.isfile(target):
                continue
            seen.add(target)
            name = os.path.relpath(path, os.path.dirname(folder))
            if not patterns or any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns):
                listed.append((name, path))
    return sorted(listed)


def run_all(files, directories, args):
    """{name: [(status, reason, seconds) per build]}, each file run by every build in turn."""
    results = {}
    pending = queue.Queue()
    for entry in files:
        pending.put(entry)
    lock = threading.Lock()

    def slot():
        workers = [Worker(directory) for directory in directories]
        try:
            while True:
                try:
                    name, path = pending.get_nowait()
                except queue.Empty:
                    return
                rows = [worker.analyse(path, args.repeat, args.timeout) for worker in workers]
                with lock:
                    results[name] = rows
                    if len(results) % 1000 == 0:
                        print(f"  {len(results)} of {len(files)} files", file=sys.stderr, flush=True)
        finally:
            for worker in workers:
                worker.stop()

    threads = [threading.Thread(target=slot) for _ in range(max(1, args.jobs))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def second_run(names, paths, directories, timeout):
    """Best of 2 for each file and build, each in a fresh worker process."""
    rows = {}
    for name in names:
        rows[name] = []
        for directory in directories:
            worker = Worker(directory)
            rows[name].append(worker.analyse(paths[name], 2, timeout))
            worker.stop()
    return rows


def seconds_cell(row):
    status, _, seconds = row
    return f"{seconds:8.3f}" if seconds is not None else f"{status:>8s}"


def ratio_cell(rows):
    first, last = rows[0][2], rows[-1][2]
    return f"{last / first:7.1f}x" if len(rows) > 1 and first and last is not None else ""


def print_markdown(rows, labels):
    print("| icon | " + " | ".join(labels) + (" | ratio |" if len(labels) > 1 else " |"))
    print("|---|" + "---|" * (len(labels) + (len(labels) > 1)))
    for name, cells in rows.items():
        print(f"| {name} | " + " | ".join(f"{c[2]:.3f} s" if c[2] is not None else c[0] for c in cells)
              + (f" | {ratio_cell(cells).strip()} |" if len(labels) > 1 else " |"))
    totals = [sum(c[i][2] or 0.0 for c in rows.values()) for i in range(len(labels))]
    untimed = [sum(c[i][2] is None for c in rows.values()) for i in range(len(labels))]
    print(f"| all {len(rows)} | " + " | ".join(f"{total:.2f} s" + (f" + {n} untimed" if n else "")
                                              for total, n in zip(totals, untimed))
          + (f" | {totals[-1] / totals[0]:.1f}x |" if len(labels) > 1 and totals[0] else " |"))


def main():
    if sys.argv[1:] == ["--worker"]:
        return worker_loop()
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", action="append", required=True, help="module folder or build folder; repeat")
    parser.add_argument("--themes", default="Papirus,Adwaita", help="comma-separated theme names or folders")
    parser.add_argument("--only", action="append", default=[], help="shell pattern of the files to keep")
    parser.add_argument("--limit", type=int, default=None, help="keep N files spread over the list")
    parser.add_argument("--jobs", type=int, default=1, help="files analysed at once")
    parser.add_argument("--repeat", type=int, default=1, help="best of N calls per file")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds per call before a file is a hang")
    parser.add_argument("--top", type=int, default=20, help="slowest files to list")
    parser.add_argument("--second-run", action="store_true", help="time the slowest again, fresh processes")
    args = parser.parse_args()

    directories = [module_directory(build) for build in args.build]
    for directory in directories:  # a worker that loads another build's modules stops the run here, not in a thread
        Worker(directory).stop()
    files = theme_files(args.themes.split(","), args.only)
    if args.limit is not None and args.limit < len(files):
        files = [files[i * len(files) // args.limit] for i in range(args.limit)]
    if not files:
        sys.exit("no files to analyse")
    for index, (build, directory) in enumerate(zip(args.build, directories)):
        print(f"build {index + 1}: {build} ({directory})")
    print(f"{len(files)} files of {args.themes} at {WIDTH_MM:g} mm / {TOLERANCE_MM:g} mm, jobs {args.jobs}, "
          f"best of {args.repeat}, timeout {args.timeout:g} s")
    print("load average at start: " + " ".join(f"{load:.2f}" for load in os.getloadavg()), flush=True)

    start = time.perf_counter()
    results = run_all(files, directories, args)
    wall = time.perf_counter() - start

    # A hang took at least the time limit, so it counts as slow; the total holds only the timed files.
    print(f"\n{'build':<8}{'total s':>10}" + "".join(f"{f'> {limit:g} s':>9}" for limit in SLOW_SECONDS))
    for index, label in enumerate(args.build):
        timings = [rows[index][2] for rows in results.values() if rows[index][2] is not None]
        hangs = sum(rows[index][0] == "HANG" for rows in results.values())
        print(f"[{index + 1}]{'':5}{sum(timings):10.2f}" + "".join(
            f"{sum(seconds > limit for seconds in timings) + hangs * (args.timeout > limit):9d}"
            for limit in SLOW_SECONDS) + f"  {label}")
        counts = collections.Counter((rows[index][0], rows[index][1]) for rows in results.values())
        for (status, reason), count in counts.most_common():
            print(f"{'':8}{count:7d}  {status} {reason if status not in FAILURES else ''}")

    # Failures first, then by the last build's seconds.
    slowest = sorted(results, key=lambda name: (results[name][-1][0] in FAILURES, results[name][-1][2] or 0.0),
                     reverse=True)[:args.top]
    print(f"\nslowest {len(slowest)} by build {len(args.build)}:  "
          + " ".join(f"{f'[{i + 1}] s':>8}" for i in range(len(args.build))) + ("   last/first" if len(args.build) > 1 else ""))
    for name in slowest:
        print(f"  {name:<64}" + " ".join(seconds_cell(row) for row in results[name]) + f"  {ratio_cell(results[name])}")

    failures = [(name, index + 1, row) for name, rows in results.items() for index, row in enumerate(rows)
                if row[0] in FAILURES]
    print(f"\ncrashes, hangs and raised: {len(failures)}")
    for name, build, (status, reason, _) in failures:
        print(f"  [{build}] {status} {reason}: {name}")

    if args.second_run and slowest:
        paths = dict(files)
        print(f"\nsecond run: the {len(slowest)} slowest, each in a fresh process per build, best of 2\n")
        print_markdown(second_run(slowest, paths, directories, args.timeout),
                       [f"[{i + 1}] {build}" for i, build in enumerate(args.build)])

    print(f"\n{wall:.1f} s of wall time; load average at end: " + " ".join(f"{load:.2f}" for load in os.getloadavg()))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
