#!/usr/bin/env bash
# Builds and runs every benchmark in bench/ and prints one table: the case, microseconds per
# block (or per call) and how many times faster than real time it runs, for cases that time
# 512-sample blocks at 48 kHz. Arguments go to every benchmark program (for example
# --benchmark_filter=Paradox or --benchmark_repetitions=5); --quick times each case for about
# 0.05 s instead of 0.5 s, for a rough table in a few minutes. Run it on a quiet machine.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}

args=()
for arg in "$@"; do
    if [[ $arg == --quick ]]; then
        args+=(--benchmark_min_time=0.05)
    else
        args+=("$arg")
    fi
done

targets=()
for source in bench/*.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("bench_${name,,}")
done

bash scripts/build.sh --target "${targets[@]}" >/dev/null

printf '%-52s %14s %14s  %s\n' "module / case" "us per block" "x real time" "other"
for target in "${targets[@]}"; do
    "$build_dir/bench/$target" --benchmark_color=false ${args[@]+"${args[@]}"} 2>/dev/null |
        awk -v program="$target" '
            # Cases that time one 512-sample block at 48 kHz; the others (state, library lists,
            # building a processor, memory) time something else and get no real-time figure.
            function isBlock (name) { return program ~ /module|oscillatorgroup|programs|processor|graph|vst3host/ && name !~ /Construct|MemoryAfter/ }
            # A case that could not run (say, the plug-in bundle is missing) says why.
            /^BM_/ && /ERROR OCCURRED/ {
                name = $1; sub (/^BM_/, "", name); why = $0; sub (/.*ERROR OCCURRED: */, "", why)
                printf "%-52s %14s %14s  skipped: %s\n", name, "-", "-", why
                next
            }
            /^BM_|^[A-Za-z]+Block/ && NF >= 4 {
                name = $1; time = $2; unit = $3
                us = unit == "ns" ? time / 1000 : unit == "ms" ? time * 1000 : unit == "s" ? time * 1e6 : time
                times = "-"; other = ""
                for (i = 7; i <= NF; ++i) {
                    split ($i, kv, "=")
                    # Counters print with k and M suffixes.
                    if (kv[1] == "realtime_x") times = sprintf ("%.0f", kv[2] * (kv[2] ~ /k$/ ? 1000 : kv[2] ~ /M$/ ? 1e6 : 1))
                    else other = other " " $i
                }
                if (times == "-" && isBlock(name) && us > 0) times = sprintf ("%.0f", 512 / 48000 * 1e6 / us)
                sub (/^BM_/, "", name)
                printf "%-52s %14.1f %14s %s\n", name, us, times, other
            }'
done
