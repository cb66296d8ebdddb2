#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks and the sample-media
# scripts need. Idempotent and quiet when everything is already present.
set -euo pipefail

PACKAGES=(
  # toolchain and test frameworks
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  # FCPXML model: XML, exact rationals, named-group regex
  libxml2-dev libxml2-utils libgmp-dev libpcre2-dev libicu-dev
  # core: JSON, crypto/random, HTTP, keychain
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libsecret-1-dev
  # keyring tests: a private session bus and a keyring daemon to store tokens in
  dbus-daemon gnome-keyring
  # media: containers and decoding, audio files, FFT, text recognition
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libsndfile1-dev libfftw3-dev libtesseract-dev tesseract-ocr-eng tesseract-ocr-deu libleptonica-dev
  # fixtures and reference tools; the face the slate-detection tests draw their slates with
  ffmpeg sox libltc-dev libltc11 mediainfo fonts-dejavu-core
  # scripts/bench.sh checks the benchmarks' figures against their goals
  python3
  # Smart Audio tests: reference loudness meter, synthetic speech
  libebur128-dev espeak-ng
  # desktop application: Qt 6 Widgets, the Inter faces (the kit and its tests draw with them),
  # the icon theme, pitch-corrected playback, the font configuration it reads at start, and a
  # virtual X server (with xwininfo) for its start test and screenshots
  qt6-base-dev qt6-multimedia-dev qt6-svg-dev qt6-qpa-plugins libgl-dev libxkbcommon-dev libfontconfig-dev
  libsoundtouch-dev fonts-inter adwaita-icon-theme xvfb xauth x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
