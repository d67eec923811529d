#!/usr/bin/env bash
# Prints a page of the guide (docs/*.md) as plain text for Notepad: headings
# underlined, code blocks indented, each table row a block (its first cell,
# then each other cell after its column's name), links as their text, no
# markup; lines ended by CR LF. The Windows zip's PROFILES.txt is
# docs/profiles.md so written, and a test keeps the two equal.
#   scripts/guide-text.sh docs/profiles.md > packaging/windows/PROFILES.txt
set -euo pipefail
page=${1:?usage: scripts/guide-text.sh docs/PAGE.md}

awk '
  # Markup out: `code`, **bold**, [text](link) -> text.
  function plain(text) {
    gsub(/`/, "", text)
    gsub(/\*\*/, "", text)
    while (match(text, /\[[^]]*\]\([^)]*\)/)) {
      link = substr(text, RSTART, RLENGTH)
      sub(/\]\([^)]*\)$/, "", link)
      text = substr(text, 1, RSTART - 1) substr(link, 2) substr(text, RSTART + RLENGTH)
    }
    return text
  }
  # Text after a label, wrapped at 76 columns, continued four blanks in.
  function wrap(label, text,    words, n, i, line, out) {
    n = split(text, words, / +/)
    line = label
    for (i = 1; i <= n; i++) {
      if (length(line) + 1 + length(words[i]) > 76 && line != label) {
        out = out line "\n"
        line = "    " words[i]
      } else {
        line = line (line == "" ? "" : " ") words[i]
      }
    }
    return out line "\n"
  }
  function underline(text, c,    s) {
    s = text
    gsub(/./, c, s)
    return text "\n" s "\n"
  }
  function cells(line, out) {
    sub(/^\| /, "", line); sub(/ \|$/, "", line); sub(/ \|$/, "", line)
    return split(line, out, / \| /)
  }
  /^```/ { fence = !fence; next }
  fence { print "    " $0; next }
  /^Back to the \[guide\]/ { next }
  /^# / { printf "%s", underline(plain(substr($0, 3)), "="); next }
  /^## / { printf "%s", underline(plain(substr($0, 4)), "-"); next }
  /^### / { printf "%s", underline(plain(substr($0, 5)), "~"); next }
  /^\|---/ { next }
  /^\| / {
    if (!table) { table = 1; columns = cells($0, head); next }
    n = cells($0, row)
    printf "%s", wrap("", plain(row[1]))
    for (i = 2; i <= n; i++) if (row[i] != "") printf "%s", wrap("  " plain(head[i]) ":", plain(row[i]))
    print ""
    next
  }
  { table = 0; print plain($0) }
' "$page" | cat -s | sed 's/ *$//; s/$/\r/'
