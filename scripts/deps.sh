# Installs, with apt-get, whatever the build, the program and the tests need and is missing.
# Sourced by ./run and ./test.

pravel_packages=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth poppler-utils
  libsqlite3-dev  # the database layer reads its SQLite connection's state and error codes
  sqlite3  # the standard tool; the tests check the database file with it as an administrator would
)

pravel_install_deps() {
  local missing=()
  local p
  for p in "${pravel_packages[@]}"; do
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

pravel_launcher() {
  if command -v ccache >/dev/null 2>&1; then
    echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  fi
}
