#!/usr/bin/env bash
# Renders the default rack and every factory program (and optionally Random patches) with two
# builds of the render tool and compares the WAV files sample by sample: identical, or the
# largest difference in dB below full scale (1.0). For checking that a speed change leaves the
# audio as it was. Usage:
#   scripts/compare-renders.sh BEFORE_RENDER_TOOL AFTER_RENDER_TOOL [OUT_DIR] [RANDOM_SEEDS]
# Exits 1 when any render differs by more than -100 dB.
set -euo pipefail

before=$1
after=$2
out=${3:-$(mktemp -d)}
seeds=${4:-0}
mkdir -p "$out/before" "$out/after"

cases=(default)
for p in $(seq 0 143); do cases+=("program $p"); done
for s in $(seq 1 "$seeds"); do [[ $seeds -gt 0 ]] && cases+=("random $s"); done

render() {
    local tool=$1 dir=$2 kind=$3 n=${4:-}
    local name="${kind}${n:+-$n}"
    local args=()
    [[ $kind == program ]] && args=(--program "$n")
    [[ $kind == random ]] && args=(--random "$n")
    HOME=$out/home "$tool" "${args[@]}" --seconds 4 --out "$dir/$name.wav" >/dev/null 2>&1
    echo "$name"
}

mkdir -p "$out/home"
names=()
for c in "${cases[@]}"; do
    names+=("$(render "$before" "$out/before" $c)")
    render "$after" "$out/after" $c >/dev/null
done

python3 - "$out" "${names[@]}" <<'PY'
import math, sys, wave
out, names = sys.argv[1], sys.argv[2:]

def samples(path):
    with wave.open(path, "rb") as w:
        width, data = w.getsampwidth(), w.readframes(w.getnframes())
    scale = float(1 << (8 * width - 1))
    return [int.from_bytes(data[i:i + width], "little", signed=True) / scale for i in range(0, len(data), width)]

worst, failed, identical = -math.inf, [], 0
for name in names:
    a, b = f"{out}/before/{name}.wav", f"{out}/after/{name}.wav"
    if open(a, "rb").read() == open(b, "rb").read():
        identical += 1
        continue
    x, y = samples(a), samples(b)
    if len(x) != len(y):
        print(f"{name}: lengths differ"); failed.append(name); continue
    diff = max(abs(p - q) for p, q in zip(x, y))
    peak = max(max(abs(p) for p in x), 1e-30)
    db = 20 * math.log10(diff) if diff > 0 else -math.inf
    worst = max(worst, db)
    print(f"{name}: largest difference {db:.1f} dBFS (render peak {20 * math.log10(peak):.1f} dBFS)")
    if db > -100:
        failed.append(name)

print(f"{len(names)} renders: {identical} identical, {len(names) - identical} differ, worst {worst:.1f} dBFS")
if failed:
    print("over -100 dB:", " ".join(failed))
sys.exit(1 if failed else 0)
PY
