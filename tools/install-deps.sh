#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail
pkgs=(cmake g++ make pkg-config libsqlite3-dev sqlite3 libncurses-dev libgtest-dev libgmock-dev
      libbenchmark-dev tmux
      # the printing tests run a private spooler: cupsd, lp/lpstat/lpadmin, and
      # the socket backend of their test printer (in the package cups)
      cups-daemon cups-client cups
      # PDF files of print jobs: cairo, and the monospaced font they are drawn
      # in; the tests read the files back with pdftotext and pdftoppm
      libcairo2-dev fontconfig fonts-dejavu-core poppler-utils
      # the server storage: libpq, and a server for its tests (initdb, pg_ctl)
      libpq-dev postgresql)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The tests of the server storage run a private PostgreSQL server, which
# refuses to run as root: as root, it runs as this unprivileged user.
if [ "$(id -u)" -eq 0 ] && ! id orbtest >/dev/null 2>&1; then
  useradd --system --no-create-home --shell /usr/sbin/nologin orbtest
fi
