#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and `make run` need.
# Idempotent: asks apt only for what is missing, so a second run is quick and silent.
#
# Usage: install-deps.sh [bench]
#   bench  also installs what `make bench` alone needs: the toolkits of the
#          windows the program is measured against (bench/README.md).
set -euo pipefail

WITH_BENCH=0
for arg in "$@"; do
  case $arg in
    bench) WITH_BENCH=1 ;;
    *)
      echo "usage: $0 [bench]" >&2
      exit 2
      ;;
  esac
done

PACKAGES=(
  build-essential cmake pkg-config
  libx11-dev libxtst-dev
  libxkbcommon-dev libxkbcommon-x11-dev libxcb1-dev libxcb-shm0-dev libxcb-randr0-dev libxcb-xkb-dev xkb-data x11-xkb-utils
  libcairo2-dev libpango1.0-dev fontconfig
  libjpeg62-turbo-dev
  fonts-liberation fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb openbox i3-wm tint2 xdotool imagemagick x11-utils
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db lintian dpkg-dev file librsvg2-bin
  weston xwayland
  libwayland-dev libwayland-bin wayland-protocols sway grim
  libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus-x11 python3-pyatspi
  orca
  libsystemd-dev
  xdg-desktop-portal xdg-desktop-portal-gtk gsettings-desktop-schemas dconf-cli
  xsettingsd
  libjpeg-turbo-progs
  libcups2-dev cups-daemon cups-client printer-driver-cups-pdf poppler-utils
  locales libxml2-utils
  gettext fonts-noto-cjk
  python3-xlib dbus-daemon dbus-bin
)

# The benchmark's own: the bare SDL2 window (the reference), the GTK 3
# window, and the measuring helper's Xlib and XTest. The program links
# none of them.
BENCH_PACKAGES=(
  libsdl2-dev libgtk-3-dev libx11-dev libxtst-dev
)
if [ "$WITH_BENCH" = 1 ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
