#!/usr/bin/env python3
"""Fails when a source file includes a folder above its own layer.

The layers, from the bottom:
    support → platform → language → records → replace → input → pipeline → ui, update → app
A file includes only its own folder and the folders below it. Within platform/, the ports
(platform/*.h) include no backend; the keyboard-layout backend (platform/xkb) includes only the
ports; the desktop backends (platform/sim, platform/x11) may include xkb but not each other.
Only the wiring (app/) names a backend: the system's own code is written against the ports.
Toolkit and desktop headers stay where they belong: X11, XCB, AT-SPI, D-Bus and evdev in
platform/x11, Qt in ui/. tests/, tools/ and bench/ may include anything; nothing includes them.

Usage: check_layers.py [SOURCE_DIR]      (default: the repository this script is in)
       check_layers.py --self-test
"""
import os
import re
import sys
import tempfile

LAYERS = [
    ["support"],
    ["platform"],
    ["language"],
    ["records"],
    ["replace"],
    ["input"],
    ["pipeline"],
    ["ui", "update"],
    ["app"],
]
BACKENDS = ["platform/xkb", "platform/sim", "platform/x11"]
FREE = ["tests", "tools", "bench"]
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
# Angle-bracket headers only these folders may include.
SYSTEM_HEADERS = [
    (re.compile(r"^(X11/|xcb/|xkbcommon/xkbcommon-x11|atspi/|at-spi|dbus/|gio/|glib|"
                r"systemd/sd-bus|libevdev/|linux/input\.h$)"), ["platform/x11"]),
    (re.compile(r"^(Q[A-Za-z]+(/|$)|qt)"), ["ui"]),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(top):
    for index, folders in enumerate(LAYERS):
        if top in folders:
            return index
    return None


def unit_of(path):
    """The folder that decides the rules for `path` ("platform/sim", "language", "tests" …)."""
    parts = path.split("/")
    if parts[0] == "platform" and len(parts) > 2 and "/".join(parts[:2]) in BACKENDS:
        return "/".join(parts[:2])
    return parts[0]


def may_include(source_unit, target_path):
    """None when allowed, else the reason it is not."""
    target_unit = unit_of(target_path)
    target_top = target_unit.split("/")[0]
    source_top = source_unit.split("/")[0]
    if source_top in FREE:
        return None
    if target_top in FREE:
        return f"{target_top}/ is not part of the program"
    if target_unit in BACKENDS:
        if source_unit == target_unit or source_top == "app":
            return None
        if source_unit in ("platform/sim", "platform/x11") and target_unit == "platform/xkb":
            return None
        return f"only app/ wires a backend ({target_unit})"
    source_layer = layer_of(source_top)
    target_layer = layer_of(target_top)
    if source_layer is None:
        return f"{source_top}/ is no known layer"
    if target_layer is None:
        return f"{target_top}/ is no known layer"
    if target_layer > source_layer:
        return f"{target_top}/ is above {source_top}/"
    if target_layer == source_layer and target_top != source_top:
        return f"{target_top}/ and {source_top}/ stand side by side"
    return None


def system_header_allowed(source_unit, header):
    source_top = source_unit.split("/")[0]
    if source_top in FREE:
        return None
    for pattern, owners in SYSTEM_HEADERS:
        if pattern.search(header) and source_unit not in owners and source_top not in owners:
            return f"<{header}> belongs in {', '.join(owners)}/"
    return None


def check(root):
    problems = []
    for directory, subdirs, files in os.walk(root):
        relative_dir = os.path.relpath(directory, root)
        if relative_dir == ".":
            subdirs[:] = [d for d in subdirs if not d.startswith(".") and not d.startswith("build")]
            continue
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(relative_dir, name).replace(os.sep, "/")
            source_unit = unit_of(path)
            if layer_of(source_unit.split("/")[0]) is None and source_unit.split("/")[0] not in FREE:
                continue
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, target = match.groups()
                    if kind == '"':
                        if "/" not in target:
                            continue
                        reason = may_include(source_unit, target)
                    else:
                        reason = system_header_allowed(source_unit, target)
                    if reason:
                        problems.append(f"{path}:{number}: includes {target}: {reason}")
    return problems


def self_test():
    cases = {
        "language/A.h": ('#include "support/Log.h"\n#include "platform/Events.h"\n', 0),
        "language/B.h": ('#include "pipeline/KeyEntry.h"\n', 1),
        "support/C.cpp": ('#include "platform/Paths.h"\n', 1),
        "pipeline/D.cpp": ('#include "platform/sim/SimDesktop.h"\n', 1),
        "platform/sim/E.cpp": ('#include "platform/xkb/X.h"\n#include "platform/x11/Y.h"\n', 1),
        "platform/F.h": ('#include "platform/xkb/X.h"\n', 1),
        "app/G.cpp": ('#include "platform/sim/S.h"\n#include "ui/W.h"\n#include "pipeline/P.h"\n', 0),
        "ui/H.cpp": ('#include "app/AppDelegate.h"\n#include <QWidget>\n', 1),
        "replace/I.cpp": ("#include <X11/Xlib.h>\n#include <atspi/atspi.h>\n", 2),
        "platform/x11/J.cpp": ("#include <X11/Xlib.h>\n#include <QtCore>\n", 1),
        "tests/K.cpp": ('#include "platform/sim/S.h"\n#include "app/A.h"\n', 0),
        "records/L.cpp": ('#include "tests/support/TestSupport.h"\n', 1),
    }
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        for path, (text, _) in cases.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                f.write(text)
        problems = check(root)
        for path, (_, expected) in cases.items():
            found = [p for p in problems if p.startswith(path + ":")]
            if len(found) != expected:
                failures += 1
                print(f"self-test: {path}: expected {expected} problem(s), found {found}")
    return failures == 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return 0 if self_test() else 1
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(
        os.path.abspath(__file__)))
    if not self_test():
        print("check_layers: the checker itself is broken", file=sys.stderr)
        return 1
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) break the layers "
              "(support → platform → language → records → replace → input → pipeline → "
              "ui, update → app)", file=sys.stderr)
        return 1
    print("check_layers: every include goes down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
