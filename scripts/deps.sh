# Installs, with apt-get, whatever the build, the program and the tests need and is missing.
# Sourced by ./run and ./test.

pravel_packages=(
  cmake ninja-build g++ pkg-config ccache
  clang lld llvm libclang-rt-dev  # the sanitizer build's compiler and linker, and the symbolizer of its stack traces
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils
  libsqlite3-dev  # the database layer reads its SQLite connection's state and error codes
  sqlite3  # the standard tool; the tests check the database file with it as an administrator would
)

# What the program needs when it runs on a desktop, not the build or the tests: xdg-open, which
# opens Help Topics (the help file beside the program) in the web browser.
pravel_run_packages=(
  xdg-utils
)

# Extra arguments are further packages to install (./run passes pravel_run_packages).
pravel_install_deps() {
  local missing=()
  local p
  for p in "${pravel_packages[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# PRAVEL_JOBS caps the build's and ctest's parallel jobs (several builds sharing a machine).
pravel_jobs() {
  if [ -n "${PRAVEL_JOBS:-}" ]; then
    echo "$PRAVEL_JOBS"
  else
    nproc 2>/dev/null || echo 2
  fi
}

# ctest's parallel tests: twice the build's jobs, since the tests spend most of their time
# waiting for the simulated panel and the windows, not computing.
pravel_test_jobs() {
  echo $(( $(pravel_jobs) * 2 ))
}

# The compiler cache, set so that a build of the same sources in another folder (a fresh clone)
# takes what an earlier build compiled: paths below the project folder are hashed relative to
# it, the build folder is left out of the hash, and precompiled headers may be cached. Run from
# the project folder, in the shell that builds.
pravel_ccache_env() {
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
  export CCACHE_PCH_EXTSUM=1
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
}

# The CMake options that put the compiler cache in front of the compilers, behind the launcher
# that lets it serve a build in another folder (scripts/cache-launch).
pravel_launcher() {
  if command -v ccache >/dev/null 2>&1; then
    local launch="$PWD/scripts/cache-launch;ccache"
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=$launch -DCMAKE_C_COMPILER_LAUNCHER=$launch"
  fi
}
