#!/bin/sh
# Runs a command in a desktop session of its own, as the X11 tests need: a private session bus
# (the accessibility bus is started through it), a private runtime directory (where the
# accessibility bus puts its socket, so tests running side by side never share one), and the
# desktop's settings kept in memory (turning accessibility on is saved there).
set -eu
runtime=$(mktemp -d "${TMPDIR:-/tmp}/tavix-session-XXXXXX")
trap 'rm -rf "$runtime"' EXIT
status=0
XDG_RUNTIME_DIR="$runtime" GSETTINGS_BACKEND=memory dbus-run-session -- "$@" || status=$?
exit "$status"
