#!/usr/bin/env bash
# One end-to-end case of the zephrane-convert command line, run as its user would.
#   cli_test.sh CASE ZEPHRANE_CONVERT WORK_FOLDER
set -euo pipefail
case_name=$1 tool=$2 work=$3/$1
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }
# AddressSanitizer reserves terabytes of address space at start, so a build with it cannot run
# under `ulimit -v`, and its allocator ends the process where a plain one throws std::bad_alloc.
sanitized=false
if nm "$tool" 2>/dev/null | grep ' __asan_init' >/dev/null; then sanitized=true; fi
limit_memory() { if ! $sanitized; then ulimit -v 262144; fi; }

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
  too_large)
    # A document larger than the library reads is refused from its size: nothing of it is read
    # or held. Under a limit of 256 MB of address space a read of the file would fail for want
    # of memory rather than be refused as too large; a sparse file costs no disk.
    truncate -s 2147483648 "$work/big.fcpxml"
    mkdir "$work/big.fcpxmld"
    ln "$work/big.fcpxml" "$work/big.fcpxmld/Info.fcpxml"
    for input in "$work/big.fcpxml" "$work/big.fcpxmld"; do
      status=0
      (limit_memory; "$tool" "$input" "$work/out.fcpxml" --version 1.11) 2>"$work/err" ||
        status=$?
      [ "$status" -eq 1 ] || fail "$input: exit status $status: $(cat "$work/err")"
      grep -q 'is refused: document too large: 2147483648 bytes' "$work/err" ||
        fail "$input: $(cat "$work/err")"
      [ ! -e "$work/out.fcpxml" ] || fail "$input: an output was written"
    done
    ;;
  out_of_memory)
    # A document within the size limit that the memory allowed cannot hold is named as such,
    # not as the allocator's exception.
    if $sanitized; then
      echo "out_of_memory: not run with AddressSanitizer, whose allocator aborts instead of throwing"
      exit 0
    fi
    printf '<?xml version="1.0"?>\n<fcpxml version="1.14">\n' >"$work/large.fcpxml"
    truncate -s 600000000 "$work/large.fcpxml"
    for mode in convert check; do
      status=0
      case $mode in
        convert) (ulimit -v 262144; "$tool" "$work/large.fcpxml" "$work/out.fcpxml" --version 1.11) \
                   >"$work/out" 2>"$work/err" || status=$? ;;
        check) (ulimit -v 262144; "$tool" --check "$work/large.fcpxml") >"$work/out" 2>"$work/err" ||
                 status=$? ;;
      esac
      [ "$status" -eq 1 ] || fail "$mode: exit status $status: $(cat "$work/err")"
      grep -qx "\(zephrane-convert: \|error: \)not enough memory to read $work/large.fcpxml" \
        "$work/err" "$work/out" >/dev/null || fail "$mode: $(cat "$work/out" "$work/err")"
      ! grep -q 'bad_alloc' "$work/out" "$work/err" || fail "$mode: $(cat "$work/out" "$work/err")"
    done
    ;;
  frame_sampling_frc)
    # Optical flow FRC exists from 1.12 on: converted for 1.11, a conform-rate and a timeMap
    # holding it carry no frameSampling (its reader sees the default), and standard error names
    # each attribute left out; converted for 1.12 both are kept and nothing is said of them.
    cat >"$work/frc.fcpxml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.12">
    <resources>
        <format id="r1" frameDuration="1/25s" width="1920" height="1080"/>
        <asset id="r2" name="A" start="0s" duration="10s" hasVideo="1" format="r1">
            <media-rep kind="original-media" src="file:///Volumes/Media/A.mov"/>
        </asset>
    </resources>
    <library>
        <event name="Day">
            <project name="Cut">
                <sequence format="r1" duration="10s" tcStart="0s">
                    <spine>
                        <asset-clip ref="r2" offset="0s" name="A" duration="10s">
                            <conform-rate srcFrameRate="24" frameSampling="optical-flow-frc"/>
                            <timeMap frameSampling="optical-flow-frc">
                                <timept time="0s" value="0s"/>
                                <timept time="10s" value="20s"/>
                            </timeMap>
                        </asset-clip>
                    </spine>
                </sequence>
            </project>
        </event>
    </library>
</fcpxml>
XML
    "$tool" "$work/frc.fcpxml" "$work/v111.fcpxml" --version 1.11 2>"$work/err" ||
      fail "1.11: $(cat "$work/err")"
    ! grep -q 'frameSampling' "$work/v111.fcpxml" || fail "1.11: $(grep frameSampling "$work/v111.fcpxml")"
    grep -q '<conform-rate srcFrameRate="24"/>' "$work/v111.fcpxml" || fail "1.11: $(cat "$work/v111.fcpxml")"
    for element in conform-rate timeMap; do
      grep -qx "zephrane-convert: left out for 1.11: 1 $element@frameSampling" "$work/err" ||
        fail "1.11, $element: $(cat "$work/err")"
    done
    "$tool" "$work/frc.fcpxml" "$work/v112.fcpxml" --version 1.12 2>"$work/err" ||
      fail "1.12: $(cat "$work/err")"
    [ "$(grep -c 'frameSampling="optical-flow-frc"' "$work/v112.fcpxml")" -eq 2 ] ||
      fail "1.12: $(cat "$work/v112.fcpxml")"
    ! grep -q 'frameSampling' "$work/err" || fail "1.12: $(cat "$work/err")"
    ;;
  *)
    fail "no such case"
    ;;
esac
