#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang and libFuzzer (in build-fuzz)
# and runs each for SECONDS (default 60), one after the other. Inputs that
# grow the coverage are kept in build-fuzz/corpus/<target>; an input that
# breaks a property or crashes is written as build-fuzz/crash-* and stops the
# run with the target's message.
#
#   tools/fuzz.sh [SECONDS] [TARGET ...]     e.g. tools/fuzz.sh 300 help_fuzz
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(key_decoder_fuzz pictures_fuzz help_fuzz file_name_fuzz)
fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORB_FUZZ=ON -DORB_TESTS=OFF -DORB_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}"
for t in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$t"
  mkdir -p "$corpus"
  # the help reader starts from the topics of the shipped help file, one
  # input each (the whole file is too slow an input to mutate)
  if [ "$t" = help_fuzz ] && [ ! -e "$corpus/topic-1" ]; then
    awk -v dir="$corpus" '/^@@/ { n++ } { print > (dir "/topic-" (n ? n : 0)) }' help/ORBHELP.HLP
  fi
  max_len=4096
  echo "== $t for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build-fuzz/$t" -max_total_time="$seconds" -max_len="$max_len" -artifact_prefix=build-fuzz/ "$corpus"
done
