# Sourced by the tool tests: the tool under test is the first argument; each test runs in a
# private working folder that is removed when it ends, and fail() stops it with a message.
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAILED: $*"; exit 1; }
