#!/usr/bin/env bash
# Builds Tavix with the sanitizers and runs the whole test suite; fails first when a C++ file is
# not formatted with the checked-in .clang-format (clang-format -i FILE… mends it).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(dirname "$here")"
"$here/setup.sh" test

cd "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h')
else
    files=$(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
if ! clang-format --dry-run --Werror $files; then
    echo "tavix: the files above are not formatted; run clang-format -i on them" >&2
    exit 1
fi

cd "$top/build-test"
ctest --output-on-failure -j "$(nproc)" "$@"
