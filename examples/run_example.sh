#!/bin/sh
# Runs the built engine on a shipped example:
#   examples/run_example.sh <build-dir> [highpressure|small]
# The engine reads kolvex_config.dat from its own directory, so it is copied
# into out/<example>/ (out/highpressure/ or out/small/) beside a configuration
# that names the example's files; each example has a folder of its own.
set -eu

if [ $# -lt 1 ]; then
    echo "usage: $0 <build-dir> [highpressure|small]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "$1" && pwd)
which=${2:-highpressure}

case "$which" in
    highpressure) exp="$here/highpressure/hp.exp"; input="$here/highpressure/hp.hkl"; inform=2 ;;
    small) exp="$here/small/small.exp"; input="$here/small/small.int"; inform=1 ;;
    *) echo "unknown example: $which" >&2; exit 2 ;;
esac

engine="$build/engine/kolvex"
if [ ! -x "$engine" ]; then
    echo "no engine at $engine: build first" >&2
    exit 1
fi

out="$root/out/$which"
mkdir -p "$out"
# A fresh run: the print file is appended to, so start it empty. The engine's
# copy is removed rather than overwritten: a run on several threads can leave
# the old copy busy for a moment after it ends.
rm -f "$out/example.prt" "$out/example_abs.hkl" "$out/example_abs.abs_scales" \
      "$out/example_abs_kolvex.cif" "$out/kolvex_error.log" "$out/kolvex.lck" "$out/kolvex"
cp "$engine" "$out/kolvex"

cat > "$out/kolvex_config.dat" <<CONFIG
       Kolvex example run
RUN    0
EXP    $exp
PRINT  $out/example.prt
INPUT  $input
OUTPUT $out/example_abs.hkl
INFORM $inform
OFORM  2
CONFIG

status=0
(cd "$out" && ./kolvex) || status=$?

echo "Kolvex ran on the $which example. Outputs in $out:"
for f in example.prt example_abs.hkl example_abs.abs_scales example_abs_kolvex.cif; do
    [ -f "$out/$f" ] && echo "  $out/$f"
done
if [ -f "$out/kolvex_error.log" ]; then
    echo "  $out/kolvex_error.log (warnings or errors of the run)"
fi
exit "$status"
