#!/bin/sh
# A manual page as plain text with CR LF line ends, for the Windows package:
# man-to-text.sh PAGE.1 PAGE.txt
set -eu
groff -man -Tascii -P-c -P-b -P-u -P-o "$1" 2>/dev/null | sed 's/$/\r/' > "$2"
