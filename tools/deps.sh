#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kolvex needs.
# While another program installs packages, it waits (up to ten minutes) for
# the package manager's lock instead of failing.
set -euo pipefail
# libc6-dev: glibc's vector maths (libmvec) for the engine's exponentials.
# clang, libclang-rt-dev: the sanitizer builds and the fuzz targets of .ci/run.
# util-linux: setpriv, with which a test run as root starts the engine as nobody.
pkgs=(cmake make g++ libc6-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
      gfortran libgsl-dev libxrl-dev python3 python3-xraylib gemmi clang libclang-rt-dev util-linux)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
wait_lock=(-o DPkg::Lock::Timeout=600)
echo "deps: installing ${missing[*]}"
# apt-get install waits for the lock by itself (wait_lock); apt-get update
# does not wait for the lock of the package lists, so it is tried again while
# another program holds that lock.
deadline=$((SECONDS + 600))
until err=$("${as_root[@]}" apt-get "${wait_lock[@]}" update -qq 2>&1 >/dev/null); do
  if [[ $err != *"Could not get lock"* ]] || [ "$SECONDS" -ge "$deadline" ]; then
    echo "$err" >&2
    exit 100
  fi
  echo "deps: waiting for the package lists' lock"
  sleep 5
done
[ -z "$err" ] || echo "$err" >&2
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get "${wait_lock[@]}" install -y -qq "${missing[@]}"
