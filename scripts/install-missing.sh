#!/usr/bin/env bash
# Installs the Debian packages that are missing, with apt-get when run as
# root; otherwise names them and fails. Quiet unless apt-get fails: then its
# output is shown.
#   scripts/install-missing.sh [CHECK=]PACKAGE...
# CHECK is a command name or an absolute path: the package counts as present
# when the command is found or the path exists. Without CHECK the package's
# own name is looked for as a command.
set -euo pipefail
need=()
for wanted in "$@"; do
  check=${wanted%%=*} package=${wanted#*=}
  case $check in
    /*) [ -e "$check" ] && continue ;;
    *) command -v "$check" >/dev/null && continue ;;
  esac
  need+=("$package")
done
[ ${#need[@]} -gt 0 ] || exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing: ${need[*]}; install them (apt-get install --no-install-recommends ${need[*]}) or run this as root" >&2
  exit 1
fi
echo "== installing Debian packages: ${need[*]} (quiet unless it fails; on a fresh system a few minutes)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  echo "apt-get could not install: ${need[*]}" >&2
  exit 1
fi
