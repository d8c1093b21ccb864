#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need, when any is missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
          libbenchmark-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev
          xvfb xauth x11-utils openbox clang-format fonts-liberation slurm-wlm munge locales
          dpkg-dev lintian pandoc zlib1g-dev python3 python3-dev pybind11-dev python3-numpy
          python3-pytest)
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
# A locale with "," as decimal separator, for the tests that every table keeps ".".
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
    $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "No de_DE.UTF-8 locale: its tests skip" >&2
fi
