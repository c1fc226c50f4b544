#!/usr/bin/python3
"""The frame pipeline with Pillow, for comparison with bench/capture_pipeline: BGRX to RGB, a
triangle (BILINEAR, reducing) resize to 1280 on the longer side, JPEG at quality 70 (then 60, 50
while over 262,144 bytes). Prints one JSON line per frame size: {"size", "ms", "jpeg_bytes"}."""
import io
import json
import sys
import time

from PIL import Image

LIMIT = 262_144
LONGEST = 1280


def synthetic_bgrx(w, h):
    # The same bytes as synthetic_bgrx() in capture_pipeline.cpp.
    out = bytearray(w * h * 4)
    i = 0
    for y in range(h):
        g_row = (y * 255) // h
        for x in range(w):
            block = ((x // 64) + (y // 48)) % 5 == 0
            out[i] = 240 if block else (x * 255) // w
            out[i + 1] = 240 if block else g_row
            out[i + 2] = 32 if block else ((x + y) * 3) & 0xFF
            out[i + 3] = 255
            i += 4
    return bytes(out)


def scaled_size(w, h):
    longer = max(w, h)
    if longer <= LONGEST:
        return w, h
    scale = LONGEST / longer
    return max(1, int(w * scale + 0.5)), max(1, int(h * scale + 0.5))


def pipeline(frame, w, h):
    image = Image.frombuffer("RGB", (w, h), frame, "raw", "BGRX", 0, 1)
    image = image.resize(scaled_size(w, h), Image.BILINEAR)
    for quality in (70, 60, 50):
        buffer = io.BytesIO()
        image.save(buffer, "JPEG", quality=quality)
        if buffer.tell() <= LIMIT:
            break
    return buffer.tell()


def main():
    seconds = float(sys.argv[1]) if len(sys.argv) > 1 else 2.0
    for w, h in ((1920, 1080), (2560, 1440)):
        frame = synthetic_bgrx(w, h)
        pipeline(frame, w, h)  # warm-up
        runs = 0
        start = time.perf_counter()
        while time.perf_counter() - start < seconds:
            size = pipeline(frame, w, h)
            runs += 1
        ms = (time.perf_counter() - start) * 1000 / runs
        print(json.dumps({"size": f"{w}x{h}", "ms": round(ms, 3), "jpeg_bytes": size, "runs": runs}))


if __name__ == "__main__":
    main()
