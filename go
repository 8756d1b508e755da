#!/usr/bin/env bash
# The project's one entry point for developers and CI.
#   ./go setup    install the Debian packages of tools/packages.txt that are missing
#   ./go run      build and start gvx
#   ./go test     build with AddressSanitizer and UndefinedBehaviorSanitizer, run every test
#                 (clang in build/asan-clang; GVX_GCC=1: gcc in build/asan)
#   ./go test-benchmarks  build the benchmarks in the test build, to see that they compile
#   ./go ci-time  time `./go test` as CI runs it: a clean clone of the last commit, two cores
#                 (taskset -c 0,1, GVX_JOBS=2), no compiler cache; prints wall and CPU time,
#                 then the ten longest test entries, compile units and links, and the build's
#                 compiles, links and other steps summed
#                 (GVX_CI_CPUS picks other cores, GVX_KEEP=1 keeps the clone, GVX_GCC=1 as
#                 for ./go test)
#   ./go bench    build Release and run the benchmarks
#   (./go test leaves the benchmarks out; .ci/run builds them after the tests)
#   ./go format   apply .clang-format to the sources
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cd "$root"
jobs="${GVX_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Compiler-cache hits across clones and work trees: paths are hashed relative to the tree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

packages() { sed -e 's/#.*//' -e 's/[[:space:]]//g' tools/packages.txt | grep -v '^$'; }

cmd_setup() {
  local missing=()
  for p in $(packages); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: every package is installed"
    return
  fi
  echo "setup: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {  # configure <build dir> <cmake args...>
  local dir="$1"; shift
  local launcher=()
  if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # A folder configured with other settings (an older ./go) is configured again with these.
  local stamp="$dir/gvx-configure-args"
  if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$*" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${launcher[@]}" "$@" >/dev/null
    echo "$*" >"$stamp"
  fi
}

cmd_build_dev() {
  configure build/dev -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build/dev -j "$jobs"
}

cmd_run() {
  cmd_build_dev
  exec build/dev/app/program/gvx "$@"
}

# The test build's folder and its C and C++ compilers.
test_compiler() {
  if [ -n "${GVX_GCC:-}" ] || ! command -v clang++ >/dev/null 2>&1; then
    echo "build/asan gcc g++"
  else
    echo "build/asan-clang clang clang++"
  fi
}

cmd_test() {
  local t0; t0="$(now)"
  # The benchmarks are timed in the Release build; `cmake --build build/asan --target benchmarks`
  # builds them here.
  # Each target's files are compiled in batches (cmake/unity.cmake), and with line tables only:
  # sanitizer reports still name function, file and line, for less to write and link.
  # Programs are linked at a fixed address: a sanitized start relocates much less (CMakeLists.txt).
  # The tests are compiled with clang: it compiles them in about half of gcc's CPU time and its
  # sanitizers check more (pointer overflow, float-to-integer casts, argument order). GVX_GCC=1
  # builds the same tests with gcc in build/asan.
  local dir compiler_c compiler_cxx compiler=()
  read -r dir compiler_c compiler_cxx <<<"$(test_compiler)"
  compiler=(-DCMAKE_C_COMPILER="$compiler_c" -DCMAKE_CXX_COMPILER="$compiler_cxx")
  # The product's code is lightly optimised (-Og), the tests' own files not (CMakeLists.txt).
  configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DGVX_SANITIZE=ON -DGVX_BENCH=OFF -DGVX_UNITY=ON \
    "-DCMAKE_C_FLAGS_DEBUG=-g1 -Og" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -Og" -DGVX_TEST_OPTIMIZE=-O0 \
    -DGVX_FIXED_ADDRESS=ON "${compiler[@]}"
  cmake --build "$dir" -j "$jobs"
  local build_time; build_time="$(elapsed "$t0")"
  local t1; t1="$(now)"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  local rc=0
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs" "$@") || rc=$?
  echo "build: ${build_time} s, tests: $(elapsed "$t1") s"
  return "$rc"
}

cmd_test_benchmarks() {
  local dir; dir="$(test_compiler | cut -d' ' -f1)"
  cmake --build "$dir" --target benchmarks -j "$jobs"
}

# The ten longest test entries (from CTest's log), compile units and links (from Ninja's log) of
# the build folder $1: where the time of a run went.
ci_time_longest() {
  local log="$1/Testing/Temporary/LastTest.log"
  if [ -f "$log" ]; then
    echo "ci-time: longest test entries (s):"
    awk '/^[0-9]+\/[0-9]+ Test: /{name=$3} /^Test time =/{printf "%8.1f  %s\n", $4, name}' "$log" |
      sort -rn | head -10
  fi
  [ -f "$1/.ninja_log" ] || return 0
  # One line per command: a command with several outputs is logged once for each.
  local steps
  steps="$(awk 'NR > 1 { line[$4] = $0 } END { for (o in line) print line[o] }' "$1/.ninja_log" |
    awk '!seen[$1 " " $2 " " $5]++ { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }')"
  echo "ci-time: longest compile units (s):"
  grep -E '\.(o|gch|pch)$' <<<"$steps" | sort -rn | head -10
  echo "ci-time: longest links (s):"
  grep -E '/[^/.]+$|\.so$' <<<"$steps" | sort -rn | head -10
  # Where the build's time went, summed over its steps (seconds each step took, side by side).
  awk '{ kind = "other steps" }
       $2 ~ /\.(o|gch|pch)$/ { kind = "compiles" }
       $2 ~ /\/[^\/.]+$|\.so$/ { kind = "links" }
       { total[kind] += $1; count[kind]++ }
       END { for (k in total) printf "ci-time: %s: %d steps, %.0f s\n", k, count[k], total[k] }' \
    <<<"$steps" | sort
}

cmd_ci_time() {
  local work; work="$(mktemp -d "${TMPDIR:-/tmp}/gvx-ci-time.XXXXXX")"
  git clone -q "$root" "$work/src"
  # The tests find the shared samples beside the checkout.
  if [ -d "$root/../shared" ]; then ln -s "$(cd "$root/../shared" && pwd)" "$work/shared"; fi
  echo "ci-time: $(git -C "$work/src" log -1 --format='%h %s') in $work/src"
  echo "ci-time: load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
  local rc=0
  local TIMEFORMAT="ci-time: %R s wall, %U s user, %S s system CPU"
  # As .ci/run: every test, then the benchmarks built in the test build.
  time (cd "$work/src" && export CCACHE_DISABLE=1 GVX_JOBS=2 &&
    taskset -c "${GVX_CI_CPUS:-0,1}" ./go test "$@" &&
    local t2 && t2="$(now)" &&
    { taskset -c "${GVX_CI_CPUS:-0,1}" ./go test-benchmarks >"$work/benchmarks.log" 2>&1 ||
      { tail -40 "$work/benchmarks.log"; false; }; } &&
    echo "ci-time: benchmarks built: $(elapsed "$t2") s") || rc=$?
  echo "ci-time: load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  ci_time_longest "$work/src/$(cd "$work/src" && test_compiler | cut -d' ' -f1)" || true
  if [ "$rc" -eq 0 ] && [ -z "${GVX_KEEP:-}" ]; then rm -rf "$work"; fi
  return "$rc"
}

cmd_bench() {
  configure build/release -DCMAKE_BUILD_TYPE=Release
  cmake --build build/release -j "$jobs"
  local b
  for b in build/release/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" "$@"
  done
}

cmd_format() {
  git ls-files '*.cpp' '*.h' | xargs -r clang-format -i
}

case "${1:-}" in
  setup) shift; cmd_setup "$@" ;;
  run) shift; cmd_run "$@" ;;
  test) shift; cmd_test "$@" ;;
  test-benchmarks) shift; cmd_test_benchmarks "$@" ;;
  ci-time) shift; cmd_ci_time "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  format) shift; cmd_format "$@" ;;
  *) echo "usage: ./go setup | run | test | test-benchmarks | ci-time | bench | format" >&2; exit 2 ;;
esac
