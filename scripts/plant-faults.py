#!/usr/bin/env python3
"""Plants faults in the sources at random, one at a time, and tells which ones the tests catch.

    python3 scripts/plant-faults.py -n 200 --seed 7 -j 3
    python3 scripts/plant-faults.py -n 60 --seed 7 -j 2 --build build-windows \
        --map scripts/fault-tests-windows.txt

The build folder must be configured and built already. Each worker gets a copy of the
repository with that build folder, and builds and tests there inside a mount namespace of its own
where the copy is seen at the repository's path (so the build folder's absolute paths hold) and
the folders given with --read-only (by default the corpus beside the repository and the main
checkout) cannot be written: a fault that turns a read into a save cannot touch them.

A source file takes part when the build compiles it (its dependency log names it) and a row of
the map names it: the first row whose pattern matches gives the targets to build and the tests to
run. A fault whose build fails, or whose objects come out the same as the original's (code the
build leaves out, or a change the compiler folds away), is counted apart. A test run that fails
counts only if it fails again; one that ran out of time is tried again with twice the time.
Each run has a process namespace of its own, so nothing a fault leaves running outlives it.
--resume takes the verdicts of an earlier run's output with the same seed and sources.

Needs root, or user namespaces for unshare -rm.
"""

import argparse
import fnmatch
import hashlib
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field


@dataclass
class Row:
    pattern: str
    targets: list
    command: str  # a shell command, run at the repository's root


@dataclass
class Site:
    path: str  # relative to the repository
    line: int  # from 0
    start: int
    end: int
    replacement: str
    what: str


@dataclass
class Outcome:
    site: Site
    verdict: str  # caught, survived, no-code-change, build-fails, error
    seconds: float
    detail: str = ""


def read_map(path, build):
    """Rows of 'pattern | targets | tests'. Tests are test programs under BUILD/tests, each
    optionally with a gtest filter after a colon, or 'sh: COMMAND' with $BUILD for the folder."""
    rows = []
    for raw in open(path, encoding="utf-8"):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        parts = [part.strip() for part in line.split("|", 2)]  # the tests may hold a "|"
        if len(parts) != 3:
            sys.exit(f"{path}: a row needs three fields: {line}")
        pattern, targets, tests = parts
        if tests.startswith("sh:"):
            command = tests[3:].strip().replace("$BUILD", build)
        else:
            steps = []
            for test in tests.split():
                name, _, gtest_filter = test.partition(":")
                step = shlex.quote(f"{build}/tests/{name}")
                if gtest_filter:
                    step += " " + shlex.quote("--gtest_filter=" + gtest_filter)
                steps.append(step + " >/dev/null")
            command = " && ".join(steps)
        rows.append(Row(pattern, targets.split(), command))
    return rows


def built_sources(root, build):
    """The files under src/ that the build compiles, from ninja's dependency log."""
    out = subprocess.run(["ninja", "-C", os.path.join(root, build), "-t", "deps"],
                         capture_output=True, text=True, check=True).stdout
    src = os.path.join(root, "src") + os.sep
    found = set()
    for line in out.splitlines():
        path = line.strip()
        if path.startswith(src):
            found.add(os.path.relpath(path, root))
    return found


def blank_code(text):
    """The text with comments, string and character literals blanked, lengths kept, so that a
    fault is planted in code only."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out[i:j] = " " * (j - i)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out[i:j] = [ch if ch == "\n" else " " for ch in text[i:j]]
            i = j
        elif re.match(r'(u8|u|U|L)?R"', text[i:i + 4]) and (i == 0 or not text[i - 1].isalnum()):
            start = text.index('"', i)
            delim = text[start + 1:text.index("(", start)]
            j = text.find(")" + delim + '"', start)
            j = n if j < 0 else j + len(delim) + 2
            out[i:j] = [ch if ch == "\n" else " " for ch in text[i:j]]
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # a digit separator
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            if j < n and text[j] == c:
                j += 1  # the closing quote; an unclosed literal ends at the line's end
            out[i:j] = " " * (j - i)
            i = j
        else:
            i += 1
    return "".join(out)


SWAPS = [
    (r"(?<=[\w)\]]) == (?=[\w(!*&-])", " != ", "== to !="),
    (r"(?<=[\w)\]]) != (?=[\w(!*&-])", " == ", "!= to =="),
    (r"(?<=[\w)\]]) <= (?=[\w(])", " < ", "<= to <"),
    (r"(?<=[\w)\]]) >= (?=[\w(])", " > ", ">= to >"),
    (r"(?<=[\w)\]]) < (?=[\w(])", " <= ", "< to <="),
    (r"(?<=[\w)\]]) > (?=[\w(])", " >= ", "> to >="),
    (r" && ", " || ", "&& to ||"),
    (r" \|\| ", " && ", "|| to &&"),
    (r"(?<=[\w)\]]) \+ (?=[\w(])", " - ", "+ to -"),
    (r"(?<=[\w)\]]) - (?=[\w(])", " + ", "- to +"),
    (r"\btrue\b", "false", "true to false"),
    (r"\bfalse\b", "true", "false to true"),
]
STATEMENT = re.compile(r"^(\s*)([\w:.\->\[\]]+(\(.*\)|\s*[-+*/|&]?=\s*[^=].*|\+\+|--));\s*$")
NOT_STATEMENTS = ("return", "throw", "break", "continue", "case", "default", "goto", "delete")


def sites_in(root, path):
    text = open(os.path.join(root, path), encoding="utf-8").read()
    code_lines = blank_code(text).split("\n")
    sites = []
    for number, code in enumerate(code_lines):
        stripped = code.strip()
        if not stripped or stripped.startswith("#") or "static_assert" in code:
            continue
        for pattern, replacement, what in SWAPS:
            for match in re.finditer(pattern, code):
                sites.append(Site(path, number, match.start(), match.end(), replacement, what))
        for match in re.finditer(r"(?<![\w.'])(\d+)(?![\w.'])", code):
            value = int(match.group(1))
            new = {0: "1", 1: "0"}.get(value, str(value + 1))
            sites.append(Site(path, number, match.start(), match.end(), new,
                              f"{value} to {new}"))
        for match in re.finditer(r"\b(if|while) \(", code):
            depth, j = 0, match.end() - 1
            while j < len(code):
                depth += {"(": 1, ")": -1}.get(code[j], 0)
                if depth == 0:
                    break
                j += 1
            if j < len(code):
                inner = text.split("\n")[number][match.end():j]
                sites.append(Site(path, number, match.end(), j, f"!({inner})",
                                  f"{match.group(1)} condition negated"))
        statement = STATEMENT.match(code)
        if statement and not statement.group(2).startswith(NOT_STATEMENTS) and code.rstrip()[-1] == ";":
            indent = len(statement.group(1))
            sites.append(Site(path, number, indent, len(code.rstrip()), ";", "statement removed"))
    return sites


def apply(text, site):
    lines = text.split("\n")
    line = lines[site.line]
    lines[site.line] = line[:site.start] + site.replacement + line[site.end:]
    return "\n".join(lines)


def object_hashes(build_dir):
    hashes = {}
    for folder, _, files in os.walk(build_dir):
        for name in files:
            if name.endswith((".o", ".obj")):
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    hashes[path] = hashlib.sha1(f.read()).hexdigest()
    return hashes


class Worker:
    def __init__(self, args, index):
        self.args = args
        self.dir = os.path.join(args.work, f"w{index}")

    def prepare(self):
        root = self.args.root
        skip = {".git"} | {name for name in os.listdir(root)
                           if name.startswith("build") and name != self.args.build}

        def ignore(folder, names):
            return [name for name in names if folder == root and name in skip]

        if not os.path.exists(self.dir):
            shutil.copytree(root, self.dir, symlinks=True, ignore=ignore)
        self.build_dir = os.path.join(self.dir, self.args.build)

    def in_namespace(self, command, timeout=None):
        """Runs a shell command at the repository's path, which shows this worker's copy."""
        mounts = [f"mount --bind {shlex.quote(self.dir)} {shlex.quote(self.args.root)}"]
        for folder in self.args.read_only:
            q = shlex.quote(folder)
            mounts.append(f"mount --bind {q} {q} && mount -o remount,bind,ro {q}")
        script = " && ".join(mounts) + f" && cd {shlex.quote(self.args.root)} && {command}"
        # A process namespace of its own too: when its first process (timeout) ends, the system
        # ends every process left in it, so a child a fault leaves behind (one that a fork
        # made, still holding the output pipe) cannot keep the run waiting.
        unshare = ["unshare", "-m", "-p", "-f", "--mount-proc", "--propagation", "private"]
        if os.geteuid() != 0:
            unshare.insert(1, "-r")
        wrapped = ["timeout", "-k", "5", str(timeout or 24 * 3600), "sh", "-c", script]
        env = dict(os.environ, LC_ALL="C.UTF-8", QT_QPA_PLATFORM="offscreen")
        return subprocess.run(unshare + wrapped, capture_output=True, text=True, env=env)

    def build(self, targets):
        return self.in_namespace(f"ninja -C {shlex.quote(self.args.build)} -j 1 "
                                 + " ".join(shlex.quote(t) for t in targets))

    def test(self, command, timeout):
        return self.in_namespace(command, timeout)

    def run(self, site, row):
        path = os.path.join(self.dir, site.path)
        original = open(path, encoding="utf-8").read()
        started = time.time()
        try:
            result = self.build(row.targets)
            if result.returncode != 0:
                raise RuntimeError("the tree does not build without the fault: "
                                   + result.stdout[-2000:])
            before = object_hashes(self.build_dir)
            with open(path, "w", encoding="utf-8") as f:
                f.write(apply(original, site))
            result = self.build(row.targets)
            if result.returncode != 0:
                return Outcome(site, "build-fails", time.time() - started)
            after = object_hashes(self.build_dir)
            if all(after.get(p) == h for p, h in before.items()):
                return Outcome(site, "no-code-change", time.time() - started)
            first = self.test(row.command, self.args.timeout)
            if first.returncode == 0:
                return Outcome(site, "survived", time.time() - started)
            # A failure counts only if it repeats. It is tried again beside the other workers
            # (alone, every caught fault would stop them all), and one that ran out of time with
            # twice the time, so that a busy machine does not make it.
            timed_out = first.returncode in (124, 137)
            again = self.test(row.command, self.args.timeout * (2 if timed_out else 1))
            if again.returncode == 0:
                return Outcome(site, "survived", time.time() - started,
                               "failed once, passed again")
            how = "time limit" if again.returncode in (124, 137) else f"exit {again.returncode}"
            return Outcome(site, "caught", time.time() - started, how)
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-n", type=int, default=200, help="how many faults")
    parser.add_argument("--seed", type=int, required=True)
    parser.add_argument("-j", type=int, default=2, help="workers, one core each")
    parser.add_argument("--build", default="build", help="the built folder, in the repository")
    parser.add_argument("--map", default=None, help="which tests run for which files")
    parser.add_argument("--timeout", type=int, default=300, help="seconds for one test run")
    parser.add_argument("--work", default=None, help="where the workers' copies go")
    parser.add_argument("--read-only", action="append", default=None,
                        help="a folder no test may write (repeatable)")
    parser.add_argument("--files", action="append", default=None,
                        help="plant only in files matching this pattern (say 'src/platform/win32/*'); "
                             "repeatable")
    parser.add_argument("--list", action="store_true", help="only list the chosen faults")
    parser.add_argument("--resume", default=None,
                        help="the output of an earlier run with the same seed and sources: its "
                             "verdicts are taken as they stand and only the other faults run")
    args = parser.parse_args()
    args.root = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
    args.map = args.map or os.path.join(args.root, "scripts", "fault-tests-linux.txt")
    args.work = args.work or os.path.join(tempfile.gettempdir(), f"corvalen-faults-{args.seed}-{os.path.basename(args.build)}")
    if args.read_only is None:
        args.read_only = [os.path.realpath(os.path.join(args.root, "..", name))
                          for name in ("shared", "main")]
    # The repository itself is the workers' copy inside their namespace, so it stays writable.
    args.read_only = [folder for folder in args.read_only
                      if os.path.isdir(folder) and os.path.realpath(folder) != args.root]

    rows = read_map(args.map, args.build)
    compiled = built_sources(args.root, args.build)
    files = {}
    for path in sorted(compiled):
        for row in rows:
            if args.files and not any(fnmatch.fnmatch(path, f) for f in args.files):
                break
            if fnmatch.fnmatch(path, row.pattern):
                if row.targets != ["-"]:
                    files[path] = row
                break
    sites = [site for path in files for site in sites_in(args.root, path)]
    chosen = random.Random(args.seed).sample(sites, min(args.n, len(sites)))
    print(f"{len(files)} files, {len(sites)} places; {len(chosen)} faults, seed {args.seed}",
          flush=True)
    if args.list:
        for site in chosen:
            print(f"{site.path}:{site.line + 1}: {site.what}")
        return

    os.makedirs(args.work, exist_ok=True)
    workers = [Worker(args, i) for i in range(args.j)]
    for worker in workers:
        worker.prepare()
    outcomes = [None] * len(chosen)
    earlier = {}
    if args.resume:
        pattern = re.compile(r"^\[\d+/\d+\] (\S+):(\d+) (.+?): "
                             r"(caught|survived|no-code-change|build-fails|error) ?(.*?) \((\d+) s\)$")
        for text in open(args.resume, encoding="utf-8"):
            match = pattern.match(text.rstrip("\n"))
            if match:
                path, line, what, verdict, detail, seconds = match.groups()
                earlier.setdefault((path, int(line), what), []).append(
                    (verdict, detail.strip(), float(seconds)))
    queue = []
    for index, site in enumerate(chosen):
        kept = earlier.get((site.path, site.line + 1, site.what))
        if kept:
            verdict, detail, seconds = kept.pop(0)
            outcomes[index] = Outcome(site, verdict, seconds, detail)
            print(f"[{sum(o is not None for o in outcomes)}/{len(chosen)}] {site.path}:{site.line + 1} "
                  f"{site.what}: {verdict} {detail} ({seconds:.0f} s)", flush=True)
        else:
            queue.append((index, site))
    guard = threading.Lock()

    def work(worker):
        while True:
            with guard:
                if not queue:
                    return
                index, site = queue.pop(0)
            try:
                outcome = worker.run(site, files[site.path])
            except Exception as error:  # one fault's trouble must not end the whole run
                outcome = Outcome(site, "error", 0.0, str(error)[-300:])
            outcomes[index] = outcome
            with guard:
                done = sum(o is not None for o in outcomes)
                print(f"[{done}/{len(chosen)}] {site.path}:{site.line + 1} {site.what}: "
                      f"{outcome.verdict} {outcome.detail} ({outcome.seconds:.0f} s)", flush=True)

    threads = [threading.Thread(target=work, args=(w,)) for w in workers]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()

    count = {verdict: sum(o.verdict == verdict for o in outcomes)
             for verdict in ("caught", "survived", "no-code-change", "build-fails", "error")}
    changing = count["caught"] + count["survived"]
    print(f"\nseed {args.seed}: planted {len(chosen)}; the build fails {count['build-fails']}; "
          f"no change in the built code {count['no-code-change']}; "
          f"caught {count['caught']} of {changing}"
          + (f" ({100 * count['caught'] / changing:.1f} %)" if changing else "")
          + f"; survived {count['survived']}; could not be tried {count['error']}")
    survivors = [o for o in outcomes if o.verdict == "survived"]
    if survivors:
        print("survivors:")
    for outcome in survivors:
        site = outcome.site
        lines = open(os.path.join(args.root, site.path), encoding="utf-8").read().split("\n")
        line = lines[site.line] if site.line < len(lines) else ""
        print(f"  {site.path}:{site.line + 1}: {site.what} {outcome.detail}\n"
              f"      - {line.strip()}\n      + {apply(line, Site(site.path, 0, site.start, site.end, site.replacement, site.what)).strip()}")


if __name__ == "__main__":
    main()
