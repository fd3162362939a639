#!/usr/bin/env bash
# The render tool's --ai-reply with --save: the file written is the candidate that is rendered
# (the reply's name, knob and theme), not the patch from before the reply was applied.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ToolTestSupport.sh"

cat > reply.txt <<'REPLY'
{"name":"Copper Tide","summary":"Louder.","basePreset":-1,"caseSize":0,"modules":[],"parameters":[["out.master",4.5]],"removeCables":[],"addCables":[],"theme":3,"cableTheme":-1,"midiRequired":false}
REPLY

"$tool" --seconds 0.25 --no-phrase --out base.wav --save base.xml > base.txt
"$tool" --seconds 0.25 --no-phrase --out edit.wav --save edit.xml --ai-reply reply.txt > edit.txt

grep -q 'AI reply "Copper Tide" applied as an edit' edit.txt || fail "the reply was not applied: $(cat edit.txt)"

attr() { grep -o " $1=\"[^\"]*\"" "$2" | head -1; }
[ "$(attr patchName edit.xml)" = ' patchName="Copper Tide"' ] || fail "saved patchName is$(attr patchName edit.xml)"
[ "$(attr theme edit.xml)" = ' theme="3"' ] || fail "saved theme is$(attr theme edit.xml)"
[ "$(attr theme base.xml)" != ' theme="3"' ] || fail "the default patch already has theme 3"

master() { grep -o '<PARAM id="out.master" value="[^"]*"' "$1"; }
[ "$(master edit.xml)" = '<PARAM id="out.master" value="4.5"' ] || fail "saved master is $(master edit.xml)"
[ "$(master base.xml)" != "$(master edit.xml)" ] || fail "the default patch already has master 4.5"

# The saved candidate loads back and saves unchanged: it is the patch that was rendered.
"$tool" --seconds 0.25 --no-phrase --patch edit.xml --out again.wav --save again.xml > again.txt
cmp -s edit.xml again.xml || fail "the saved candidate does not load back as itself"
cmp -s edit.wav again.wav || fail "the saved candidate does not render as the candidate did"

echo "render tool ai-reply save checks passed"
