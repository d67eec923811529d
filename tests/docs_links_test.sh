#!/usr/bin/env bash
# Every relative link of the README and the guide (docs/*.md) reaches a file
# of the tree, and every #anchor a heading of its page (GitHub's anchors:
# lower case, punctuation dropped, blanks as "-"). Code blocks are passed over.
#   tests/docs_links_test.sh SOURCE_DIR
set -euo pipefail
cd "${1:?usage: docs_links_test.sh SOURCE_DIR}"

# The anchors of a page's headings, one per line.
anchors() {
  awk '/^```/ { fence = !fence; next }
       !fence && /^#+ / { h = tolower($0); sub(/^#+ /, "", h); gsub(/[^a-z0-9 _-]/, "", h); gsub(/ /, "-", h); print h }' "$1"
}

failed=0
for page in README.md ARCHITECTURE.md docs/*.md; do
  dir=$(dirname "$page")
  while IFS= read -r link; do
    target=${link%%#*}
    anchor=
    [[ $link == *"#"* ]] && anchor=${link#*#}
    file=$page
    [ -n "$target" ] && file=$dir/$target
    if [ ! -e "$file" ]; then
      echo "$page: the link ($link) reaches no file ($file)"
      failed=1
    elif [ -n "$anchor" ] && ! anchors "$file" | grep -qxF -- "$anchor"; then
      echo "$page: the link ($link) names no heading of $file"
      failed=1
    fi
  done < <(awk '/^```/ { fence = !fence; next }
                !fence { while (match($0, /\]\([^)]*\)/)) { print substr($0, RSTART + 2, RLENGTH - 3); $0 = substr($0, RSTART + RLENGTH) } }' "$page" |
           grep -v -E '^(https?|mailto):')
done
[ "$failed" -eq 0 ] && echo "every link of the README and the guide resolves"
exit "$failed"
