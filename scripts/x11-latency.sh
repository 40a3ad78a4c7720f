#!/usr/bin/env bash
# Measures Tavix on a private Xvfb: the time from the key that ends a wrong-layout word to the
# corrected word in a window, and the delay the keyboard interception adds to each key. Builds the
# optimised tree first. Arguments: [CORRECTIONS (100)] [KEYS (300)].
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/setup.sh" bench tavix tavix-x11-latency
top="$(dirname "$here")"
exec "$top/build-bench/bench/tavix-x11-latency" "$top/build-bench/app/tavix" "$@"
