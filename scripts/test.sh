#!/usr/bin/env bash
# Installs what is missing, builds, fuzzes the host state restore for a short while (when
# clang++ is installed), runs the ThreadSanitizer build's tests, the sanitizer build's tests and
# every test through CTest; before the suite it prints how long each step took.
set -euo pipefail
cd "$(dirname "$0")/.."

step_times=()
step_started=$(date +%s)
# Records the time since the previous mark for the step just finished.
end_step() {
    local now
    now=$(date +%s)
    step_times+=("$(printf '%-44s %4d s' "$1" $((now - step_started)))")
    step_started=$now
}
print_step_times() {
    echo "test.sh: time per step"
    printf '  %s\n' ${step_times[@]+"${step_times[@]}"}
}

jobs=${JOBS:-$(nproc)}

bash scripts/setup.sh
end_step "setup"

# The benchmarks are not built here unless BENCH=1; scripts/bench.sh builds and runs them.
targets=(all)
if [ "${BENCH:-0}" != 0 ]; then
    targets+=(benchmarks)
fi
bash scripts/build.sh --target "${targets[@]}"
end_step "main build"

# The fuzz target lives in a build directory of its own (clang, coverage and AddressSanitizer on
# the engine and JUCE); only it and what it links are built. A fixed seed and run count make the
# run the same on every machine (about 30 s); FUZZ_RUNS=0 skips it, FUZZ_SEED picks another seed.
fuzz_runs=${FUZZ_RUNS:-1500}
if command -v clang++ >/dev/null 2>&1 && [ "$fuzz_runs" -gt 0 ]; then
    fuzz_dir=${FUZZ_BUILD_DIR:-build-fuzz}
    CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTULVEX_FUZZ=ON -DTULVEX_BENCH=OFF >/dev/null
    cmake --build "$fuzz_dir" -j "$jobs" --target tulvex_state_fuzz
    end_step "fuzz build"

    # One small but complete state as the seed; the target also wraps every input in a header.
    corpus="$fuzz_dir/state-corpus"
    mkdir -p "$corpus"
    printf '%s' '<PARAMS patchName="seed" preset="3" animOn="0"><PARAM id="osc1.coarse" value="440"/><PARAM id="seqA.play3" value="0"/><CABINET size="12" modules="midi@0,osc1@1,seq@2,loopA@4,out@6"/><CABLES><CABLE sk="midi" sp="0" dk="osc1" dp="0" colourSlot="2"/><CABLE sk="osc1" sp="0" dk="out" dp="0"/></CABLES><LOOPS><LOOP key="loopA" ev="0:1.0000:1,480:0.0000:0,"/></LOOPS></PARAMS>' \
        > "$corpus/seed.xml"
    "$fuzz_dir/tests/tulvex_state_fuzz" -seed="${FUZZ_SEED:-1}" -runs="$fuzz_runs" -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$fuzz_dir/" "$corpus"
    end_step "fuzz run"
fi

# The processor's threads under ThreadSanitizer: the core and JUCE instrumented in a build
# directory of their own, only the tsan target built; TSAN=0 skips it.
if [ "${TSAN:-1}" != 0 ]; then
    tsan_dir=${TSAN_BUILD_DIR:-build-tsan}
    cmake -S . -B "$tsan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTULVEX_TSAN=ON -DTULVEX_BENCH=OFF >/dev/null
    cmake --build "$tsan_dir" -j "$jobs" --target tulvex_processor_tsan
    end_step "ThreadSanitizer build"
    (cd "$tsan_dir" && ctest -L tsan --output-on-failure -j "$jobs" --timeout 900)
    end_step "ThreadSanitizer tests"
fi

# The Atlas engine's tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build
# directory of their own holding only the JUCE-free DSP library and its tests. SANITIZE=0 skips it.
if [ "${SANITIZE:-1}" != 0 ]; then
    sanitize_dir=${SANITIZE_BUILD_DIR:-build-sanitize}
    cmake -S . -B "$sanitize_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTULVEX_DSP_SANITIZE=ON \
        -DTULVEX_BENCH=OFF >/dev/null
    cmake --build "$sanitize_dir" -j "$jobs" --target tulvex_dsp_tests
    end_step "sanitizer build"
    (cd "$sanitize_dir" && ctest -L sanitize --output-on-failure -j "$jobs" --timeout 900)
    end_step "sanitizer tests"
fi

# The times so far are printed before the suite, whose summary (with its own total time) stays
# the last lines of the output.
print_step_times

# The test suite runs last. It runs inside a private session bus with an unlocked keyring, so the
# credential tests reach a real Secret Service; both end with the session. Without those programs
# the tests run as they are (the Secret Service tests then skip, or fail when CI=true).
cd "${BUILD_DIR:-build}"
run_ctest="ctest --output-on-failure -j $jobs --timeout 900"
if command -v dbus-run-session >/dev/null 2>&1 && command -v gnome-keyring-daemon >/dev/null 2>&1; then
    # A keyring folder of its own, so a keyring left by an earlier run (with another password)
    # never turns a store into a password prompt.
    keyring_data=$(mktemp -d)
    trap 'rm -rf "$keyring_data"' EXIT
    XDG_DATA_HOME="$keyring_data" dbus-run-session -- bash -c \
        "echo -n tulvex-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && $run_ctest"
else
    $run_ctest
fi
