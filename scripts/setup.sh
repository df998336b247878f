#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need. Safe to run
# again: it does nothing and says nothing when everything is in place.
set -euo pipefail

packages=(
  g++ cmake ninja-build make pkg-config ccache
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev qt6-translations-l10n
  xvfb xauth x11-utils libxcb1-dev fonts-dejavu-core fonts-liberation2
  twm  # frames windows on a test display, as a desktop does
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libquazip1-qt6-dev libcurl4-openssl-dev libsodium-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev unzip
  libwmf-bin fonts-urw-base35 poppler-utils
  imagemagick  # an independent reader of the report export's pictures
  python3-pyftpdlib  # the loopback FTP server of the settings exchange tests
  libxlsxwriter-dev  # price lists: .xlsx written
  python3-openpyxl python3-xlwt python3-xlrd  # other readers and a writer of the price-list tests
  libgmime-3.0-dev  # mail letters of the package exchange
  libreoffice-writer-nogui  # an independent reader of the letterheads' RTF in their tests
  qt6-declarative-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

echo "Installing: ${missing[*]}"
# The server package asks for a SYSDBA password of its own system-wide
# instance, which the program never uses: give it a random one.
pw=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $pw" |
  "${sudo[@]}" debconf-set-selections
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
