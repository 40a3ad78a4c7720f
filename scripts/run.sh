#!/usr/bin/env bash
# Builds Tavix and runs it: on the X11 display when there is one, otherwise the demo on the
# simulated desktop. Extra arguments go to tavix.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh" release
exec "$here/../build/app/tavix" "$@"
