#!/usr/bin/env bash
# Correction quality of `tavix simulate` on a text corpus, for each pair of languages and both
# directions (en/ru, en/uk, ru/uk, en/de), for the three layouts us,ru,ua, and for mixed
# Russian and English text typed by someone who leaves every switch to Tavix:
#   wrong→fixed  share of lines whose output equals the input when typing starts in the other
#                layout of the pair (the typist types the text's own layout and never switches)
#   right→changed share of lines changed at all when typing starts in the text's own layout
# plus the simulated key presses per second (processor time of one core).
#
# Usage: tools/simulate-corpus.sh CORPUS_DIR [TAVIX_BINARY]
#   CORPUS_DIR holds en.txt, ru.txt, uk.txt and de.txt, and may hold mixed.txt (one sentence
#   per line, UTF-8).
#   TAVIX_BINARY defaults to build/app/tavix.
# Environment: LINES_PER_FILE=N takes the first N lines of each file (default 0: all of them);
# PROFILES=DIR reads the language profiles from DIR (to measure a newly built set).
# Needs jq.
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
fi
corpus=$1
tavix=${2:-build/app/tavix}
lines=${LINES_PER_FILE:-0}
profiles=()
[[ -n ${PROFILES:-} ]] && profiles=(--profiles "$PROFILES")
command -v jq >/dev/null || { echo "simulate-corpus: jq is needed" >&2; exit 2; }
[[ -x $tavix ]] || { echo "simulate-corpus: no tavix binary at $tavix" >&2; exit 2; }

layout_of() {
    case $1 in
        en) echo us ;;
        ru) echo ru ;;
        uk) echo ua ;;
        de) echo 'de(nodeadkeys)' ;;
        *) echo "simulate-corpus: no layout for $1" >&2; exit 2 ;;
    esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each line ends in a space, as typing goes on after it: the last word is judged too.
sample() {
    local file=$corpus/$1.txt
    [[ -r $file ]] || { echo "simulate-corpus: cannot read $file" >&2; exit 2; }
    if [[ $lines -gt 0 ]]; then head -n "$lines" "$file"; else cat "$file"; fi | sed 's/$/ /'
}

speed=$work/speed
: >"$speed"
# One run: prints "TYPED MATCHING CHANGED" (lines typed, lines equal to the input, lines not).
run() {
    local text=$1 layouts=$2 start=$3 typeas=$4
    local out=$work/out.jsonl err=$work/err.txt
    # Status 3: some lines had characters neither layout types; they are left out of the counts.
    local status=0
    sample "$text" | "$tavix" simulate "${profiles[@]}" --layouts "$layouts" --start "$start" --type-as "$typeas" \
        --json --summary >"$out" 2>"$err" || status=$?
    if ((status != 0 && status != 3)); then
        cat "$err" >&2
        return "$status"
    fi
    local summary
    summary=$(grep 'key presses per processor second' "$err" | tail -n 1)
    local keys cpu
    keys=$(sed -E 's/.* ([0-9]+) key presses in .*/\1/' <<<"$summary")
    cpu=$(sed -E 's/.*; ([0-9.e+-]+) s of processor time.*/\1/' <<<"$summary")
    echo "$keys $cpu" >>"$speed"
    jq -r -s '[.[] | select(has("output"))] |
              "\(length) \([.[] | select(.output == .input)] | length) \([.[] | select(.output != .input)] | length)"' "$out"
}

percent() { awk -v n="$1" -v d="$2" 'BEGIN { if (d > 0) printf "%.1f%%", 100 * n / d; else print "-" }'; }

printf '%-7s %-8s %-7s %14s %14s %7s\n' pair layouts text "wrong->fixed" "right->changed" lines
for pair in en/ru en/uk ru/uk en/de; do
    a=${pair%/*}
    b=${pair#*/}
    layouts="$(layout_of "$a"),$(layout_of "$b")"
    for text in "$a" "$b"; do
        own=$(layout_of "$text")
        other=$(layout_of "$a")
        [[ $other == "$own" ]] && other=$(layout_of "$b")
        read -r typed fixed _ < <(run "$text" "$layouts" "$other" "$own")
        read -r typed_right _ changed < <(run "$text" "$layouts" "$own" "$own")
        printf '%-7s %-8s %-7s %14s %14s %7s\n' "$pair" "$layouts" "$text" \
            "$(percent "$fixed" "$typed")" "$(percent "$changed" "$typed_right")" "$typed"
    done
done
# Three layouts (common among Ukrainian and Russian speakers): wrong layout = typing starts in
# the first other layout of the list.
layouts=us,ru,ua
for text in en ru uk; do
    own=$(layout_of "$text")
    other=us
    [[ $own == us ]] && other=ru
    read -r typed fixed _ < <(run "$text" "$layouts" "$other" "$own")
    read -r typed_right _ changed < <(run "$text" "$layouts" "$own" "$own")
    printf '%-7s %-8s %-7s %14s %14s %7s\n' "en/ru/uk" "$layouts" "$text" \
        "$(percent "$fixed" "$typed")" "$(percent "$changed" "$typed_right")" "$typed"
done
# Mixed Russian and English text typed by someone who relies on Tavix for every switch: typing
# starts on ru and each word is typed as its own layout types it.
if [[ -r $corpus/mixed.txt ]]; then
    read -r typed fixed _ < <(run mixed us,ru ru auto)
    printf '%-7s %-8s %-7s %14s %14s %7s\n' "mixed" "us,ru" "mixed" \
        "$(percent "$fixed" "$typed")" "-" "$typed"
fi
awk '{ k += $1; c += $2 } END {
    if (c > 0) printf "%d simulated key presses in %.2f s of processor time: %d per second\n", k, c, k / c
}' "$speed"
