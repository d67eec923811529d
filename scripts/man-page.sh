#!/usr/bin/env bash
# Writes a program's manual page (section 1) from its own --help text, so
# that the two never differ: the usage lines become the SYNOPSIS, the rest
# the DESCRIPTION, shown as the program prints it.
#   scripts/man-page.sh PROGRAM NAME SUMMARY VERSION > NAME.1
set -euo pipefail
program=$1 name=$2 summary=$3 version=$4
help=$("$program" --help)
# roff: a backslash is written \e; a line starting with . or ' would be a
# request, and \& before it keeps it text.
escape() { sed -e 's/\\/\\e/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }
printf '.TH %s 1 "" "%s %s" "User Commands"\n' "$(echo "$name" | tr '[:lower:]' '[:upper:]')" "$name" "$version"
printf '.SH NAME\n%s \\- %s\n' "$name" "$summary"
printf '.SH SYNOPSIS\n.nf\n'
# The usage lines: from the first up to the first empty line.
printf '%s\n' "$help" | awk 'NF == 0 { exit } { print }' | escape
printf '.fi\n.SH DESCRIPTION\n.nf\n'
printf '%s\n' "$help" | awk 'started { print } NF == 0 && !started { started = 1 }' | escape
printf '.fi\n.SH SEE ALSO\n'
printf '%s\n' "The README and the guide in share/doc/tervalunx of the installation (/opt/tervalunx/share/doc/tervalunx as the installing page has it)."
