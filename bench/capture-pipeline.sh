#!/usr/bin/env bash
# Usage: bench/capture-pipeline.sh [BUILD_DIR]
# Runs the frame pipeline benchmark and the same pipeline in Pillow in one go, and prints both and
# the ratio (goal: ours at most 0.7 × Pillow's time). The monitor capture runs on a private Xvfb
# screen of 1920 × 1080 when no display is set. BUILD_DIR defaults to build/bench, configured with
# -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=ON.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
bin=$build/bench/capture_pipeline
if [[ ! -x $bin ]]; then
  # GCC 12 at -O3 warns falsely about overlapping copies inside <string> (-Wrestrict).
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Wno-error=restrict \
    -DOSTREL_BENCH=ON -DOSTREL_TESTS=OFF -DOSTREL_WEB=OFF >/dev/null
  cmake --build "$build" --target capture_pipeline >/dev/null
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Debian's Pillow, not whatever python3 comes first on PATH.
python=/usr/bin/python3

# Three rounds, ours and Pillow's in turn, so both see the same machine; the best of each counts.
for round in 1 2 3; do
  "$bin" --benchmark_filter='BM_FramePipeline' --benchmark_format=json >"$tmp/ours-$round.json"
  "$python" bench/capture_pipeline_pillow.py 1 >"$tmp/pillow-$round.jsonl"
done

if [[ -n ${DISPLAY:-} ]]; then
  "$bin" --benchmark_filter='BM_CaptureMonitor' --benchmark_format=json >"$tmp/capture.json"
else
  scripts/with-test-env "$bin" --benchmark_filter='BM_CaptureMonitor' --benchmark_format=json >"$tmp/capture.json" 2>/dev/null
fi

"$python" - "$tmp" <<'PY'
import json, sys, pathlib
tmp = pathlib.Path(sys.argv[1])
ours, pillow = {}, {}
for path in sorted(tmp.glob("ours-*.json")):
    for b in json.loads(path.read_text())["benchmarks"]:
        size = b["run_name"].split("/", 1)[1].replace("/", "x")
        best = ours.get(size)
        if best is None or b["real_time"] < best[0]:
            ours[size] = (b["real_time"], b.get("jpeg_bytes", 0), b.get("rss_growth_kib", 0))
for path in sorted(tmp.glob("pillow-*.jsonl")):
    for line in path.read_text().splitlines():
        p = json.loads(line)
        if p["size"] not in pillow or p["ms"] < pillow[p["size"]]["ms"]:
            pillow[p["size"]] = p
print(f"{'frame':>10} {'ours ms':>9} {'Pillow ms':>10} {'ratio':>6} {'ours bytes':>11} {'Pillow bytes':>13} {'RSS growth KiB':>15}")
for size, p in pillow.items():
    o = ours[size]
    print(f"{size:>10} {o[0]:>9.2f} {p['ms']:>10.2f} {o[0] / p['ms']:>6.2f} {int(o[1]):>11} {p['jpeg_bytes']:>13} {int(o[2]):>15}")
for b in json.loads((tmp / "capture.json").read_text())["benchmarks"]:
    if "error_occurred" in b:
        print(f"monitor capture: skipped ({b.get('error_message')})")
    else:
        print(f"monitor capture {b.get('label', '')}: {b['real_time']:.2f} ms per frame")
PY
