#!/usr/bin/env bash
# Builds the Debian package from the build folder into a scratch folder, unpacks it into a scratch
# root and checks what a site gets: both programs, the desktop entry, the icon, the dependencies.
# usage: package-deb.sh <build folder> <scratch folder>
set -euo pipefail
build=$1
scratch=$2
for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done
rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; exit 1; }
debs=("$scratch"/out/ledvora_*.deb)
[ -f "${debs[0]}" ] || { echo "no ledvora_*.deb in $scratch/out"; ls -R "$scratch/out"; exit 1; }
deb=${debs[0]}
dpkg-deb -x "$deb" "$scratch/root"

fail=0
check() { if ! eval "$2"; then echo "FAILED: $1"; fail=1; fi; }
root=$scratch/root
check "ledvora in /usr/bin" '[ -x "$root/usr/bin/ledvora" ]'
check "espis-sim where the program looks for it" '[ -x "$root/usr/libexec/ledvora/espis-sim" ]'
check "desktop entry" '[ -f "$root/usr/share/applications/ledvora.desktop" ]'
check "desktop entry valid" 'desktop-file-validate "$root/usr/share/applications/ledvora.desktop"'
check "desktop entry starts ledvora" 'grep -qx "Exec=ledvora" "$root/usr/share/applications/ledvora.desktop"'
check "icon" '[ -s "$root/usr/share/icons/hicolor/scalable/apps/ledvora.svg" ]'
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6sql6 libldap qt6-qpa-plugins libqt6sql6-sqlite libqt6sql6-psql poppler-utils; do
  check "depends on $lib ($depends)" '[[ "$depends" == *"$lib"* ]]'
done
check "package name and version" '[ "$(dpkg-deb -f "$deb" Package)" = ledvora ] && [ -n "$(dpkg-deb -f "$deb" Version)" ]'
check "espis-sim runs from the package" '"$root/usr/libexec/ledvora/espis-sim" --help >/dev/null'
[ $fail = 0 ] && echo "package $(basename "$deb") checked"
exit $fail
