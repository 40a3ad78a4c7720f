#!/usr/bin/env bash
# Builds Tavix with the sanitizers and runs the whole test suite.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh" test
cd "$here/../build-test"
ctest --output-on-failure -j "$(nproc)" "$@"
