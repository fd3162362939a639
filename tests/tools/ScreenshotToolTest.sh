#!/usr/bin/env bash
# The screenshot tool end to end, inside a private Xvfb screen: --help prints the usage and
# writes nothing; a run writes one image per panel (the 23 rack module types and the Flight
# Computer) at the panel's size, and the racks of every type show the racks the tool asked
# for, the same on every run, never a first-open Random patch.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/ToolTestSupport.sh"

shoot() { xvfb-run -a -s "-screen 0 2560x2048x24 -nolisten tcp" "$tool" "$@"; }

# --help and -h are requests for the usage, not output folders.
for flag in --help -h; do
    shoot "$flag" > help.txt 2>&1 || fail "$flag exited with an error"
    grep -q '^usage: vantorix-screenshot <output folder>' help.txt || fail "$flag printed no usage: $(cat help.txt)"
    [ ! -e "$flag" ] || fail "$flag was taken as the output folder"
done
if shoot --bogus > bogus.txt 2>&1; then fail "an unknown option was accepted"; fi
grep -q '^usage: ' bogus.txt || fail "no usage for an unknown option"
[ ! -e --bogus ] || fail "an unknown option was taken as the output folder"

shoot first > first.txt 2>&1 || fail "the first run failed: $(cat first.txt)"
shoot second > second.txt 2>&1 || fail "the second run failed: $(cat second.txt)"

# Width and height from a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%d x %d", $3 * 256 + $4, $7 * 256 + $8 }'; }

# Every rack module type (its width in rack spaces) and the Flight Computer's drawer panel.
declare -A widths=(
    [midi]=1 [kbd]=2 [osc]=1 [env]=1 [lpg]=1 [flt]=1 [seq]=2 [rot]=2 [spc]=2 [dly]=1 [rev]=1 [sou]=1
    [pen]=1 [mm]=1 [mix]=1 [rtr]=2 [loop]=2 [tws]=1 [shf]=1 [atl]=1 [pdx]=2 [cas]=1 [out]=1
)
panels=$(ls first/panel-*.png | wc -l)
[ "$panels" -eq 24 ] || fail "$panels panel images instead of 24: $(ls first)"
for type in "${!widths[@]}"; do
    image=first/panel-$type.png
    [ -f "$image" ] || fail "no image of the $type panel"
    [ "$(png_size "$image")" = "$((300 * widths[$type])) x 432" ] || fail "$image is $(png_size "$image")"
done
[ "$(png_size first/panel-prg.png)" = "300 x 440" ] || fail "the Flight Computer image is $(png_size first/panel-prg.png)"

# A new instance's rack, as the processor lays it out before anything changes it.
default_rack="midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA"

# The racks hold what was asked: every type once, in catalogue order.
racked=$(grep '^rack all-types-' first.txt | sed 's/^rack all-types-[0-9]*\.png: //' | tr ',' '\n' | sed 's/@.*//')
expected="midi kbd osc1 envA lpgA fltA seq rotA spcA dlyA revA souA penA mmA mixA rtrA loopA twsA shfA atlA pdxA casA out"
[ "$(echo $racked)" = "$expected" ] || fail "the racks hold: $(echo $racked)"
[ "$(grep -c '^rack all-types-' first.txt)" -eq 2 ] || fail "not two racks of every type"
[ "$(grep '^rack default.png: ' first.txt)" = "rack default.png: $default_rack" ] ||
    fail "the default image does not show the default rack: $(grep '^rack default' first.txt)"

# A Random patch would differ from run to run; the prepared racks do not.
for image in first/*.png; do
    cmp -s "$image" "second/$(basename "$image")" || fail "$(basename "$image") differs between two runs"
done

echo "screenshot tool checks passed"
