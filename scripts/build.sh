#!/usr/bin/env bash
# Configures and builds into build/, in Release with Ninja and ccache. JUCE is compiled once and
# shared by every target. With no arguments it builds everything (plug-in, Standalone, tools,
# tests and the benchmarks); arguments go to `cmake --build` (for example --target all, which is
# everything but the benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
ccache --max-size=5G >/dev/null 2>&1 || true

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
if [ $# -eq 0 ]; then
    set -- --target all benchmarks
fi
cmake --build "$build_dir" -j "$jobs" "$@"
