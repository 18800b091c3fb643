#!/usr/bin/env bash
# Sets up a fresh Debian machine and builds Ledvora.
#   tools/setup.sh run   install what the program needs, build, start it on the embedded default
#   tools/setup.sh test  install what the tests need too, build, run every test with ctest
# LEDVORA_WERROR=ON makes compiler warnings errors (the CI sets it); LEDVORA_JOBS limits parallel jobs.
set -euo pipefail
mode=${1:-run}
shift || true
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

runtime_packages=(cmake g++ make ccache pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libldap-dev libsqlite3-dev libpq-dev libxlsxwriter-dev fonts-dejavu-core qt6-translations-l10n
  libpoppler-qt6-dev poppler-utils libzbar-dev zlib1g-dev libqrencode-dev libsane-dev libkrb5-dev libsasl2-dev
  libsasl2-modules-gssapi-mit)
test_packages=(postgresql slapd ldap-utils libbenchmark-dev xvfb xauth dpkg-dev desktop-file-utils
  qpdf zbar-tools openbox x11-utils python3-openpyxl
  libreoffice-calc-nogui krb5-kdc krb5-admin-server krb5-user)

packages=("${runtime_packages[@]}")
[ "$mode" = test ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=${LEDVORA_JOBS:-$(nproc 2>/dev/null || echo 2)}
# The tests and the bench are built only for the tests; ccache keeps objects between builds.
testing=OFF
[ "$mode" = test ] && testing=ON
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEDVORA_WERROR="${LEDVORA_WERROR:-OFF}" \
  -DBUILD_TESTING=$testing "${launcher[@]}" >/dev/null
cmake --build build -j"$jobs"

case "$mode" in
  run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
      echo "Ledvora: no display found; starting offscreen (set DISPLAY to see the window)." >&2
      export QT_QPA_PLATFORM=offscreen
    fi
    exec build/src/ledvora "$@"
    ;;
  test)
    cd build
    exec ctest --output-on-failure -j"$jobs" "$@"
    ;;
  *)
    echo "usage: tools/setup.sh run|test" >&2
    exit 2
    ;;
esac
