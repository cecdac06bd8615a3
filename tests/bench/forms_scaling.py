#!/usr/bin/python3
"""forms_scaling: rebuilding the form tables, loading defaults and evaluating every condition for 10,000 questions,
divided by the same for 1,000 (see tests/bench/forms_scaling_bench.cpp)."""

import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "forms_scaling_bench"], cwd=ROOT, check=True,
               stdout=subprocess.DEVNULL)
result = subprocess.run([str(ROOT / "build" / "bench" / "tests" / "bench" / "forms_scaling_bench")],
                        capture_output=True, text=True, check=True)
sys.stdout.write(result.stdout)
