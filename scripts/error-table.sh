#!/usr/bin/env bash
# Prints the table of docs/errors.md ("When a run shows an error") as plain text for
# Notepad (ERRORS.txt in the Windows zip): one block per text the sensor
# prints, its cells wrapped at 76 columns, lines ended by CR LF. A test keeps
# the committed file equal to this script's output.
#   scripts/error-table.sh [docs/errors.md] > packaging/windows/ERRORS.txt
set -euo pipefail
page=${1:-"$(dirname "$0")/../docs/errors.md"}

{
  printf 'What the sensor prints, what it means and what to do\n'
  printf '====================================================\n\n'
  printf 'In PrtgXml an error is shown as the sensor'"'"'s message. In ConText and\n'
  printf 'MessageStatistic an error of the run is a "# Error: " line, a start-up\n'
  printf 'error (1002 to 1007) the bare line as below. Run tervalunx-check.exe --plc\n'
  printf 'with the sensor'"'"'s own parameters in the sensor'"'"'s folder: its report\n'
  printf 'confirms the cause ("Check says" below). The profile syntax is in\n'
  printf 'PROFILES.txt.\n'
  awk '
    # text after a label, wrapped at 76 columns, continued four blanks in
    function wrap(label, text,    words, n, i, line, out) {
      n = split(text, words, / +/)
      line = label
      for (i = 1; i <= n; i++) {
        if (length(line) + 1 + length(words[i]) > 76 && line != label) {
          out = out line "\n"
          line = "    " words[i]
        } else {
          line = line (line == label && label == "" ? "" : " ") words[i]
        }
      }
      return out line "\n"
    }
    /^\| The sensor prints/ { table = 1; next }
    table && /^\|---/ { next }
    table && /^\|/ {
      line = $0
      sub(/^\| /, "", line); sub(/ \|$/, "", line)
      sub(/ \|$/, "", line)  # an empty last cell
      n = split(line, cell, / \| /)
      for (i = 1; i <= n; i++) gsub(/`/, "", cell[i])
      printf "\n%s", wrap("", cell[1])
      printf "%s", wrap("  Means:", cell[2])
      printf "%s", wrap("  Do:", cell[3])
      if (n >= 4 && cell[4] != "") printf "%s", wrap("  Check says:", cell[4])
      next
    }
    table && !/^\|/ { exit }
  ' "$page"
} | sed 's/ *$//; s/$/\r/'
