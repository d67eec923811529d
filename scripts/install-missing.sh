#!/usr/bin/env bash
# Installs the given Debian packages with apt-get when run as root; otherwise
# names them and fails. Quiet unless apt-get fails: then its output is shown.
# Nothing to do without arguments.
#   scripts/install-missing.sh package...
set -euo pipefail
[ $# -gt 0 ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing: $*; install them (apt-get install --no-install-recommends $*) or run this as root" >&2
  exit 1
fi
echo "installing: $*"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "apt-get could not install: $*" >&2
  exit 1
fi
