#!/usr/bin/env bash
# The render tool's --ai-reply file meets the limits of every file read from outside: a reply over
# 8 MB or not UTF-8 is refused with a message before anything is applied, rendered or saved, and
# the same reply as clean UTF-8 (with or without a byte order mark) is applied.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ToolTestSupport.sh"

reply() { # $1 = the patch name as bytes
    printf '{"name":"%s","summary":"Louder.","basePreset":-1,"caseSize":0,"modules":[],' "$1"
    printf '"parameters":[["out.master",4.5]],"removeCables":[],"addCables":[],"theme":3,'
    printf '"cableTheme":-1,"midiRequired":false}\n'
}

reply 'Copper Tide' > clean.txt
{ printf '\xef\xbb\xbf'; reply 'Copper Tide'; } > marked.txt
reply $'Copper Tid\xe9' > latin1.txt
reply $'Copper Tid\xc3' > cut.txt
{ reply 'Copper Tide'; head -c $((8 * 1024 * 1024)) /dev/zero | tr '\0' ' '; } > large.txt

for name in clean marked; do
    "$tool" --seconds 0.25 --no-phrase --out "$name.wav" --ai-reply "$name.txt" > "$name.out" \
        || fail "$name: the reply was refused"
    grep -q 'AI reply "Copper Tide" applied as an edit' "$name.out" || fail "$name: $(cat "$name.out")"
done

for name in latin1 cut large; do
    rc=0
    "$tool" --seconds 0.25 --no-phrase --out "$name.wav" --save "$name.xml" --ai-reply "$name.txt" \
        > "$name.out" 2> "$name.err" || rc=$?
    [ "$rc" -ne 0 ] || fail "$name: the reply was accepted: $(head -c 300 "$name.out")"
    grep -q "^vantorix-render: cannot read the AI reply $PWD/$name.txt: .*UTF-8" "$name.err" \
        || fail "$name: no clear message, got: $(head -c 300 "$name.err")"
    grep -q 'applied as' "$name.out" && fail "$name: the reply was applied"
    [ ! -e "$name.wav" ] && [ ! -e "$name.xml" ] || fail "$name: a render or a patch was written"
done

echo "render tool ai-reply file checks passed"
