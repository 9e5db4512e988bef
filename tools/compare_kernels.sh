#!/bin/bash
# Runs two builds of the engine on the shipped examples and on every fixture
# experiment x every fixture reflection file x output forms 1-4, and fails when
# any printed output differs between them: reflections, scale factors, CIF,
# grid listing and the print file (its run date and the run directory set
# aside).
#   tools/compare_kernels.sh BUILD_DIR_DEFAULT BUILD_DIR_BASELINE
# Meant for a normal build against one configured with KOLVEX_BASELINE_KERNEL,
# whose row kernels are the baseline version alone: the two must print the
# same numbers whichever version the processor takes.
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR_DEFAULT BUILD_DIR_BASELINE" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
engines=()
for build in "$1" "$2"; do
    engine=$(cd "$build" 2>/dev/null && pwd)/engine/kolvex
    if [ ! -x "$engine" ]; then
        echo "no engine at $build/engine/kolvex: build the target kolvex first" >&2
        exit 2
    fi
    engines+=("$engine")
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kolvex_kernels.XXXXXX") || exit 2
trap 'rm -rf "$work"' EXIT

# run ENGINE OUTDIR NAME EXPERIMENT INPUT INFORM OFORM: one run in a folder of
# its own (the engine reads kolvex_config.dat beside itself).
run() {
    local d="$2/$3"
    mkdir -p "$d"
    cp "$1" "$d/kolvex"
    cat > "$d/kolvex_config.dat" <<CONFIG
       kernel comparison run
RUN    0
EXP    $4
PRINT  $d/r.prt
INPUT  $5
OUTPUT $d/r_abs.hkl
INFORM $6
OFORM  $7
CONFIG
    (cd "$d" && KOLVEX_THREADS=1 ./kolvex < /dev/null > stdout.txt 2> stderr.txt; echo "exit $?" > status.txt)
    rm -f "$d/kolvex" "$d/kolvex_config.dat" "$d/kolvex.lck"
    local f
    for f in "$d/r.prt" "$d/kolvex_error.log" "$d/stderr.txt" "$d/stdout.txt"; do
        [ -f "$f" ] && sed -i -E 's#RUN ON: .*#RUN ON: DATE#; s#'"$d"'#DIR#g' "$f"
    done
}

# all_runs ENGINE OUTDIR
all_runs() {
    local e=$1 out=$2 exp input inform oform
    run "$e" "$out" ex_highpressure "$root/examples/highpressure/hp.exp" "$root/examples/highpressure/hp.hkl" 2 2
    run "$e" "$out" ex_small "$root/examples/small/small.exp" "$root/examples/small/small.int" 1 2
    for exp in "$root"/tests/fixtures/outputs/*.exp "$root"/tests/fixtures/model/*.exp \
               "$root/tests/fixtures/frame_minimal.exp" "$root/tests/fixtures/experiment/dac_echo.exp"; do
        for input in "$root"/tests/fixtures/outputs/*.hkl "$root"/tests/fixtures/outputs/*.int; do
            inform=2
            [[ $input == *.int ]] && inform=1
            for oform in 1 2 3 4; do
                run "$e" "$out" "$(basename "$exp" .exp)_$(basename "$input")_o$oform" "$exp" "$input" $inform $oform
            done
        done
    done
}

all_runs "${engines[0]}" "$work/default"
all_runs "${engines[1]}" "$work/baseline"

runs=$(ls "$work/default" | wc -l)
corrected=$(ls "$work"/default/*/r_abs.hkl 2> /dev/null | wc -l)
if [ "$runs" -eq 0 ] || [ "$corrected" -eq 0 ]; then
    echo "compare_kernels: no run wrote reflections" >&2
    exit 1
fi
if ! diff -r "$work/default" "$work/baseline" > "$work/diff.txt"; then
    echo "compare_kernels: the two engines' outputs differ ($(grep -c -E '^(diff -r|Only in)' "$work/diff.txt") files):" >&2
    sed -e "s#$work/##g" "$work/diff.txt" | head -n 60 >&2
    exit 1
fi
echo "compare_kernels: $runs runs, the same outputs from both engines ($corrected with corrected reflections)"
