# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

PACKAGES=(
  build-essential cmake pkg-config python3
  qt6-base-dev qt6-declarative-dev
  libgtest-dev libbenchmark-dev
  unicode-data groff-base python3-jieba
  libacl1-dev acl
  libxxhash-dev python3-xxhash
  python3-html5lib
  fonts-wqy-microhei
  qt6-translations-l10n
)
# Only for running the window: the web buttons hand addresses to xdg-open;
# Qt's own texts (context menus, message box buttons) in Chinese.
RUN_PACKAGES=(xdg-utils qt6-translations-l10n)
# For the page tests: the ruby page opened in Debian's headless chromium,
# driven over its DevTools socket.
TEST_PACKAGES=(chromium python3-websocket)
# For building the Debian package and checking it.
# dh-python and python3-all: python3-lumetra's dependencies and byte code.
PACKAGE_PACKAGES=(debhelper dh-python python3-all fakeroot lintian appstream desktop-file-utils)

ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)" = "install ok installed" ] || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}
