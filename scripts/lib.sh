# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="$ROOT/build"

# What building and running the two programs needs (scripts/run).
PACKAGES=(build-essential cmake ninja-build qt6-base-dev libgl-dev fonts-dejavu-core qt6-translations-l10n libgcrypt20-dev)
# What the tests, benchmarks and fuzz targets need besides (scripts/test): the
# real-window test runs the program on Xvfb and drives it with xdotool and xclip.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb xdotool xclip x11-utils appstream desktop-file-utils)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The Windows build (scripts/build-windows): the mingw-w64 cross compiler,
# GoogleTest's sources to build the tests with it, zip for the portable zip.
WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix libgtest-dev zip libgcrypt-mingw-w64-dev libgpg-error-mingw-w64-dev)
# What runs the Windows tests (scripts/test-windows): a 64-bit wine is enough.
WINE_PACKAGES=(wine wine64 xvfb xdotool xclip imagemagick)

install_missing() {
  install_packages "${PACKAGES[@]}" "$@"
}

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# ccache, when a developer has it, makes rebuilds in several clones cheap; CI does without.
launcher() {
  if command -v ccache >/dev/null; then echo "-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"; fi
}

build() {
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release $(launcher) "$@"
  cmake --build "$BUILD"
}
