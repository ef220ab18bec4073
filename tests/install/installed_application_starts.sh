#!/usr/bin/env bash
# The installed application runs with the build tree out of its sight: installed into a prefix, the prefix
# moved elsewhere, no library path from the environment, its own data folder. Run by ctest:
#   installed_application_starts.sh CMAKE BUILD_DIR BINDIR LIBDIR
set -euo pipefail
cmake_command="$1"; build="$(cd "$2" && pwd)"; bindir="$3"; libdir="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/tameio-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake_command" --install "$build" --prefix "$work/staged" >/dev/null
[ -f "$work/staged/$bindir/tameio" ] || fail "the install put no $bindir/tameio into the prefix"
# Whatever the install wrote about its own place is wrong after the move.
mv "$work/staged" "$work/prefix"
prefix="$work/prefix"

# Every path the programs and libraries load from is relative to themselves.
for f in "$prefix/$bindir/tameio" "$prefix/$bindir/tameio_demo_peers" "$prefix/$libdir"/libtameio_*.so; do
  [ -f "$f" ] || fail "$f was not installed"
  paths="$(readelf -d "$f" | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p')"
  IFS=: read -ra entries <<< "$paths"
  for p in "${entries[@]}"; do
    case "$p" in
      '$ORIGIN'*) ;;
      *) fail "$f loads from $p" ;;
    esac
  done
done

unset LD_LIBRARY_PATH
# The loader finds our libraries in the prefix, and every other one on the system.
deps="$(ldd "$prefix/$bindir/tameio")"
if grep -q "not found" <<< "$deps"; then
  fail "libraries not found: $(grep "not found" <<< "$deps")"
fi
for lib in libtameio_host_logic.so libtameio_host.so libtameio_retail_logic.so libtameio_retail.so; do
  where="$(sed -n "s/^[[:space:]]*$lib => \([^ ]*\).*/\1/p" <<< "$deps")"
  [ "$(realpath "$where")" = "$(realpath "$prefix/$libdir/$lib")" ] || fail "$lib is loaded from '$where'"
done

# A fresh device: an empty data folder gets its database and the demo, and the first screen shows.
mkdir "$work/data"
set +e
output="$(cd "$work" && TAMEIO_DATA_DIR="$work/data" QT_QPA_PLATFORM=offscreen \
  timeout 120 "$prefix/$bindir/tameio" --check-start 2>&1)"
status=$?
set -e
echo "$output"
[ "$status" -eq 0 ] || fail "the installed application ended with status $status"
grep -q "start checked: the first screen is shown" <<< "$output" || fail "the first screen was not reported"
[ -n "$(ls -A "$work/data")" ] || fail "the data folder stayed empty"

# The demo peers start from the prefix too (an unknown peer's name ends them before any port is taken), and
# their files are in place.
set +e
peers="$(TAMEIO_DATA_DIR="$work/data" timeout 60 "$prefix/$bindir/tameio_demo_peers" --only no-such-peer 2>&1)"
status=$?
set -e
[ "$status" -eq 2 ] && grep -q "no peer named no-such-peer" <<< "$peers" || fail "demo peers: status $status: $peers"
for f in share/tameio/demo/backoffice.json share/tameio/demo/initial.json libexec/tameio/smtp_catcher.py; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
echo "installed application started from $prefix"
