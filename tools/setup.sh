#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need; does nothing when all are there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-l10n-tools qt6-tools-dev
  libmspack-dev zlib1g-dev libgsf-1-dev libssl-dev libdeflate-dev
  libqt6sql6-sqlite
  libgtest-dev libgmock-dev libbenchmark-dev
  cabextract gcab xvfb xauth xdg-utils hyperfine
  fonts-dejavu-core qt6-translations-l10n
  clang libclang-rt-14-dev
  dpkg-dev lintian desktop-file-utils appstream man-db librsvg2-bin
  shared-mime-info libglib2.0-bin
  qt6-image-formats-plugins
  poppler-utils
)
# DOSSIER_WITH_OFFICE=1: a headless word processor with its Python bridge for the cases that
# drive LibreOffice (CI sets it; plain `make test` skips them). The headless writer conflicts with
# the desktop one, so it is taken only where libreoffice-writer is not installed.
if [ "${DOSSIER_WITH_OFFICE:-0}" = 1 ]; then
  packages+=(python3-uno)
  dpkg-query -W -f='${Status}' libreoffice-writer 2>/dev/null | grep -q 'install ok installed' \
    || packages+=(libreoffice-writer-nogui)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]})) || exit 0
echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
