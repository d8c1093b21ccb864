#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build, then the
# plug-in, the engine and the plain-C++ logic again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDALE_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDALE_SANITIZE=ON \
      -DBRINDALE_WERROR=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The engine's model-file and testbed readers under libFuzzer for a short while, when clang is
# there.
if command -v clang++ >/dev/null 2>&1; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
          -DCMAKE_CXX_COMPILER=clang++ -DBRINDALE_GUI=OFF -DBRINDALE_WERROR=ON
    cmake --build build-fuzz --target corvex_model_fuzz corvex_testbed_fuzz -j "$jobs"
    mkdir -p build-fuzz/corpus build-fuzz/corpus-testbed
    build-fuzz/bin/corvex_model_fuzz -max_total_time=20 build-fuzz/corpus models/demo/IN
    # The published data sets seed the testbed readers' corpus when they are there; new
    # inputs go to the first folder only.
    smt2020=$(sed -n 's/^SMT2020_DATA_DIR:PATH=//p' build-fuzz/CMakeCache.txt)
    seeds=()
    for d in "$smt2020"/SMT2020_*; do [ -d "$d" ] && seeds+=("$d"); done
    build-fuzz/bin/corvex_testbed_fuzz -max_total_time=20 -max_len=8192 \
        build-fuzz/corpus-testbed "${seeds[@]}"
fi

./scripts/check-format.sh
