#!/usr/bin/env bash
# Installs the given Debian packages with apt-get when run as root; otherwise
# names them and fails. Nothing to do without arguments.
#   scripts/install-missing.sh package...
set -euo pipefail
[ $# -gt 0 ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing: $*; install them (apt-get install --no-install-recommends $*) or run this as root" >&2
  exit 1
fi
echo "installing: $*"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
