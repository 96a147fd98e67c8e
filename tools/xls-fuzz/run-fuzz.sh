#!/bin/sh
# Builds the load fuzzer with clang (sanitizers on the engine too) and runs it,
# seeded with the sample workbooks. Usage: tools/xls-fuzz/run-fuzz.sh [seconds] [load|legacy]
set -e
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${1:-900}
target=${2:-load}
CC=clang CXX=clang++ cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGRIDLIFT_FUZZ=ON -DGRIDLIFT_BUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target "xls-$target-fuzzer" sheetengine-legacy-reader -j8
corpus="$build/fuzz-corpus-$target"
mkdir -p "$corpus"
testdata=${GRIDLIFT_SHARED_TESTDATA:-$src/../shared/testdata}
if [ "$target" = legacy ]; then
    [ -d "$testdata/xlsx/xls" ] && cp -n "$testdata"/xlsx/xls/*.xls "$corpus"/ 2>/dev/null || true
else
    [ -d "$testdata/xlsx" ] && cp -n "$testdata"/xlsx/*.xlsx "$testdata"/xlsx/xls/*.xls "$corpus"/ 2>/dev/null || true
fi
exec "$build/bin/xls-$target-fuzzer" "$corpus" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=2048 \
    -timeout=20 -print_final_stats=1
