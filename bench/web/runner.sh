#!/usr/bin/env bash
# The browser build's headless runner under Node against the native headless binary, on one
# long script: the tour, then EVENTS touch events on the chart (drags over the spine and taps
# on the vertebrae, 16 ms apart, a dump every 5000 events). Each runner plays it RUNS times,
# alternately; prints the median wall time of each, their spread, and native/wasm as speed.
# Start-up (the process, the module, the tour to the chart and one dump) is timed alone too,
# to show its share of the run.
#
#   bench/web/runner.sh [NATIVE_BUILD] [WEB_RUNNER_JS]     (EVENTS=100000 RUNS=5 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
native="${1:-$root/build}/vertaline"
runner="${2:-$root/build-web/wasm/vertaline-node.js}"
events="${EVENTS:-100000}"
runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$events" >"$work/script.txt" <<'PY'
import sys
events = int(sys.argv[1])
print("wait 3500")
for _ in range(8):
    print("tap 240 160\nwait 300")
n = 0
while n < events:
    # A drag down the spine and back, then a tap on a vertebra.
    x = 410
    print(f"down {x} 60")
    for y in range(64, 300, 8):
        print(f"move {x} {y}\nwait 16")
    print(f"up {x} 300\nwait 16")
    print("tap 412 90\nwait 16")
    n += 2 + len(range(64, 300, 8)) + 2
    if n % 5000 < 33:
        print("dump")
print("dump")
PY

# The start-up alone: the script's tour and one dump.
head -n 17 "$work/script.txt" >"$work/start.txt"
echo dump >>"$work/start.txt"

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N); echo "$e - $s" | bc; }
native_times=(); wasm_times=(); native_start=(); wasm_start=()
for i in $(seq "$runs"); do
    d="$work/n$i"; mkdir -p "$d"
    native_times+=("$(seconds "$native" --headless --screen 844x390 --documents "$d" --script "$work/script.txt")")
    d="$work/w$i"; mkdir -p "$d"
    wasm_times+=("$(seconds node --no-experimental-fetch "$runner" --headless --screen 844x390 --documents "$d" --script "$work/script.txt")")
    d="$work/ns$i"; mkdir -p "$d"
    native_start+=("$(seconds "$native" --headless --screen 844x390 --documents "$d" --script "$work/start.txt")")
    d="$work/ws$i"; mkdir -p "$d"
    wasm_start+=("$(seconds node --no-experimental-fetch "$runner" --headless --screen 844x390 --documents "$d" --script "$work/start.txt")")
done
python3 - "${native_times[*]}" "${wasm_times[*]}" "$events" "${native_start[*]}" "${wasm_start[*]}" <<'PY'
import statistics, sys
n = sorted(map(float, sys.argv[1].split())); w = sorted(map(float, sys.argv[2].split()))
ns = sorted(map(float, sys.argv[4].split())); ws = sorted(map(float, sys.argv[5].split()))
mn, mw = statistics.median(n), statistics.median(w)
msn, msw = statistics.median(ns), statistics.median(ws)
print(f"headless script of {sys.argv[3]} events at 844x390, {len(n)} runs each")
print(f"  native      median {mn:.3f} s  (range {n[0]:.3f} .. {n[-1]:.3f})")
print(f"  wasm (node) median {mw:.3f} s  (range {w[0]:.3f} .. {w[-1]:.3f})")
print(f"  wasm speed  {mn / mw:.2f}x native (goal >= 0.5x)")
print(f"  start-up alone: native {msn:.3f} s ({100 * msn / mn:.0f} % of its run), "
      f"wasm {msw:.3f} s ({100 * msw / mw:.0f} % of its run)")
PY
