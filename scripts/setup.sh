#!/usr/bin/env bash
# Installs the Debian packages Tavix needs (only those missing) and builds it.
#   scripts/setup.sh [release|test|bench|tsan] [TARGET…]   (default: release, every target)
# release → build/ (optimised); test → build-test/ (AddressSanitizer + UBSan, tests on);
# bench → build-bench/ (benchmarks); tsan → build-tsan/ (ThreadSanitizer, tests on).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
kind="${1:-release}"
shift || true

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$here/packages.txt"

if ((${#missing[@]})); then
  echo "tavix: installing missing packages: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "tavix: run as root or install sudo to install packages" >&2; exit 1; }
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

case "$kind" in
  release) dir="$top/build"; flags=(-DCMAKE_BUILD_TYPE=Release -DTAVIX_TESTS=OFF) ;;
  test) dir="$top/build-test"; flags=(-DCMAKE_BUILD_TYPE=Debug -DTAVIX_TESTS=ON -DTAVIX_SANITIZE=ON -DTAVIX_WERROR=ON) ;;
  bench) dir="$top/build-bench"; flags=(-DCMAKE_BUILD_TYPE=Release -DTAVIX_TESTS=OFF -DTAVIX_BENCH=ON -DTAVIX_WERROR=ON) ;;
  tsan) dir="$top/build-tsan"; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIX_TESTS=ON -DTAVIX_TSAN=ON -DTAVIX_WERROR=ON) ;;
  *) echo "usage: $0 [release|test|bench|tsan] [TARGET…]" >&2; exit 2 ;;
esac

cmake -S "$top" -B "$dir" -G Ninja "${flags[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
