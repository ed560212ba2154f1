#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Kamiro needs.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake make pkg-config git
  # clang with the sanitizers' runtimes (address, undefined behaviour, thread) for make test's
  # second and third builds, and clang-format for its layout check.
  clang clang-format libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcli11-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev libglx-dev
  libpng-dev zlib1g-dev libjpeg62-turbo-dev libexif-dev libgif-dev libwmf-dev
  libfontconfig-dev libfreetype-dev
  # HEIF/AVIF, WebP and TIFF readers. Debian 12's libheif has its HEVC (libde265) and AV1 (dav1d,
  # aom) decoders built in, not as plugins; the tests make and check pictures with the codec tools.
  libheif-dev libde265-0 libdav1d6 libaom3 libwebp-dev libtiff-dev
  libheif-examples libavif-bin webp libtiff-tools python3-tifffile python3-numpy
  libdeflate-dev
  # Colour-managed input: Little CMS converts embedded profiles to sRGB (and the Lab swatches of
  # palette files); the tests and benchmarks make tagged pictures with its tools and colord's
  # Adobe RGB and ProPhoto RGB profiles.
  liblcms2-dev liblcms2-utils colord-data
  # The decoding worker's system-call filter.
  libseccomp-dev
  # Vector posters: the tests render SVG and PDF back to pixels.
  librsvg2-bin poppler-utils
  fonts-dejavu-core fontconfig
  imagemagick python3-pil
  desktop-file-utils appstream
  hyperfine time
  optipng
  dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
