#!/usr/bin/env bash
# The Linux package: built with `--target package`, it holds what it must, and
# the unpacked programs run a demo profile from another folder (no path into
# the build tree). Exit 77 (skipped) when plc-sim cannot serve on its address.
#   tests/package_test.sh BUILD_DIR SOURCE_DIR ADDRESS static|dynamic
set -euo pipefail
build=$1 source=$2 address=$3 linkage=$4
work=$(mktemp -d)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --build "$build" --target package >"$work/package.log" 2>&1 || { cat "$work/package.log"; fail "package target"; }
version=$("$build/tervalunx" --version | sed -n 's/^Tervalunx \([0-9.]*\) .*/\1/p')
archive="$build/tervalunx-$version-linux-x86_64.tar.gz"
[ -f "$archive" ] || fail "no $archive (version $version)"

tar -tzf "$archive" | sed 's|^[^/]*/||' | sort >"$work/contents"
for want in bin/tervalunx bin/plc-sim bin/tervalunx-check share/doc/tervalunx/README.md \
  share/doc/tervalunx/docs/profiles.md share/doc/tervalunx/docs/installing.md \
  share/doc/tervalunx/LICENSE share/doc/tervalunx/THIRD-PARTY-NOTICES.txt share/doc/tervalunx/lgpl-3.0.txt \
  share/doc/tervalunx/gpl-3.0.txt share/doc/tervalunx/examples/Plant.Prf share/doc/tervalunx/examples/plant.mem \
  share/tervalunx/scriptsxml/tervalunx.sh share/tervalunx/plugins/check_tervalunx share/man/man1/tervalunx.1 share/man/man1/tervalunx-check.1 \
  share/tervalunx/icinga2/tervalunx.conf share/tervalunx/nagios/tervalunx.cfg \
  share/man/man1/plc-sim.1; do
  grep -qx "$want" "$work/contents" || fail "$want missing from $archive"
done

mkdir "$work/unpacked" "$work/home"
tar -xzf "$archive" -C "$work/unpacked" --strip-components=1
for program in tervalunx tervalunx-check plc-sim; do
  readelf -S "$work/unpacked/bin/$program" | grep -q '\.symtab\|\.debug_' && fail "$program is not stripped"
done
if [ "$linkage" = static ]; then
  for program in tervalunx tervalunx-check plc-sim; do
    readelf -d "$work/unpacked/bin/$program" | grep -q NEEDED && fail "$program loads shared libraries"
  done
fi
bin=$work/unpacked/bin
if readelf -d "$bin/tervalunx" | grep -Eq 'RUNPATH|RPATH|libsnap7'; then fail "tervalunx still looks into the build tree"; fi
grep -q "GNU LESSER GENERAL PUBLIC LICENSE" "$work/unpacked/share/doc/tervalunx/lgpl-3.0.txt" || fail "LGPL text"

docs=$work/unpacked/share/doc/tervalunx/examples
"$bin/plc-sim" --address "$address" --memory "$docs/plant.mem" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do grep -q ready "$work/sim.out" && break; kill -0 "$sim_pid" 2>/dev/null || break; sleep 0.05; done
if ! grep -q ready "$work/sim.out"; then
  echo "SKIPPED: plc-sim cannot serve on $address: $(cat "$work/sim.out")"
  exit 77
fi
cp "$docs/Tervalunx.Dialect" "$work/home/"
sed "s/127\.0\.0\.1/$address/" "$docs/Plant.Prf" >"$work/home/Plant.Prf"
(cd "$work/home" && "$bin/tervalunx" Plant.Prf Slct=All) >"$work/out.xml"
grep -q "<Value>42</Value>" "$work/out.xml" || { cat "$work/out.xml"; fail "the unpacked sensor read no value"; }
grep -q "State-Values of Slct=All" "$work/out.xml" || fail "no summary"
(cd "$work/home" && "$bin/tervalunx-check" Plant.Prf Slct=All) >"$work/check.txt" || { cat "$work/check.txt"; fail "check"; }
# The documented wrapper of an SSH Script Advanced sensor, started in another
# folder (as the monitoring server starts it), with the paths it documents
# set to where this package is unpacked.
mkdir "$work/scriptsxml" "$work/elsewhere"
cp "$work/unpacked/share/tervalunx/scriptsxml/tervalunx.sh" "$work/scriptsxml/"
(cd "$work/elsewhere" && TERVALUNX_HOME=$work/home TERVALUNX_BIN=$bin/tervalunx \
  "$work/scriptsxml/tervalunx.sh" Plant.Prf Slct=All) >"$work/ssh.xml"
cmp -s "$work/ssh.xml" "$work/out.xml" || { cat "$work/ssh.xml"; fail "the wrapper's document differs from the sensor's"; }
(cd "$work/elsewhere" && TERVALUNX_HOME=$work/nowhere "$work/scriptsxml/tervalunx.sh" Plant.Prf Slct=All) >"$work/ssh.xml"
grep -q "<Error>1</Error><Text>tervalunx.sh: no folder $work/nowhere" "$work/ssh.xml" || { cat "$work/ssh.xml"; fail "wrapper without its folder"; }
# The plugin wrapper, with a plugin folder of its own in the Nagios dialect:
# the status line and the plugin state as its exit status.
mkdir "$work/plugin"
printf 'Nagios\r\n' >"$work/plugin/Tervalunx.Dialect"
cp "$work/home/Plant.Prf" "$work/plugin/"
status=0
(cd "$work/elsewhere" && TERVALUNX_HOME=$work/plugin TERVALUNX_BIN=$bin/tervalunx \
  "$work/unpacked/share/tervalunx/plugins/check_tervalunx" Plant.Prf Slct=All) >"$work/plugin.txt" || status=$?
[ "$status" -eq 0 ] && grep -q "^S7 OK - Boiler house: 6 values read | " "$work/plugin.txt" ||
  { cat "$work/plugin.txt"; fail "the plugin wrapper's run (exit status $status)"; }
status=0
(cd "$work/elsewhere" && TERVALUNX_HOME=$work/nowhere "$work/unpacked/share/tervalunx/plugins/check_tervalunx" \
  Plant.Prf) >"$work/plugin.txt" || status=$?
[ "$status" -eq 3 ] && grep -q "^S7 UNKNOWN - check_tervalunx: no folder $work/nowhere" "$work/plugin.txt" ||
  { cat "$work/plugin.txt"; fail "plugin wrapper without its folder (exit status $status)"; }
# Every way the wrapper cannot give a judged run is UNKNOWN (3), never a
# PRTG document with 0; the sensor takes Nagios in any letter case.
plugin_run() {  # expected status, expected start of the output, dialect line ("-" none), arguments...
  local want=$1 says=$2 dialect=$3 got=0
  shift 3
  rm -f "$work/plugin/Tervalunx.Dialect"
  [ "$dialect" = - ] || printf '%s\r\n' "$dialect" >"$work/plugin/Tervalunx.Dialect"
  (cd "$work/elsewhere" && TERVALUNX_HOME=$work/plugin TERVALUNX_BIN=$bin/tervalunx \
    "$work/unpacked/share/tervalunx/plugins/check_tervalunx" "$@") >"$work/plugin.txt" || got=$?
  [ "$got" -eq "$want" ] && [ "$(head -c ${#says} "$work/plugin.txt")" = "$says" ] ||
    { cat "$work/plugin.txt"; fail "plugin wrapper, dialect $dialect, arguments $* (exit status $got, not $want)"; }
}
plugin_run 0 "S7 OK - Boiler house: 6 values read | " nagios Plant.Prf Slct=All
plugin_run 3 "S7 UNKNOWN - check_tervalunx: no profile given; usage: check_tervalunx PROFILE.Prf" Nagios
plugin_run 3 "S7 UNKNOWN - check_tervalunx: $work/plugin/Tervalunx.Dialect says \"PrtgXml\"" PrtgXml Plant.Prf Slct=All
plugin_run 3 "S7 UNKNOWN - check_tervalunx: $work/plugin/Tervalunx.Dialect is missing or empty" - Plant.Prf Slct=All
plugin_run 3 "S7 UNKNOWN - Boiler house: Unit Connection: SPS TCP : Host= has no address after it" Nagios \
  Plant.Prf Slct=All Host=
echo "package $archive: contents, an unpacked run and the SSH and plugin wrappers are fine"
