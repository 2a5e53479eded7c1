#!/bin/sh
# Writes the admin tool's manual page, gzipped: its --help turned into man macros by
# help_to_man.awk, then the sections written by hand.
#   admin_page.sh ZACHET_ADMIN VERSION OUTPUT.1.gz
set -e
here=$(dirname "$0")
help=$("$1" --help)
printf '%s\n' "$help" |
  awk -v version="$2" -v date= \
    -v name='set up the classroom database of the zachet testing programs' \
    -f "$here/help_to_man.awk" |
  cat - "$here/zachet-admin.1.tail" | gzip -9n > "$3.tmp"
mv "$3.tmp" "$3"
