#!/usr/bin/env bash
# Installs the Debian packages that building and testing Kolvex needs.
set -euo pipefail
# libc6-dev: glibc's vector maths (libmvec) for the engine's exponentials.
# clang, libclang-rt-dev: the sanitizer build and the fuzz targets of .ci/run.
pkgs=(cmake make g++ libc6-dev libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
      gfortran libgsl-dev libxrl-dev python3 python3-xraylib gemmi clang libclang-rt-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}"
fi
