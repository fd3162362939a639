#!/usr/bin/env bash
# Installs what is missing, builds, and renders the default patch with the built-in phrase to a
# WAV, printing its figures. Extra arguments go to the render tool (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh --target vantorix-render
"${BUILD_DIR:-build}/tools/vantorix-render" "$@"
