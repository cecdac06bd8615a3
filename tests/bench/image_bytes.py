#!/usr/bin/python3
"""image_bytes: the size of the driver image with everything it embeds."""

from pathlib import Path

LIMIT = 1572864
IMAGE = Path(__file__).resolve().parents[2] / "build" / "firmware" / "QuorSetup.efi"

print(f"image_bytes {IMAGE.stat().st_size} {LIMIT}")
