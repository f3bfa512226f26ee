# Sourced by the build scripts: the compiler cache and how many compiles run at once.
root="${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"

# A batched compile with the sanitizers takes up to 2 GB: no more compiles at once than the memory holds.
if [ -z "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
  mem_gb=$(awk '/MemTotal/ {print int($2 / 1048576)}' /proc/meminfo)
  jobs=$((mem_gb / 2))
  [ "$jobs" -gt "$(nproc)" ] && jobs=$(nproc)
  [ "$jobs" -lt 1 ] && jobs=1
  export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
fi

# Runs a command under a virtual X server when there is one, so that window tests and benchmarks see the
# same screen on every machine.
with_display() {
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  else
    env -u DISPLAY "$@"
  fi
}
