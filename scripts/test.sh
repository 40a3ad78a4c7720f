#!/usr/bin/env bash
# Builds Tavix with the sanitizers and runs the whole test suite; fails first when a C++ file is
# not formatted with the checked-in .clang-format (clang-format -i FILE… mends it). Then the
# threaded code (the event tap, the dispatch, the simulated desktop on real threads) runs once
# more under ThreadSanitizer. TAVIX_SKIP_TSAN=1 leaves that part out.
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

if [[ "${TAVIX_SKIP_TSAN:-}" != 1 ]]; then
    tsan_tests=(tests/input/tavix_input_tests tests/platform/sim/tavix_sim_tests
                tests/dispatch/tavix_dispatch_tests)
    "$here/setup.sh" tsan $(basename -a "${tsan_tests[@]}")
    cd "$top/build-tsan"
    for test in "${tsan_tests[@]}"; do
        echo "tavix: $test under ThreadSanitizer"
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            TAVIX_TEST_SOURCE_DIR="$top" "./$test" --gtest_brief=1
    done
fi
