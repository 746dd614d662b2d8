#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz in build-fuzz/ and runs each for SECONDS (default
# 30), as many at once as there are processors. Each starts from its seed corpus in
# tests/fuzz/corpus/<target>/ plus what earlier runs found (build-fuzz/fuzz/corpus/<target>/).
# An input that shows a fault is kept in build-fuzz/fuzz/artifacts/<target>/ and the script fails.
#
#   tests/fuzz/run_fuzzers.sh 600      # ten minutes per target
#
# Needs clang++ and clang's fuzzer runtime (Debian: libclang-rt-14-dev, installed here when
# missing and possible); without them it says so and exits 0.
set -uo pipefail
seconds=${1:-30}
cd "$(dirname "$0")/../.."

# The sanitizer settings of the caller (CI sends reports to log files) would hide the fuzzers'
# own reports; each run prints its findings itself.
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

# Whether clang can link a fuzzer.
fuzzer_runtime_works() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
  clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1
  local ok=$?
  rm -rf "$probe"
  return $ok
}

if ! fuzzer_runtime_works; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "fuzz: installing clang's fuzzer runtime (libclang-rt-14-dev)"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang libclang-rt-14-dev >/dev/null 2>&1 ||
      { apt-get update -q >/dev/null 2>&1 &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q clang libclang-rt-14-dev >/dev/null 2>&1; }
  fi
  if ! fuzzer_runtime_works; then
    echo "fuzz: SKIPPED: clang++ with its fuzzer runtime (libclang-rt-14-dev) is not available"
    exit 0
  fi
fi

cmake -S . -B build-fuzz -DZEM_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build build-fuzz -j"$(nproc)" --target fuzz_targets >/dev/null || {
  echo "fuzz: the fuzz targets do not build" >&2
  exit 1
}

out=build-fuzz/fuzz
# Per-target options: lines longer than the channel's read size need inputs above 4 KB; whole
# network files (the built-in one is 648 KB) need a limit above the largest, here the 1 MB up to
# which the network target pads a file to its header's size, and its flag byte.
options_for() {
  case "$1" in
    fuzz_text_channel) echo "-max_len=20000" ;;
    fuzz_network) echo "-max_len=1048577" ;;
    fuzz_position) echo "-dict=tests/fuzz/fuzz_position.dict" ;;
    *) echo "" ;;
  esac
}

# Seeds made from the checkout's files rather than kept twice: the built-in network, behind the
# network target's flag byte (0: the bytes as they are).
seed_files() {
  mkdir -p "$out/seeds/fuzz_network"
  { printf '\000'; cat data/zem.nnue; } >"$out/seeds/fuzz_network/builtin_network.bin"
}

run_one() {
  local name=$1
  mkdir -p "$out/corpus/$name" "$out/artifacts/$name" "$out/seeds/$name"
  # shellcheck disable=SC2046
  "$out/$name" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name/" $(options_for "$name") \
    "$out/corpus/$name" "tests/fuzz/corpus/$name" "$out/seeds/$name" >"$out/$name.log" 2>&1
}

seed_files

targets=()
for source in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
jobs=$(nproc)
declare -A pids
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$name" &
  pids[$name]=$!
done

status=0
for name in "${targets[@]}"; do
  wait "${pids[$name]}"
  result=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/$name.log" | tail -1)
  if [ "$result" = 0 ]; then
    echo "fuzz: $name: ${executions:-0} executions in ${seconds} s, no fault"
  else
    status=1
    echo "fuzz: $name: FAULT after ${executions:-?} executions (input in $out/artifacts/$name/):" >&2
    grep -E "ERROR|fuzz check failed|SUMMARY|^    #[0-9]" "$out/$name.log" | head -30 >&2
  fi
done
exit $status
