#!/usr/bin/env bash
# One end-to-end case of the korvelsync command line, run as its user would.
#   cli_test.sh CASE KORVELSYNC TESTDATA WORK_FOLDER
# Every case starts from empty settings and cache folders of its own under WORK_FOLDER.
set -euo pipefail
case_name=$1 tool=$2 testdata=$3 work=$4/$1
rm -rf "$work"
mkdir -p "$work/config/KorvelSync" "$work/cache"
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
settings=$XDG_CONFIG_HOME/KorvelSync/defaults.json
fail() { echo "FAIL ($case_name): $*" >&2; exit 1; }

case $case_name in
  help_on_stdout)
    "$tool" --help >"$work/out" 2>"$work/err" || fail "exit status $?"
    grep -q '^Usage: korvelsync scan' "$work/out" || fail "no usage on stdout"
    [ ! -s "$work/err" ] || fail "help wrote to stderr"
    grep -q 'ltc.channelIndex' "$work/out" || fail "settings keys missing from the help"
    ;;
  version)
    "$tool" --version >"$work/out" || fail "exit status $?"
    grep -Eq '^korvelsync [0-9]+\.[0-9]+\.[0-9]+$' "$work/out" || fail "$(cat "$work/out")"
    ;;
  usage_error_exit_2)
    status=0; "$tool" scan --fast "$testdata/bwf-real" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "exit status $status"
    grep -q "unknown option '--fast'" "$work/err" || fail "no message"
    ;;
  output_error)
    # A result that cannot be written is a failure with a message, for the scan and for help.
    for args in "scan --audio $testdata/bwf-real/zoom-f8" "--help" "--version"; do
      status=0; "$tool" $args >/dev/full 2>"$work/err" || status=$?
      [ "$status" -eq 1 ] || fail "'$args' > /dev/full: exit status $status"
      grep -q 'cannot write the result: No space left on device' "$work/err" || fail "$(cat "$work/err")"
    done
    ;;
  several_folders)
    # Two sound folders and the same folder twice: every file once.
    "$tool" scan --audio "$testdata/bwf-real/sounddevices" --audio "$testdata/bwf-real/zoom-f8" \
      --audio "$testdata/bwf-real/zoom-f8/../zoom-f8" >"$work/out" 2>"$work/err" || fail "exit status $?"
    grep -q 'Found 0 video and 9 audio files' "$work/err" || fail "$(cat "$work/err")"
    [ "$(grep -c '"customName"' "$work/out")" -eq 9 ] || fail "not nine wild tracks"
    grep -q '"customName": "A101_1"' "$work/out" || fail "sounddevices missing"
    grep -q '"customName": "Scene_1_2AG-T001_Tr1"' "$work/out" || fail "zoom-f8 missing"
    ;;
  control_characters)
    # A file named with terminal escapes reaches neither stream raw.
    mkdir -p "$work/media"
    printf 'not audio' >"$work/media/"$'\e[31mred\e[0m\x9b.wav'
    "$tool" scan "$work/media" >"$work/out" 2>"$work/err" || fail "exit status $?"
    ! grep -q $'\e' "$work/out" "$work/err" || fail "an escape reached the terminal"
    ! LC_ALL=C grep -q $'\x9b' "$work/out" "$work/err" || fail "a broken byte reached the terminal"
    grep -qF 'warning: ' "$work/err" || fail "no warning for the unreadable file"
    grep -qF '\x1B[31mred\x1B[0m\x9B.wav: nothing could be read' "$work/err" || fail "$(cat "$work/err")"
    ;;
  settings_unknown_and_nested)
    printf '{"ltc": {"enabled": true}, "ltc.enable": true, "ltc.channelIndex": "two"}' >"$settings"
    "$tool" scan --audio "$testdata/bwf-real/zoom-f8" >/dev/null 2>"$work/err" || fail "exit status $?"
    grep -q "setting 'ltc' is a nested object" "$work/err" || fail "nested object not named"
    grep -q "unknown setting 'ltc.enable'" "$work/err" || fail "unknown key not named"
    grep -q "setting 'ltc.channelIndex' is not a whole number" "$work/err" || fail "bad value not named"
    ;;
  settings_syntax_error)
    printf '{"ltc.enabled": true,}' >"$settings"
    "$tool" scan --audio "$testdata/bwf-real/zoom-f8" >/dev/null 2>"$work/err" || fail "exit status $?"
    grep -q "Cannot parse $settings" "$work/err" || fail "$(cat "$work/err")"
    grep -q "moved to $settings.corrupt" "$work/err" || fail "where the file went is not said"
    ;;
  four_scans_at_once)
    # Four scans of four folders sharing one probe cache keep every entry.
    for roll in 1 2 3 4; do
      mkdir -p "$work/roll$roll"
      cp "$testdata"/bwf-real/sounddevices/*.WAV "$testdata"/bwf-real/zoom-f8/*.WAV "$work/roll$roll/"
    done
    pids=()
    for roll in 1 2 3 4; do
      "$tool" scan "$work/roll$roll" >/dev/null 2>"$work/err$roll" & pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || fail "a scan failed"; done
    cache_file="$XDG_CACHE_HOME/KorvelSync/Korvel Plintar/ProbeCache/probe-cache.json"
    entries=$(grep -o '"fileSize"' "$cache_file" | wc -l)
    [ "$entries" -eq 36 ] || fail "$entries of 36 entries in the shared cache"
    ;;
  *)
    fail "unknown case"
    ;;
esac
