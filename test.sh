#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the normal build, then the
# plug-in, the engine and the plain-C++ logic again under AddressSanitizer and UBSan, then the
# file readers under libFuzzer. `./test.sh --quick` builds and runs only the quick tier (the
# tests labelled quick: no windows, no simulated years, no cluster, no install), for the
# everyday loop.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDALE_WERROR=ON \
      -DBRINDALE_BUILD_TESTS=ON -DBRINDALE_PYTHON=ON
cmake --build build -j "$jobs"
if [ "${1:-}" = "--quick" ]; then
    exec ctest --test-dir build --output-on-failure -j "$jobs" -L quick
fi
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDALE_SANITIZE=ON \
      -DBRINDALE_WERROR=ON -DBRINDALE_BUILD_TESTS=ON -DBRINDALE_PYTHON=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The readers of model files, testbed files, lot-status files, batch files and result tables
# under libFuzzer for a short while each, when clang is there; each starts from the files of its
# kind that the project has (the published testbed data sets when they are there).
if command -v clang++ >/dev/null 2>&1; then
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
          -DCMAKE_CXX_COMPILER=clang++ -DBRINDALE_GUI=OFF -DBRINDALE_WERROR=ON -DBRINDALE_FUZZ=ON \
          -DBRINDALE_BUILD_TESTS=ON
    fuzz() { # target, seconds, then seed folders and libFuzzer flags
        local target=$1 seconds=$2
        shift 2
        cmake --build build-fuzz --target "$target" -j "$jobs"
        mkdir -p "build-fuzz/corpus/$target"
        "build-fuzz/bin/$target" -max_total_time="$seconds" "build-fuzz/corpus/$target" "$@"
    }
    fuzz corvex_model_fuzz 20 models/demo/IN
    fuzz lot_status_fuzz 15 tests/engine/golden -max_len=4096
    fuzz batch_file_fuzz 20 -max_len=4096
    fuzz result_tables_fuzz 20 tests/frontend/Results/fixtures -max_len=8192
    smt2020=$(sed -n 's/^SMT2020_DATA_DIR:PATH=//p' build-fuzz/CMakeCache.txt)
    seeds=()
    for d in "$smt2020"/SMT2020_*; do [ -d "$d" ] && seeds+=("$d"); done
    fuzz corvex_testbed_fuzz 20 -max_len=8192 "${seeds[@]}"
fi

./scripts/check-format.sh
