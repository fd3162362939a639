#!/usr/bin/env bash
# Renders the editor at zoom 1 for the default patch and three factory programs, each module
# panel alone (panel-<type>.png, the Flight Computer's as panel-prg.png) and every type racked
# together (all-types-N.png), into PNG files under build/screenshots/, inside a private Xvfb
# screen large enough for a full rack. Extra arguments replace the factory program indices.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh >/dev/null
bash scripts/build.sh --target vantorix-screenshot >/dev/null

build_dir=${BUILD_DIR:-build}
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    programs=(0 37 101)
fi

xvfb-run -a -s "-screen 0 2560x2048x24 -nolisten tcp" \
    "$build_dir/tools/vantorix-screenshot" "$build_dir/screenshots" "${programs[@]}"
