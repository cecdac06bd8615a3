#!/usr/bin/python3
"""gui_paint: repaint and focus-move costs of a settings page, natively and optimised, in units of one copy of the
screen bitmap (see tests/bench/gui_paint_bench.cpp)."""

import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "gui_paint_bench"], cwd=ROOT, check=True,
               stdout=subprocess.DEVNULL)
result = subprocess.run([str(ROOT / "build" / "bench" / "tests" / "bench" / "gui_paint_bench")], capture_output=True,
                        text=True, check=True)
sys.stdout.write(result.stdout)
