#!/usr/bin/env python3
"""Measures the profiles on real text: how often a word typed on the wrong layout is switched,
and how often a word typed on the right layout is switched by mistake.

    python3 tools/profiles/evaluate.py CORPUS_DIR [--profiles DIR] [--pairs ru:us,en:ru,...]

CORPUS_DIR holds <code>.txt files of one language each (one sentence a line). The profiles are
never built from it. Each pair lang:other enables the language's first layout and the other
language's first layout (in this order), types every word of <lang>.txt on the language's
layout, and asks the scorer copy of scoring.py for its decision with each of the two layouts
as the current one.
"""

import argparse
import json
import os
import re
import sys

import scoring
import xkb
from languages import BY_CODE

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PROFILES = os.path.join(os.path.dirname(os.path.dirname(HERE)), "resources", "profiles")
WORD = re.compile(r"\w+(?:[-']\w+)*")


def load_profile(directory, code):
    with open(os.path.join(directory, code + ".json"), encoding="utf-8") as f:
        data = json.load(f)
    return data, scoring.Profile(data["code"], data["words1"], data["words2"],
                                 data["commonWords"], data["bigrams"], data["trigrams"])


def conflicts(pairs):
    """Words of each language that, typed on its layout, read as a word of the other."""
    out = set()
    for (a_layout, a), (b_layout, b) in pairs:
        b_words = b.all_words()
        for word in sorted(a.all_words()):
            rendering = xkb.retype(word, a_layout, b_layout)
            if rendering and rendering.lower() in b_words:
                out.add(word)
                out.add(rendering.lower())
    return out


def bucket(n):
    return "3" if n == 3 else "4-6" if n <= 6 else "7+"


def evaluate(corpus, profiles_dir, code, other_code, limit):
    lang, other = BY_CODE[code], BY_CODE[other_code]
    _, own = load_profile(profiles_dir, code)
    _, theirs = load_profile(profiles_dir, other_code)
    own_id, other_id = lang.input_source_ids[0], other.input_source_ids[0]
    own_layout, other_layout = xkb.layout(own_id), xkb.layout(other_id)
    conflict_set = conflicts([((own_layout, own), (other_layout, theirs)),
                              ((other_layout, theirs), (own_layout, own))])
    profiles = {own_id: own, other_id: theirs}
    wrong = {}
    right = {}
    examples = {"missed": {}, "false": {}}
    with open(os.path.join(corpus, code + ".txt"), encoding="utf-8") as f:
        text = f.read()
    tokens = [t for t in WORD.findall(text) if not any(c.isdigit() or c == "_" for c in t)]
    if limit:
        tokens = tokens[:limit]
    for token in tokens:
        if len(token) < 3:
            continue
        strokes = own_layout.strokes(token)
        if strokes is None:
            continue
        renderings = [(other_id, other_layout.render(strokes)), (own_id, own_layout.render(strokes))]
        renderings = [(i, w) for i, w in renderings if w]
        key = bucket(len(token))
        decision, target = scoring.decide(renderings, other_id, profiles, conflict_set)
        hit = decision == "switched" and target == own_id
        stats = wrong.setdefault(key, [0, 0])
        stats[0] += hit
        stats[1] += 1
        if not hit:
            examples["missed"][token.lower()] = examples["missed"].get(token.lower(), 0) + 1
        decision, target = scoring.decide(renderings, own_id, profiles, conflict_set)
        stats = right.setdefault(key, [0, 0])
        stats[0] += decision == "switched"
        stats[1] += 1
        if decision == "switched":
            examples["false"][token.lower()] = examples["false"].get(token.lower(), 0) + 1
    return wrong, right, examples, len(conflict_set)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("corpus")
    parser.add_argument("--profiles", default=DEFAULT_PROFILES)
    parser.add_argument("--pairs", default="ru:en,en:ru,uk:en,de:ru")
    parser.add_argument("--limit", type=int, default=0, help="words per language (0: all)")
    parser.add_argument("--examples", type=int, default=15)
    args = parser.parse_args()
    for pair in args.pairs.split(","):
        code, other = pair.split(":")
        wrong, right, examples, n_conflicts = evaluate(args.corpus, args.profiles, code, other,
                                                       args.limit)
        print(f"{code} text, layouts {BY_CODE[code].input_source_ids[0]} +"
              f" {BY_CODE[other].input_source_ids[0]} ({n_conflicts} conflict words)")
        for key in ("3", "4-6", "7+"):
            if key in wrong:
                w, r = wrong[key], right[key]
                print(f"  {key:>3} letters: typed on {other}: switched {w[0] / w[1]:7.2%}"
                      f" of {w[1]};  typed right: switched {r[0] / r[1]:7.3%}")
        for kind in ("missed", "false"):
            top = sorted(examples[kind].items(), key=lambda x: (-x[1], x[0]))[: args.examples]
            print(f"  {kind}: " + ", ".join(f"{w}×{n}" for w, n in top))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
