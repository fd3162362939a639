#!/usr/bin/env bash
# Repeats the hosted restore checks (the built plug-in in JUCE's VST3 host: a host thread sets
# every parameter, the host restores a saved state, and host and plug-in must both hold it) many
# times on two cores, one of them kept busy by a loop, so the plug-in's message thread and the
# host's meet in every order. Too slow for the suite; run it after changing how restores reach
# the host. Usage: bash scripts/stress-restore.sh [REPEATS, default 300] [CORES, default 0,1]
set -euo pipefail
cd "$(dirname "$0")/.."

repeats=${1:-300}
cores=${2:-0,1}
busy_core=${cores%%,*}

bash scripts/build.sh --target tulvex_gui_tests Vantorix_VST3 >/dev/null

taskset -c "$busy_core" sh -c 'while :; do :; done' &
busy=$!
trap 'kill $busy 2>/dev/null || true' EXIT

cd "${BUILD_DIR:-build}/tests"
taskset -c "$cores" ./tulvex_gui_tests --gtest_filter='HostParameterValues.Restore*' --gtest_repeat="$repeats" \
    --gtest_brief=1 2>&1 | tee stress-restore.log | grep -E '^\[  FAILED|Failure|differ|no longer' || true
# A failed run is listed once with its time, and again without it in that run's summary.
failed=$(grep -cE '^\[  FAILED  \] HostParameterValues.* \([0-9]+ ms\)' stress-restore.log || true)
echo "stress-restore: $((repeats - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
