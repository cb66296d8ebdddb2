#!/usr/bin/env bash
# One end-to-end case of the zephrane-convert command line, run as its user would.
#   cli_test.sh CASE ZEPHRANE_CONVERT WORK_FOLDER
set -euo pipefail
case_name=$1 tool=$2 work=$3/$1
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

case $case_name in
  closed_stdout)
    # Every mode that prints on standard output fails, with the reason on standard error, when
    # what it prints cannot be written there: started with standard output closed, or on a full
    # device. A check's exit status would otherwise stand for a report nobody got, and that of a
    # refused document stays a failure with the write's reason named as well.
    printf '<?xml version="1.0"?>\n<fcpxml version="1.14"/>\n' >"$work/good.fcpxml"
    printf '<?xml version="1.0"?>\n<fcpxml version="1.14"><resources>\n' >"$work/broken.fcpxml"
    for mode in "--check $work/good.fcpxml" "--check $work/broken.fcpxml" --help --version; do
      # The same command with its output open is the reference: it prints and ends as usual.
      "$tool" $mode >"$work/out" 2>"$work/err" || [ "$mode" = "--check $work/broken.fcpxml" ] ||
        fail "$mode: exit status $? with standard output open: $(cat "$work/err")"
      [ -s "$work/out" ] || fail "$mode: printed nothing with standard output open"
      for redirect in closed full; do
        status=0
        case $redirect in
          closed) "$tool" $mode >&- 2>"$work/err" || status=$? ;;
          full) "$tool" $mode >/dev/full 2>"$work/err" || status=$? ;;
        esac
        [ "$status" -eq 1 ] || fail "$mode, stdout $redirect: exit status $status"
        case $redirect in
          closed) reason='Bad file descriptor' ;;
          full) reason='No space left on device' ;;
        esac
        grep -qx "zephrane-convert: cannot write the result: $reason" "$work/err" ||
          fail "$mode, stdout $redirect: $(cat "$work/err")"
      done
    done
    # A closed standard input changes nothing.
    "$tool" --check "$work/good.fcpxml" <&- >"$work/out" 2>"$work/err" || fail "stdin closed: $(cat "$work/err")"
    grep -qx 'reads' "$work/out" || fail "stdin closed: $(cat "$work/out")"
    ;;
  *)
    fail "no such case"
    ;;
esac
