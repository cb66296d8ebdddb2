#!/usr/bin/env bash
# The application's start to its first painted window opens none of the libraries that are
# loaded on first use (video decoding, text recognition, HTTP, the keyring): they bring some
# fifty libraries with them and would slow every start.
#   app_libraries_test.sh APP WORK_DIR
set -euo pipefail
APP=$1 WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK/config" "$WORK/data" "$WORK/cache" "$WORK/runtime"
chmod 700 "$WORK/runtime"
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache XDG_RUNTIME_DIR=$WORK/runtime
export QT_QPA_PLATFORM=offscreen
LD_DEBUG=files "$APP" --report-first-paint >"$WORK/out" 2>"$WORK/loads" || {
  echo "app_libraries_test: the application failed to start" >&2
  tail -20 "$WORK/loads" >&2
  exit 1
}
grep -q '^first-paint-ms' "$WORK/out" || { echo "app_libraries_test: no first paint was reported" >&2; exit 1; }
opened=$(grep -Eo 'file=[^ ]*(libavformat|libavcodec|libtesseract|libcurl|libsecret)[^ ]*' "$WORK/loads" | sort -u || true)
if [ -n "$opened" ]; then
  echo "app_libraries_test: the start opened $opened" >&2
  exit 1
fi
echo "app_libraries_test: the start opened none of the libraries loaded on first use"
