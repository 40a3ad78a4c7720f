#!/usr/bin/env python3
"""Share of random lowercase strings typed in the right layout that Tavix changes.

Each string (6 to 12 letters, seeded) is typed, followed by a space, on its own line by
`tavix simulate` with the string's own layout selected; a line that comes out different was
"corrected" although nothing was wrong with it.

Usage: tools/quality/random-strings.py [--tavix BINARY] [--count N] [--layouts us,ru] [--show N]
"""
import argparse
import json
import os
import random
import subprocess
import sys
import tempfile

ALPHABETS = {
    # layout: (seed, letters)
    "us": (42, "abcdefghijklmnopqrstuvwxyz"),
    "ru": (43, "абвгдежзийклмнопрстуфхцчшщъыьэюя"),
}


def strings(seed, letters, count):
    rng = random.Random(seed)
    return ["".join(rng.choice(letters) for _ in range(rng.randint(6, 12))) for _ in range(count)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavix", default="build/app/tavix")
    parser.add_argument("--count", type=int, default=1000)
    parser.add_argument("--layouts", default="us,ru")
    parser.add_argument("--show", type=int, default=10, help="changed strings to list")
    args = parser.parse_args()
    env = dict(os.environ)
    # The user's own word lists must not take part.
    with tempfile.TemporaryDirectory() as home:
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        env["XDG_STATE_HOME"] = os.path.join(home, "state")
        for layout in args.layouts.split(","):
            if layout not in ALPHABETS:
                continue
            seed, letters = ALPHABETS[layout]
            lines = [s + " " for s in strings(seed, letters, args.count)]
            run = subprocess.run(
                [args.tavix, "simulate", "--layouts", args.layouts, "--start", layout,
                 "--type-as", layout, "--json"],
                input="\n".join(lines) + "\n", capture_output=True, text=True, env=env)
            if run.returncode not in (0, 3):
                sys.stderr.write(run.stderr)
                return 1
            results = [json.loads(l) for l in run.stdout.splitlines() if l.strip()]
            changed = [(r["input"], r["output"]) for r in results if r.get("output") != r["input"]]
            print(f"{layout}: {len(changed)} of {len(results)} changed "
                  f"({100.0 * len(changed) / max(1, len(results)):.1f}%)")
            for before, after in changed[: args.show]:
                print(f"  {before.strip()} -> {after.strip()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
