#!/usr/bin/env bash
# Builds the Debian package into a scratch folder, unpacks it into a temporary root
# (dpkg-deb -x, no root rights needed) and checks what a player installing it gets: the game,
# its resources (the picture hints included), the desktop entry and icon, the run-time
# dependencies; then starts the unpacked game headless from there, offline, on its built-in
# catalogue: Start opens the tutorial, and a picture hint shows in each edition. Run again with
# one unpacked picture removed, the game must miss it: it really reads its own resources, not
# the source tree's. Exits 77 (skipped) where cpack or dpkg-deb is missing.
#
# usage: package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
for tool in cpack dpkg-deb; do
  if ! command -v "$tool" >/dev/null; then
    echo "no $tool here: skipped"
    exit 77
  fi
done

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack did not make the package"; }
deb="$(ls "$scratch"/out/*.deb)"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libsdl2-2.0-0 libsdl2-ttf libmpg123 libcurl4 fonts-ipafont-gothic xdg-utils; do
  [[ "$depends" == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done
for file in usr/games/enazo usr/share/applications/enazo.desktop usr/share/icons/hicolor/512x512/apps/enazo.png \
            usr/share/games/enazo/resources/localizable/Localizable.strings \
            usr/share/games/enazo/resources/image/top/bg.png usr/share/games/enazo/resources/image_en/top/bg.png \
            usr/share/games/enazo/resources/image/hint/s01_living_4.png \
            usr/share/games/enazo/resources/image_en/hint/s01_living_4.png; do
  [ -e "$root/$file" ] || fail "the package has no /$file"
done
grep -qx 'Exec=/usr/games/enazo' "$root/usr/share/applications/enazo.desktop" || fail "desktop entry Exec"
grep -qx 'Icon=enazo' "$root/usr/share/applications/enazo.desktop" || fail "desktop entry Icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$root/usr/share/applications/enazo.desktop" || fail "desktop entry is not valid"
fi

# Start, then a screenshot of the first section a new player plays: the built-in tutorial.
cat >"$scratch/play.script" <<SCRIPT
wait 3
tap 320 200
wait 2
screenshot $scratch/play.png
SCRIPT
play() {
  XDG_DATA_HOME="$scratch/data-$1" SDL_AUDIODRIVER=dummy "$root/usr/games/enazo" --headless --lang en \
    --config-host http://127.0.0.1:1 --consent-host http://127.0.0.1:1 --script "$scratch/play.script" \
    >"$scratch/$1.log" 2>&1
}
play installed || { cat "$scratch/installed.log"; fail "the installed game did not run"; }
[ -s "$scratch/play.png" ] || fail "no screenshot from the installed game"
if grep -q "not found" "$scratch/installed.log"; then
  cat "$scratch/installed.log"
  fail "the installed game misses files"
fi
grep -q 'ステージ0_1' "$scratch/data-installed/enazo/analytics.log" ||
  fail "the installed game never reached the tutorial: $(cat "$scratch/data-installed/enazo/analytics.log")"

# Offline, the installed game's picture hint shows: the picture comes with the package.
SDL_AUDIODRIVER=dummy /usr/bin/python3 "$(dirname "$0")/../tests/run/image_hint_test.py" "$build" --offline "$root/usr/games/enazo" \
  >"$scratch/hint.log" 2>&1 || { cat "$scratch/hint.log"; fail "the installed game showed no picture hint offline"; }

rm "$root/usr/share/games/enazo/resources/image_en/top/bg.png"
play stripped || true
grep -q "top/bg.png" "$scratch/stripped.log" || fail "the installed game did not read its own resources"
echo "package $(basename "$deb") installs and plays"
