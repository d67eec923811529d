#!/usr/bin/env bash
# Prints a page of the guide (docs/*.md) as plain text for Notepad: headings
# underlined, code blocks indented, each table row a block (its first cell,
# then each other cell after its column's name), links as their text, no
# markup, paragraphs reflowed at 76 columns; lines ended by CR LF. The
# Windows zip's PROFILES.txt and ERRORS.txt are docs/profiles.md and
# docs/errors.md so written, and tests keep them equal.
#   scripts/guide-text.sh docs/profiles.md > packaging/windows/PROFILES.txt
#   scripts/guide-text.sh docs/errors.md > packaging/windows/ERRORS.txt
set -euo pipefail
page=${1:?usage: scripts/guide-text.sh docs/PAGE.md}

awk '
  # Markup out: `code`, **bold**, [text](link) -> text. The blanks of a
  # code span become \001, so that wrapping never breaks one; glue()
  # turns them back.
  function plain(text,    out, span) {
    out = ""
    while (match(text, /`[^`]*`/)) {
      span = substr(text, RSTART + 1, RLENGTH - 2)
      gsub(/ /, "\001", span)
      out = out substr(text, 1, RSTART - 1) span
      text = substr(text, RSTART + RLENGTH)
    }
    text = out text
    gsub(/\*\*/, "", text)
    while (match(text, /\[[^]]*\]\([^)]*\)/)) {
      link = substr(text, RSTART, RLENGTH)
      sub(/\]\([^)]*\)$/, "", link)
      text = substr(text, 1, RSTART - 1) substr(link, 2) substr(text, RSTART + RLENGTH)
    }
    return text
  }
  function glue(text) {
    gsub(/\001/, " ", text)
    return text
  }
  # Text after a label, wrapped at 76 columns, continued after `cont`.
  function wrap(label, text, cont,    words, n, i, line, out) {
    n = split(text, words, / +/)
    line = label
    for (i = 1; i <= n; i++) {
      if (length(line) + 1 + length(words[i]) > 76 && line != label) {
        out = out line "\n"
        line = cont words[i]
      } else {
        line = line (line == "" ? "" : " ") words[i]
      }
    }
    return glue(out line "\n")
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
  # A paragraph (or list item) reflowed at 76 columns; list items hang.
  function flush() {
    if (para == "") return
    hang = ""
    if (match(para, /^(- |[0-9]+\. )/)) hang = sprintf("%" RLENGTH "s", "")
    printf "%s", wrap("", para, hang)
    para = ""
  }
  /^```/ { flush(); fence = !fence; next }
  fence { print "    " $0; next }
  /^Back to the \[guide\]/ { next }
  /^# / { flush(); printf "%s", underline(glue(plain(substr($0, 3))), "="); next }
  /^## / { flush(); printf "%s", underline(glue(plain(substr($0, 4))), "-"); next }
  /^### / { flush(); printf "%s", underline(glue(plain(substr($0, 5))), "~"); next }
  /^\|---/ { next }
  /^\| / {
    flush()
    if (!table) { table = 1; columns = cells($0, head); next }
    n = cells($0, row)
    printf "%s", wrap("", plain(row[1]), "    ")
    for (i = 2; i <= n; i++) if (row[i] != "") printf "%s", wrap("  " plain(head[i]) ":", plain(row[i]), "    ")
    print ""
    next
  }
  /^$/ { flush(); table = 0; print ""; next }
  /^(- |[0-9]+\. )/ { flush() }
  { table = 0; line = plain($0); sub(/^ +/, "", line); para = para (para == "" ? "" : " ") line }
  END { flush() }
' "$page" | cat -s | sed 's/ *$//; s/$/\r/'
