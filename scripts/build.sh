#!/usr/bin/env bash
# Configures and builds everything (plug-in, Standalone, render tool, tests, benchmarks) into
# build/, in Release with Ninja and ccache. JUCE is compiled once and shared by every target.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}

# juce_core embeds __DATE__/__TIME__; without this ccache would always miss it.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-time_macros}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
ccache --max-size=5G >/dev/null 2>&1 || true

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" -j "$jobs" "$@"
