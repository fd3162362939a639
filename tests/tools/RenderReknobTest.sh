#!/usr/bin/env bash
# The render tool's --reknob end to end: a reknobbed patch keeps the rack, cables, name and
# every level knob of the patch it came from, turns other knobs, names itself "reknobbed", and
# the same seeds give the same file. A seed that is no whole number is refused.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ToolTestSupport.sh"

render() { "$tool" --seconds 0.25 --no-phrase --out "$1.wav" --save "$1.xml" "${@:2}" > "$1.txt"; }
render base --random 7
render knobs --random 7 --reknob 11
render again --random 7 --reknob 11

grep -q '^reknob 11: ' knobs.txt || fail "no reknob line in the tool's output"
cmp -s knobs.xml again.xml || fail "the same seeds gave different patches"

attr() { grep -o "$1=\"[^\"]*\"" "$2" | head -1; }
[ "$(attr patchIdea knobs.xml)" = 'patchIdea="reknobbed"' ] || fail "patchIdea is $(attr patchIdea knobs.xml)"
[ "$(attr patchName knobs.xml)" = "$(attr patchName base.xml)" ] || fail "the name changed"

rack() { grep -o '<CABINET [^>]*>' "$1"; grep -o '<CABLE [^>]*>' "$1"; }
[ "$(rack knobs.xml)" = "$(rack base.xml)" ] || fail "the rack or its cables changed"
[ "$(grep -c '<CABLE ' base.xml)" -gt 0 ] || fail "the generated patch has no cables"

params() { grep -o '<PARAM id="[^"]*" value="[^"]*"' "$1"; }
levels() { params "$1" | grep -E 'id="[^"]*(\.level|\.master|\.gain|\.mix|\.lev[^"]*)"'; }
[ "$(levels knobs.xml)" = "$(levels base.xml)" ] || fail "a level knob changed"
[ "$(params knobs.xml)" != "$(params base.xml)" ] || fail "no knob changed"

if "$tool" --reknob 1.5 > bad.txt 2>&1; then fail "a fractional seed was accepted"; fi
grep -q -- '--reknob needs a whole-number seed' bad.txt || fail "no message for a bad seed"

echo "render tool reknob checks passed"
