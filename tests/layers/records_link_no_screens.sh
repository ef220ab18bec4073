#!/usr/bin/env bash
# The libraries of records and rules load no screen: neither the screens' libraries nor Qt Widgets (nor the Qt
# modules built on it). Run by ctest: records_link_no_screens.sh LIBRARY...
set -euo pipefail
screens='libtameio_host\.so|libtameio_retail\.so|libQt6Widgets|libQt6PrintSupport|libQt6PdfWidgets|libQt6OpenGLWidgets'
status=0
for library in "$@"; do
  [ -f "$library" ] || { echo "FAIL: $library was not built" >&2; status=1; continue; }
  loaded="$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
  [ -n "$loaded" ] || { echo "FAIL: $library names no library it loads" >&2; status=1; continue; }
  while read -r name; do
    if grep -Eq "^($screens)" <<< "$name"; then
      echo "FAIL: $(basename "$library") loads $name" >&2
      status=1
    fi
  done <<< "$loaded"
done
exit "$status"
