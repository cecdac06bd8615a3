#!/usr/bin/python3
"""Runs the project's checks: lint, unit, system and fuzz, or the ones named. ./test calls it once the packages
are installed. Each stage builds what it needs; a failing stage does not stop the next. The last line counts the
checks of every stage run: "N passed, N failed"."""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
BUILD = ROOT / "build"
JOBS = 4
PYTHON = "/usr/bin/python3"
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")


@dataclass
class Counts:
    passed: int = 0
    failed: int = 0
    skipped: int = 0

    def __iadd__(self, other):
        self.passed += other.passed
        self.failed += other.failed
        self.skipped += other.skipped
        return self


def say(text):
    print(f"== {text}", flush=True)


def run(command, **options):
    print("$ " + " ".join(str(part) for part in command), flush=True)
    return subprocess.run([str(part) for part in command], cwd=options.pop("cwd", ROOT), **options).returncode


def build(preset):
    """Configures the preset's build, so that a changed preset takes effect, and brings it up to date; False when
    either fails."""
    configured = subprocess.run(["cmake", "--preset", preset], cwd=ROOT, capture_output=True, text=True)
    if configured.returncode != 0:
        print(configured.stdout + configured.stderr, flush=True)
        return False
    return run(["cmake", "--build", "--preset", preset]) == 0


def junit_counts(path):
    counts = Counts()
    if not path.exists():
        return counts
    root = ElementTree.parse(path).getroot()
    suites = [root] if root.tag == "testsuite" else root.iter("testsuite")
    for suite in suites:
        tests = int(suite.get("tests", 0))
        failed = int(suite.get("failures", 0)) + int(suite.get("errors", 0))
        skipped = int(suite.get("skipped", 0)) + int(suite.get("disabled", 0))
        counts.passed += max(tests - failed - skipped, 0)
        counts.failed += failed
        counts.skipped += skipped
    return counts


def pytest(paths, report, extra=()):
    """Runs pytest over PATHS; a run that collects nothing counts as nothing."""
    report.parent.mkdir(parents=True, exist_ok=True)
    report.unlink(missing_ok=True)
    code = run([PYTHON, "-m", "pytest", "-p", "no:cacheprovider", "-q", f"--junitxml={report}", *extra, *paths])
    counts = junit_counts(report)
    if code not in (0, 5) and counts.failed == 0:
        counts.failed = 1  # pytest itself failed (a collection error, say)
    return counts


def sources():
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                            capture_output=True, text=True, check=True).stdout.splitlines()
    return [name for name in listed
            if name.endswith(SOURCE_SUFFIXES) and not name.startswith("third_party/") and (ROOT / name).is_file()]


def changed_sources():
    """Sources changed against main, or None when there is nothing to compare with (main itself, CI)."""
    if os.environ.get("CI"):
        return None
    head = subprocess.run(["git", "rev-parse", "HEAD"], cwd=ROOT, capture_output=True, text=True).stdout.strip()
    base = subprocess.run(["git", "merge-base", "HEAD", "main"], cwd=ROOT, capture_output=True, text=True)
    if base.returncode != 0 or base.stdout.strip() == head:
        return None
    names = subprocess.run(["git", "diff", "--name-only", "--diff-filter=d", base.stdout.strip()], cwd=ROOT,
                           capture_output=True, text=True).stdout.splitlines()
    untracked = subprocess.run(["git", "ls-files", "--others", "--exclude-standard"], cwd=ROOT,
                               capture_output=True, text=True).stdout.splitlines()
    return set(names + untracked)


def lint(args):
    counts = Counts()
    files = sources()

    say(f"clang-format on {len(files)} files")
    unformatted = []
    for start in range(0, len(files), 200):
        chunk = files[start:start + 200]
        result = subprocess.run(["clang-format-19", "--dry-run", "--Werror", *chunk], cwd=ROOT,
                                capture_output=True, text=True)
        unformatted += sorted({line.split(":", 1)[0] for line in result.stderr.splitlines()
                               if ": error: code should be clang-formatted" in line})
    for name in unformatted:
        print(f"not formatted: {name}")
    if unformatted:
        print("fix with: clang-format-19 -i " + " ".join(unformatted))
    counts.failed += len(unformatted)
    counts.passed += len(files) - len(unformatted)

    say("include direction")
    if run([PYTHON, "tools/check_layers.py"]) == 0:
        counts.passed += 1
    else:
        counts.failed += 1

    say("clang-tidy")
    if not build("native"):
        counts.failed += 1
        return counts
    changed = None if args.all else changed_sources()
    units = [name for name in files if name.endswith((".c", ".cc", ".cpp"))]
    if changed is not None:
        units = [name for name in units if name in changed]
    database = BUILD / "native" / "compile_commands.json"
    known = database.read_text() if database.exists() else ""
    units = [name for name in units if str(ROOT / name) in known]
    print(f"{len(units)} files", flush=True)

    def tidy(name):
        return name, subprocess.run(["clang-tidy-19", "--quiet", "-p", str(BUILD / "native"), name], cwd=ROOT,
                                    capture_output=True, text=True)

    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        for name, result in pool.map(tidy, units):
            if result.returncode == 0:
                counts.passed += 1
            else:
                counts.failed += 1
                print(f"clang-tidy: {name}\n{result.stdout}{result.stderr}", flush=True)
    return counts


def unit(args):
    counts = Counts()
    say("native build")
    if not build("native"):
        return Counts(failed=1)
    say("ctest")
    report = BUILD / "native" / "ctest.xml"
    report.unlink(missing_ok=True)
    code = run(["ctest", "--test-dir", BUILD / "native", "--label-exclude", "fuzz", "-j", JOBS,
                "--output-on-failure", "--output-junit", report])
    ctest = junit_counts(report)
    if code != 0 and ctest.failed == 0:
        ctest.failed = 1
    counts += ctest
    say("tool tests")
    counts += pytest(["tools"], BUILD / "native" / "pytest-tools.xml")
    return counts


def system(args):
    say("firmware build")
    if not build("efi"):
        return Counts(failed=1)
    say("system tests")
    workers = max(1, min(JOBS, (os.cpu_count() or 2) // 2))
    return pytest(["tests/system"], BUILD / "system.xml", ["-n", str(workers)])


def fuzz(args):
    say("fuzz build")
    if not build("fuzz"):
        return Counts(failed=1)
    manifest = BUILD / "fuzz" / "fuzz_targets.txt"
    targets = []
    for line in manifest.read_text().splitlines() if manifest.exists() else []:
        fields = line.split("\t")
        if len(fields) >= 2 and fields[0]:
            targets.append((fields[0], fields[1], fields[2] if len(fields) > 2 else ""))
    seconds = int(os.environ.get("QUOR_FUZZ_SECONDS", "20"))
    say(f"{len(targets)} fuzz targets, {seconds} s each")
    logs = BUILD / "fuzz" / "logs"
    logs.mkdir(parents=True, exist_ok=True)

    def one(target):
        name, program, seeds = target
        corpus = BUILD / "fuzz" / "corpus" / name  # new inputs stay in the build tree
        artifacts = BUILD / "fuzz" / "artifacts"
        corpus.mkdir(parents=True, exist_ok=True)
        artifacts.mkdir(parents=True, exist_ok=True)
        command = [program, f"-max_total_time={seconds}", "-timeout=10", "-rss_limit_mb=2048",
                   f"-artifact_prefix={artifacts}/{name}-", "-print_final_stats=1", str(corpus)]
        if seeds and Path(seeds).is_dir():
            command.append(seeds)
        log = logs / f"{name}.log"
        with open(log, "w") as output:
            code = subprocess.run(command, cwd=BUILD / "fuzz", stdout=output, stderr=subprocess.STDOUT,
                                  timeout=seconds + 300).returncode
        return name, code, log

    counts = Counts()
    with concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        for name, code, log in pool.map(one, targets):
            if code == 0:
                counts.passed += 1
                print(f"fuzz {name}: passed", flush=True)
            else:
                counts.failed += 1
                tail = log.read_text(errors="replace").splitlines()[-40:]
                print(f"fuzz {name}: FAILED (exit {code}), {log}\n" + "\n".join(tail), flush=True)
    return counts


STAGES = {"lint": lint, "unit": unit, "system": system, "fuzz": fuzz}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("stages", nargs="*", choices=[*STAGES, []], metavar="STAGE",
                        help="lint, unit, system or fuzz (default: all)")
    parser.add_argument("--all", action="store_true", help="clang-tidy on every source, not just the changed ones")
    args = parser.parse_args()
    chosen = args.stages or list(STAGES)
    total = Counts()
    results = []
    for name in chosen:
        counts = STAGES[name](args)
        results.append((name, counts))
        total += counts
    print()
    for name, counts in results:
        print(f"{name}: {counts.passed} passed, {counts.failed} failed, {counts.skipped} skipped")
    print(f"{total.passed} passed, {total.failed} failed")
    return 1 if total.failed else 0


if __name__ == "__main__":
    sys.exit(main())
