#!/usr/bin/env bash
# The render tool's WAV on a disk that fills up. A lowered file-size limit cuts writes short as a
# full disk does; with its signal ignored it is a full disk exactly (the write returns short or
# fails), and with its signal left alone it is what "ulimit -f" gives a user. Either way the tool
# must fail with a message, leave the WAV already at the path as it was, and leave nothing beside
# it; with room again the same render replaces the file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ToolTestSupport.sh"

args=(--seconds 1 --no-phrase)
"$tool" "${args[@]}" --out complete.wav > /dev/null
size=$(stat -c %s complete.wav)
# 1 s of 24-bit stereo at 48 kHz is 288000 bytes of samples after the header.
(( size > 288000 && size < 289000 )) || fail "the complete render is $size bytes"

mkdir dest
"$tool" --seconds 0.25 --no-phrase --out dest/out.wav > /dev/null
cp dest/out.wav old.wav
cmp -s old.wav complete.wav && fail "the old file is the same as the new one"

# The limit is in KiB. Just under the whole size cuts only the tail the stream flushes when the
# file is closed; 64 KiB stops it early, while the samples are still being written.
tail_limit=$(((size - 1) / 1024))
cases=(
    "tail, full disk|ignore|$tail_limit"
    "tail, ulimit -f|default|$tail_limit"
    "early, full disk|ignore|64"
    "early, ulimit -f|default|64"
)

for case in "${cases[@]}"; do
    IFS='|' read -r name signal limit <<< "$case"
    rc=0
    (
        if [ "$signal" = ignore ]; then trap '' XFSZ; fi
        ulimit -f "$limit"
        exec "$tool" "${args[@]}" --out dest/out.wav
    ) > out.txt 2> err.txt || rc=$?

    [ "$rc" -ne 0 ] || fail "$name: the tool reported success ($(tail -1 out.txt))"
    [ "$rc" -lt 128 ] || fail "$name: the tool was ended by a signal (status $rc)"
    grep -q "^vantorix-render: cannot write $PWD/dest/out.wav: .*disk" err.txt \
        || fail "$name: no clear message, got: $(cat err.txt)"
    grep -q '^wrote ' out.txt && fail "$name: the tool claims to have written the file"
    cmp -s dest/out.wav old.wav || fail "$name: the old file was changed"
    [ "$(ls -A dest)" = out.wav ] || fail "$name: left beside it: $(ls -A dest | tr '\n' ' ')"
done

"$tool" "${args[@]}" --out dest/out.wav > out.txt || fail "the render failed with room on the disk"
cmp -s dest/out.wav complete.wav || fail "the render with room on the disk differs from the complete one"
[ "$(ls -A dest)" = out.wav ] || fail "left beside the new file: $(ls -A dest | tr '\n' ' ')"

echo "render tool full-disk checks passed"
