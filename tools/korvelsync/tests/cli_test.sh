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
# ffmpeg for the media a case makes: the same bytes on every machine (see the script).
fixture_ffmpeg() { bash "$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/scripts/fixture-ffmpeg.sh" "$@"; }
# Whether two scan results are the same byte for byte, but for the identifiers matching gives
# its groups on every run (each named by its place).
same_result() {
  python3 - "$1" "$2" <<'PY'
import json, sys
def text(path):
    text = open(path, encoding="utf-8").read()
    for place, group in enumerate(json.loads(text)["groups"]):
        text = text.replace(group["id"], f"group {place}")
    return text
sys.exit(text(sys.argv[1]) != text(sys.argv[2]))
PY
}
# Whether two scan results are the same but for every identifier (files probed anew get new ones).
same_but_identifiers() { diff <(grep -v '"id":' "$1") <(grep -v '"id":' "$2") >/dev/null; }
# Root reads and writes anything: as root, "${as_user[@]}" runs a command as the unprivileged
# user (and the work folder is opened to it); otherwise it runs the command as it is.
prepare_unprivileged_user() {
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${as_user[@]}" true 2>/dev/null ||
      fail "running as root, and setpriv cannot switch to the unprivileged user 65534: run the tests as a user other than root, or as root allowed to switch users"
    chmod -R a+rwX "$work"
  fi
}
# The README's sample shooting day (needs SAMPLE_MEDIA_TOOL in the environment).
sample_shoot() {
  [ -x "${SAMPLE_MEDIA_TOOL:-}" ] || fail "SAMPLE_MEDIA_TOOL is not set"
  bash "$(dirname "$0")/../../../scripts/make-sample-media.sh" "$1" 2>/dev/null || fail "sample media failed"
}

# The sample shoot and a take of scene 14 whose recording ends in seven seconds of room noise.
shoot_with_room_tone() {
  sample_shoot "$1"
  "$SAMPLE_MEDIA_TOOL" "$1/sound/240315_T05_14-1.wav" --start 10:04:00:00 --seconds 12 \
    --scene 14 --take 1 --channels 2 --quiet-from 5 || fail "sample recording failed"
  fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=24000/1001" \
    -t 3 -timecode 10:04:01:00 -c:v mpeg4 "$1/camera/A001C004_240315.mov" || fail "ffmpeg failed"
}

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
  libraries_loaded_on_use)
    # Video decoding, HTTP, the keyring and text recognition load when a feature needs them:
    # neither the version nor a scan of recordings alone opens them; a camera file opens video
    # decoding.
    loaded() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -Eo 'file=[^ ]*(libavformat|libcurl|libsecret|libtesseract)[^ ]*' | sort -u || true; }
    [ -z "$(loaded "$tool" --version)" ] || fail "--version loads $(loaded "$tool" --version)"
    [ -z "$(loaded "$tool" scan --audio "$testdata/bwf-real")" ] ||
      fail "a scan of recordings loads $(loaded "$tool" scan --audio "$testdata/bwf-real")"
    mkdir -p "$work/camera"
    fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=25" -t 1 \
      -timecode 10:00:00:00 -c:v mpeg4 "$work/camera/A001C001.mov" || fail "ffmpeg failed"
    loaded "$tool" scan --video "$work/camera" | grep -q libavformat || fail "a camera scan did not load libavformat"
    # Each output is taken whole before it is searched: under pipefail, a `grep -q` that stops
    # at its first match can end the writer with SIGPIPE and fail the pipeline.
    camera=$("$tool" scan --video "$work/camera") || fail "the camera scan failed"
    grep -q '"frameRate"' <<<"$camera" || fail "the camera file was not probed"
    ;;
  probe_after_rescan)
    # A scan that probes new files after a rescan answered from the probe cache gives the
    # records a scan with no cache gives (linear timecode read here).
    echo '{"ltc.enabled": true}' >"$settings"
    mkdir -p "$work/day"
    cp "$testdata"/bwf-real/zoom-f8/*.WAV "$work/day/"
    fixture_ffmpeg -f lavfi -i "sine=frequency=440:duration=1" \
      "$work/day/plain.wav" || fail "ffmpeg failed"
    records() { python3 -c 'import json, sys; print(json.dumps(sorted(json.load(sys.stdin)["audios"], key=lambda a: a["url"]), sort_keys=True))'; }
    "$tool" scan "$work/day" >/dev/null 2>&1 || fail "the first scan failed"
    "$tool" scan "$work/day" >"$work/warm.json" 2>"$work/err" || fail "the rescan failed: $(cat "$work/err")"
    cp "$work/day/plain.wav" "$work/day/plain-2.wav"
    "$tool" scan "$work/day" 2>/dev/null | records >"$work/after-rescan" || fail "the scan after a rescan failed"
    XDG_CACHE_HOME=$work/no-cache "$tool" scan "$work/day" 2>/dev/null | records >"$work/cold" || fail "the cold scan failed"
    [ "$(wc -l <"$work/cold")" -eq 1 ] && grep -q 'plain-2.wav' "$work/cold" || fail "no records"
    # Identifiers aside: each file's record is made afresh without a cache.
    sed -E 's/"id": "[^"]*"//g' "$work/after-rescan" >"$work/a"; sed -E 's/"id": "[^"]*"//g' "$work/cold" >"$work/b"
    cmp -s "$work/a" "$work/b" || fail "a probe after a rescan gave other records than a cold scan"
    ;;
  video_library_missing)
    # A camera clip read while the video libraries cannot be opened is listed without what only
    # they read, and is not kept in the probe cache: the next scan with them reads it whole.
    mkdir -p "$work/camera" "$work/broken-library"
    fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=25" -t 1 \
      -timecode 10:00:00:00 -c:v mpeg4 "$work/camera/A001C001.mov" || fail "ffmpeg failed"
    soname=$(XDG_CACHE_HOME=$work/no-cache LD_DEBUG=files "$tool" scan --video "$work/camera" 2>&1 >/dev/null |
      grep -Eo 'file=libavformat\.so\.[0-9]+' | head -1 | cut -d= -f2)
    [ -n "$soname" ] || fail "libavformat's name not found"
    echo "not a library" >"$work/broken-library/$soname"
    LD_LIBRARY_PATH=$work/broken-library "$tool" scan --video "$work/camera" >"$work/without" 2>"$work/err" ||
      fail "the scan without the video libraries failed: $(cat "$work/err")"
    grep -q 'A001C001' "$work/without" || fail "the clip is not listed"
    ! grep -q '"frameRate"' "$work/without" || fail "a frame rate without the video libraries"
    ! grep -rqs 'A001C001' "$work/cache" || fail "a record read without the video libraries was kept"
    "$tool" scan --video "$work/camera" >"$work/with" 2>"$work/err" || fail "exit status $?"
    grep -q '"frameRate"' "$work/with" || fail "the clip was not read whole once the libraries were back"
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
    grep -q "it was left as it is, and the settings take their defaults" "$work/err" || fail "what became of the file is not said"
    [ -e "$settings" ] && [ ! -e "$settings.corrupt" ] || fail "the application's file was moved by the command line"
    ;;
  metadata_merge)
    # A camera clip without sound and its row in a metadata file: merged, report on stderr.
    mkdir -p "$work/media"
    fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=25" \
      -t 1 -timecode 10:00:00:00 -c:v mpeg4 "$work/media/A001_C001.mov" || fail "ffmpeg failed"
    printf 'Heading\r\nFPS\t25\r\n\r\nColumn\r\nName\tScene\tTake\tSensor FPS\r\n\r\nData\r\nA001_C001\t12A\t3\t50\r\n' >"$work/log.ale"
    "$tool" scan --metadata "$work/log.ale" "$work/media" >"$work/out" 2>"$work/err" || fail "exit status $?"
    grep -q 'ALE geladen: 1 von 1 Clips zugeordnet$' "$work/err" || fail "$(cat "$work/err")"
    grep -q '"clipName": "12A-3"' "$work/out" || fail "clip name not merged"
    grep -q '"Sensor FPS": "50"' "$work/out" || fail "row not merged"
    grep -q '"sensorFrameRate": 50' "$work/out" || fail "sensor rate not merged"
    # Matched by the column the settings name; a CSV field with quotes and a comma.
    printf '{"ale.matchField": "column", "ale.matchColumn": "Camroll"}' >"$settings"
    printf '\xef\xbb\xbfName,Camroll,Notes\r\nx,A001_C001,"a ""quoted"", note"\r\n' >"$work/rows.csv"
    "$tool" scan --metadata "$work/rows.csv" "$work/media" >"$work/out" 2>"$work/err" || fail "exit status $?"
    ! grep -q 'setting' "$work/err" || fail "the match settings were not taken: $(cat "$work/err")"
    grep -q 'ALE geladen: 1 von 1 Clips zugeordnet$' "$work/err" || fail "$(cat "$work/err")"
    grep -qF '"Notes": "a \"quoted\", note"' "$work/out" || fail "quoted field not read"
    printf '{"ale.matchField": "column"}' >"$settings"
    "$tool" scan --metadata "$work/rows.csv" "$work/media" >"$work/out" 2>"$work/err" || fail "exit status $?"
    grep -q 'ALE geladen: 0 von 1 Clips zugeordnet — Match-Einstellung prüfen (aktuell: Spalte „Tape“)$' \
      "$work/err" || fail "$(cat "$work/err")"
    # A file that cannot be read ends the run before the scan.
    printf 'Name\nA001_C001\n' >"$work/one.csv"
    status=0; "$tool" scan --metadata "$work/one.csv" "$work/media" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status"
    grep -q "cannot read metadata file '.*one.csv': No column header found in the file" "$work/err" \
      || fail "$(cat "$work/err")"
    ! grep -q 'Found' "$work/err" || fail "scanned anyway"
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
  scan_removes_settings_copies)
    # A scan removes the settings copies earlier versions left in the temporary folder (a
    # folder "korvelsync-XXXXXX" holding only settings) while it scans, and nothing else there;
    # its result is the result of a scan with nothing to remove.
    export TMPDIR=$work/tmp; mkdir -p "$TMPDIR"
    "$tool" scan --audio "$testdata/bwf-real" >"$work/clean.json" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    mkdir -p "$TMPDIR/korvelsync-Ab12Cd" "$TMPDIR/korvelsync-Ef34Gh" "$TMPDIR/korvelsync-other"
    printf '{"lockit.clientSecret": "s3cret"}' >"$TMPDIR/korvelsync-Ab12Cd/defaults.json"
    touch "$TMPDIR/korvelsync-Ab12Cd/.defaults.json.tmp-123"
    printf '{}' >"$TMPDIR/korvelsync-Ef34Gh/defaults.json"; touch "$TMPDIR/korvelsync-Ef34Gh/notes.txt"
    "$tool" scan --audio "$testdata/bwf-real" >"$work/out.json" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    [ "$(ls -A "$TMPDIR" | sort | tr '\n' ' ')" = "korvelsync-Ef34Gh korvelsync-other " ] \
      || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
    cmp -s "$work/clean.json" "$work/out.json" || fail "the result differs from a scan with nothing to remove"
    # A scanned folder that holds the temporary folder: the copies are gone before the walk, and
    # the result names none of them.
    export TMPDIR=$work/day/tmp; mkdir -p "$TMPDIR/korvelsync-Ij56Kl"
    cp "$testdata"/bwf-real/sounddevices/*.WAV "$work/day/"
    printf '{}' >"$TMPDIR/korvelsync-Ij56Kl/defaults.json"
    "$tool" scan --audio "$work/day" >"$work/day.json" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "left in the scanned temporary folder: $(ls -A "$TMPDIR")"
    ! grep -q "korvelsync-Ij56Kl" "$work/day.json" "$work/err" || fail "the walk met a settings copy"
    ;;
  rescan_same_result)
    # A rescan answered from the probe cache prints byte for byte what the scan that probed the
    # files printed (but for the identifiers matching gives its groups on every run); a scan of
    # many files, which starts itself again for huge pages where the system offers them, prints
    # what one kept from that prints; a file changed since is probed again, as a scan with no
    # cache probes it. The folder holds recorders' Broadcast Wave files (iXML and bext), a plain
    # wave file, a camera clip no recording covers, a file nothing can be read from and 2,000
    # names of one recording.
    day=$work/day
    mkdir -p "$day/camera" "$day/many"
    cp "$testdata"/bwf-real/sounddevices/*.WAV "$testdata"/bwf-real/zoom-f8/*.WAV "$day/"
    chmod u+w "$day"/*.WAV
    fixture_ffmpeg -f lavfi -i "sine=frequency=440:duration=1" \
      "$day/plain.wav" || fail "ffmpeg failed"
    fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=25" -t 1 \
      -timecode 03:00:00:00 -c:v mpeg4 "$day/camera/A001C001.mov" || fail "ffmpeg failed"
    echo "not a recording" >"$day/broken.wav"
    python3 -c 'import os, sys; [os.link(sys.argv[1], f"{sys.argv[2]}/T{i:04d}.WAV") for i in range(2000)]' \
      "$day/A101_3.WAV" "$day/many"
    scan() { "$tool" scan "$day" 2>/dev/null; }
    scan >"$work/cold.json" || fail "the first scan failed"
    grep -q '"frameRate"' "$work/cold.json" || fail "the camera clip was not probed"
    scan >"$work/warm.json" || fail "the rescan failed"
    same_result "$work/cold.json" "$work/warm.json" || fail "the rescan printed another result"
    GLIBC_TUNABLES=glibc.malloc.hugetlb=0 scan >"$work/kept.json" || fail "the kept scan failed"
    same_result "$work/cold.json" "$work/kept.json" || fail "a scan kept from starting again differs"
    printf 'tail' >>"$day/A101_4.WAV"
    scan >"$work/changed.json" || fail "the scan after a change failed"
    same_result "$work/cold.json" "$work/changed.json" && fail "the changed file was not probed again"
    XDG_CACHE_HOME=$work/fresh-cache scan >"$work/fresh.json" || fail "the scan without cache failed"
    # Every file is new to the scan without cache, so only identifiers may differ.
    diff <(grep -v '"id":' "$work/changed.json") <(grep -v '"id":' "$work/fresh.json") >/dev/null ||
      fail "the changed file reads otherwise than without cache"
    ;;
  rescan_kept_result)
    # A rescan of unchanged files under unchanged settings prints, with the same steps on
    # standard error, the result the scan before it printed, kept in the caches; a first scan
    # keeps nothing. Whatever the result follows from changed (a file's contents or times, a file
    # added or removed, a setting, the time zone, the probe cache file), or a kept result
    # damaged, and the folder is scanned again. A result is marked here, once kept, to tell
    # when it answers.
    day=$work/day
    mkdir -p "$day/camera"
    cp "$testdata"/bwf-real/sounddevices/*.WAV "$testdata"/bwf-real/zoom-f8/*.WAV "$day/"
    chmod u+w "$day"/*.WAV
    fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=25" -t 1 \
      -timecode 03:00:00:00 -c:v mpeg4 "$day/camera/A001C001.mov" || fail "ffmpeg failed"
    scan() { "$tool" scan "$day" >"$work/$1.json" 2>"$work/$1.err" || fail "scan $1: exit status $?"; }
    kept() { find "$work/cache" -name '*.scan'; }
    mark() {
      [ -n "$(kept)" ] || fail "no result kept before: $1"
      python3 - "$(kept)" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
at = data.rindex(b'"audios"')
open(sys.argv[1], "wb").write(data[:at] + b'"AUDIOS"' + data[at + 8:])
PY
    }
    answered() { grep -q '"AUDIOS"' "$work/$1.json"; }
    scan first
    [ -z "$(kept)" ] || fail "a first scan kept its result"
    scan second
    [ -n "$(kept)" ] || fail "the rescan kept nothing"
    scan third
    cmp -s "$work/second.json" "$work/third.json" || fail "the kept result differs"
    cmp -s "$work/second.err" "$work/third.err" || fail "other steps: $(cat "$work/third.err")"
    grep -q "^Probing audio files: 10/10$" "$work/third.err" || fail "$(cat "$work/third.err")"
    mark first; scan marked
    answered marked || fail "the kept result did not answer"
    # Each change, then a scan made again; the next one (the first that answers every file from
    # the probe cache as it finds it) keeps its result, which is marked for the next change.
    again() {  # NAME
      scan "$1"
      answered "$1" && fail "answered after: $1"
      python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$work/$1.json" || fail "$1: not JSON"
      scan "$1-rescan"
      answered "$1-rescan" && fail "answered after a rescan: $1"
      mark "$1"
    }
    touch "$day/A101_3.WAV"; again touched
    python3 - "$day/A101_4.WAV" <<'PY'
import os, sys
path = sys.argv[1]
info = os.stat(path)
data = bytearray(open(path, "rb").read())
data[-1] ^= 1  # the same size, its modification time put back
open(path, "wb").write(data)
os.utime(path, ns=(info.st_atime_ns, info.st_mtime_ns))
PY
    again same_size_and_time
    cp "$day/A101_3.WAV" "$day/added.WAV"; again added
    rm "$day/added.WAV"; again removed
    echo '{"eventName": "Other day"}' >"$settings"; again setting
    cache=$(find "$work/cache" -name probe-cache.json)
    cp "$cache" "$work/copy" && mv "$work/copy" "$cache"; again cache_replaced
    TZ=Asia/Tokyo scan zone; answered zone && fail "answered in another time zone"
    # Back in the zone before, every file is probed again (the probe cache keeps the zone its
    # dates were read in), and the rescan after keeps its result.
    scan kept_again; answered kept_again && fail "answered back in the zone before"
    scan kept_again-rescan; mark kept_again
    scan answered_again; answered answered_again || fail "the kept result did not answer again"
    # A run that writes a project makes its scan whole.
    "$tool" scan "$day" --save-project "$work/day.korvelsync" >"$work/project.json" 2>/dev/null ||
      fail "the scan with a project failed"
    answered project && fail "a scan writing a project was answered"
    # A result that cannot be written is named as for any scan.
    status=0; "$tool" scan "$day" >/dev/full 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "> /dev/full: exit status $status"
    grep -q 'cannot write the result: No space left on device' "$work/err" || fail "$(cat "$work/err")"
    # A kept result cut short answers nothing, and the scan goes on.
    truncate -s 300 "$(kept)"; scan cut
    answered cut && fail "a damaged kept result answered"
    same_result "$work/cut.json" "$work/kept_again.json" ||
      fail "the scan after a damaged kept result differs"
    ;;
  room_tone)
    # The sample shoot and a take of scene 14 whose recording ends in seven seconds of room
    # noise: one room-tone file beside the document, exported as an approved wild track;
    # scenes 12A and 12B have no quiet stretch and are named.
    shoot=$work/shoot
    shoot_with_room_tone "$shoot"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    mkdir -p "$work/out"
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --room-tone \
      --out "$work/out/day.fcpxml" --settings "$work/run.json" >"$work/summary" 2>"$work/err" \
      || fail "exit status $?: $(cat "$work/err")"
    [ "$(cd "$work/out" && ls -- *=Atmo.wav)" = "14=Atmo.wav" ] || fail "room-tone files: $(ls "$work/out")"
    grep -q "no room tone for scene 12A: " "$work/err" || fail "scene 12A not named: $(cat "$work/err")"
    grep -q "no room tone for scene 12B: " "$work/err" || fail "scene 12B not named"
    ! grep -q "no room tone for scene 14" "$work/err" || fail "scene 14 named"
    [ "$(ffprobe -v error -show_entries stream=codec_name,channels,sample_rate,duration -of csv=p=0 \
        "$work/out/14=Atmo.wav")" = "pcm_f32le,48000,1,7.000000" ] || fail "not 7 s of mono float"
    doc=$work/out/day.fcpxml
    xmllint --noout --dtdvalid "$testdata/fcpxml-dtd/FCPXMLv1_14.dtd" "$doc" || fail "not valid"
    ref=$(xmllint --xpath 'string(//asset[@name="14=Atmo"]/@id)' "$doc" || true)
    [ -n "$ref" ] || fail "no room-tone asset"
    xmllint --xpath 'string(//asset[@name="14=Atmo"]/media-rep/@src)' "$doc" | grep -q '/out/14' \
      || fail "the asset is not the file beside the document"
    [ "$(xmllint --xpath "count(//event/asset-clip[@ref=\"$ref\" and @name=\"14=Atmo\" and @audioRole=\"effects.atmosphere\" and @duration!=\"0s\"])" "$doc")" = 1 ] \
      || fail "no room-tone clip"
    ;;
  export_metadata)
    # An ALE row for one camera clip: its scene and take win over the recording's iXML in the
    # clip's scene and shot fields; the note stays the recording's (the field mapping carries
    # notes of the metadata service only) and so does the name (named by the recording's scene
    # and take). The other camera on that take keeps 12A.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf 'Heading\r\nFPS\t23.976\r\n\r\nColumn\r\nName\tScene\tTake\tNotes\r\n\r\nData\r\nA001C001_240315\t7\t4\tboom in shot\r\n' >"$work/day.ale"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --metadata "$work/day.ale" \
      --out "$work/day.fcpxml" --settings "$work/run.json" >"$work/summary" 2>"$work/err" \
      || fail "exit status $?: $(cat "$work/err")"
    grep -q 'ALE geladen: 1 von 5 Clips zugeordnet' "$work/err" || fail "$(cat "$work/err")"
    doc=$work/day.fcpxml
    xmllint --noout --dtdvalid "$testdata/fcpxml-dtd/FCPXMLv1_14.dtd" "$doc" || fail "not valid"
    field() {  # field CAMERA_FILE_BASE_NAME KEY: a metadata field of that camera's synchronized clip
      xmllint --xpath "string(//event/sync-clip[metadata/md[@key=\"com.apple.proapps.studio.reel\" and @value=\"$1\"]]/metadata/md[@key=\"$2\"]/@value)" "$doc"
    }
    name=$(xmllint --xpath 'string(//event/sync-clip[metadata/md[@value="A001C001_240315"]]/@name)' "$doc" || true)
    [ "$name" = "12A-1 Cam A" ] || fail "clip name '$name'"
    [ "$(field A001C001_240315 com.apple.proapps.studio.scene)" = 7 ] || fail "scene not merged"
    [ "$(field A001C001_240315 com.apple.proapps.studio.shot)" = 4 ] || fail "take not merged"
    [ "$(field A001C001_240315 com.apple.proapps.metadataField.note)" = "A: Scene 12A, Take 1, Tape SAMPLE" ] \
      || fail "note: $(field A001C001_240315 com.apple.proapps.metadataField.note)"
    [ "$(field B001C002_240315 com.apple.proapps.studio.scene)" = 12A ] || fail "other camera changed"
    [ "$(field B001C002_240315 com.apple.proapps.studio.shot)" = 1 ] || fail "other camera's take changed"
    ;;
  export_twice_cache)
    # Two exports of the sample shoot with the Smart Audio run: the second leaves no new file
    # in the caches folder (the command line plays nothing and renders nothing to play).
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "standard"}' >"$work/run.json"
    for run in 1 2; do
      "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day$run.fcpxml" \
        --settings "$work/run.json" >"$work/summary$run" 2>"$work/err$run" \
        || fail "export $run: exit status $?: $(cat "$work/err$run")"
      (cd "$XDG_CACHE_HOME" && find . -type f | sort) >"$work/cache$run"
    done
    grep -q 'Analysing audio' "$work/err1" || fail "no Smart Audio run: $(cat "$work/err1")"
    diff "$work/cache1" "$work/cache2" >"$work/new" || fail "new cache files: $(cat "$work/new")"
    ! grep -q mixdown "$work/cache2" || fail "a mixdown was rendered: $(cat "$work/cache2")"
    ;;
  routing_report)
    # An export with the Smart Audio run on a machine where nothing ran before leaves the
    # routing report in the diagnostics folder of the application's data folder, with the
    # blocks of every analysed clip.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "standard"}' >"$work/run.json"
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day.fcpxml" \
      --settings "$work/run.json" >"$work/summary" 2>"$work/err" \
      || fail "exit status $?: $(cat "$work/err")"
    report="$XDG_DATA_HOME/KorvelSync/Korvel Plintar/diagnostics/korvel_routing_debug.txt"
    [ -s "$report" ] || fail "no routing report: $(find "$work" -name '*.txt')"
    grep -q '=== FINAL CONSOLIDATED BLOCKS' "$report" || fail "no blocks in the report"
    grep -q '^Block list' "$report" || fail "no block list in the report"
    ;;
  corrected_recording_redelivered)
    # A corrected recording delivered over the old one with its size and dates kept (`cp -p`
    # of a file given the old one's dates, as a re-delivery keeps them) is probed again by the
    # next scan: the new timecode is printed, not the old one from the caches.
    shoot=$work/shoot
    sample_shoot "$shoot"
    take=$shoot/sound/240315_T02_12A-2.wav
    timecode_of_take() { python3 -c 'import json, sys
for a in json.load(sys.stdin)["audios"]:
    if a["filename"] == "240315_T02_12A-2.wav": print(a["startTimecodeString"])'; }
    for run in 1 2; do
      "$tool" scan --audio "$shoot/sound" 2>"$work/err" >"$work/scan$run.json" || fail "scan $run: $(cat "$work/err")"
    done
    [ "$(timecode_of_take <"$work/scan2.json")" = "09:59:58:00" ] || fail "the first timecode: $(timecode_of_take <"$work/scan2.json")"
    mkdir -p "$work/corrected"
    "$SAMPLE_MEDIA_TOOL" "$work/corrected/240315_T02_12A-2.wav" --start 11:59:58:00 --seconds 4 \
      --scene 12A --take 2 --channels 3 || fail "sample recording failed"
    [ "$(stat -c %s "$take")" = "$(stat -c %s "$work/corrected/240315_T02_12A-2.wav")" ] || fail "the corrected take's size differs"
    touch -r "$take" "$work/corrected/240315_T02_12A-2.wav"
    cp -p "$work/corrected/240315_T02_12A-2.wav" "$take"
    "$tool" scan --audio "$shoot/sound" 2>"$work/err" >"$work/scan3.json" || fail "the rescan: $(cat "$work/err")"
    [ "$(timecode_of_take <"$work/scan3.json")" = "11:59:58:00" ] || fail "the rescan printed $(timecode_of_take <"$work/scan3.json")"
    # A time zone change is seen too: the same answer as a scan with no caches in that zone.
    TZ=JST-9 "$tool" scan --audio "$shoot/sound" 2>/dev/null >"$work/zone.json" || fail "the scan in another zone failed"
    TZ=JST-9 XDG_CACHE_HOME=$work/fresh "$tool" scan --audio "$shoot/sound" 2>/dev/null >"$work/zone-fresh.json" || fail "the fresh scan failed"
    diff <(grep -v '"id":' "$work/zone.json") <(grep -v '"id":' "$work/zone-fresh.json") >/dev/null ||
      fail "the scan in another zone reads otherwise than without caches"
    ;;
  cache_files_not_regular)
    # A FIFO, or a link to one, where the probe cache or a kept scan result belongs is passed
    # over with a warning: scan and export finish. (A hang fails: each run has a time limit.)
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    probe_cache="$XDG_CACHE_HOME/KorvelSync/Korvel Plintar/ProbeCache/probe-cache.json"
    results="$XDG_CACHE_HOME/KorvelSync/Korvel Plintar/ScanResults"
    mkfifo "$work/fifo"
    scan() { timeout 120 "$tool" scan --audio "$shoot/sound" 2>"$work/err" >"$work/out.json"; }
    # put_in_place fifo|link PATH: a FIFO, or a link to one, where PATH's file belongs.
    put_in_place() { rm -f "$2"; if [ "$1" = fifo ]; then mkfifo "$2"; else ln -s "$work/fifo" "$2"; fi; }
    scan || fail "the first scan: $?"
    cp "$work/out.json" "$work/expected.json"
    for place in fifo link; do
      put_in_place $place "$probe_cache"
      scan || fail "scan with a $place for the probe cache: exit $?"
      grep -q 'probe cache passed over' "$work/err" || fail "no warning for a $place: $(cat "$work/err")"
      # Every file is probed again, so only identifiers may differ.
      same_but_identifiers "$work/expected.json" "$work/out.json" || fail "another result with a $place for the probe cache"
      timeout 120 "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day-$place.fcpxml" \
        --settings "$work/run.json" >/dev/null 2>"$work/err" || fail "export with a $place for the probe cache: exit $?"
      grep -q 'probe cache passed over' "$work/err" || fail "export: no warning for a $place: $(cat "$work/err")"
    done
    # The kept scan result: a rescan keeps one, then a FIFO and a link to one take its place.
    rm -f "$probe_cache"
    scan && scan || fail "scans to keep a result"
    kept=$(find "$results" -name '*.scan' | head -1)
    [ -n "$kept" ] || fail "no scan result kept"
    for place in fifo link; do
      put_in_place $place "$kept"
      scan || fail "scan with a $place for the kept result: exit $?"
      grep -q 'kept scan result passed over' "$work/err" || fail "no warning for a kept $place: $(cat "$work/err")"
      same_but_identifiers "$work/expected.json" "$work/out.json" || fail "another result with a $place kept"
    done
    ;;
  cache_truncated_while_read)
    # The probe cache truncated in place, again and again, while scans and exports read it:
    # every run ends as it should, none by a signal.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    probe_cache="$XDG_CACHE_HOME/KorvelSync/Korvel Plintar/ProbeCache/probe-cache.json"
    "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" >/dev/null 2>&1 || fail "the first scan failed"
    cp "$probe_cache" "$work/whole.json"
    ( while [ ! -e "$work/stop" ]; do : >"$probe_cache"; cat "$work/whole.json" >"$probe_cache"; done ) &
    truncating=$!
    for run in $(seq 1 12); do
      status=0
      if [ $((run % 2)) = 0 ]; then
        timeout 120 "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" >/dev/null 2>"$work/err" || status=$?
      else
        timeout 120 "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day$run.fcpxml" \
          --settings "$work/run.json" >/dev/null 2>"$work/err" || status=$?
      fi
      [ $status = 0 ] || { touch "$work/stop"; wait $truncating; fail "run $run: exit $status: $(tail -3 "$work/err")"; }
    done
    touch "$work/stop"; wait $truncating
    ;;
  caches_folder_others_write)
    # A caches folder another user could write (or made by one) is not used: one warning line,
    # no cache file written, and a probe cache planted there is not read.
    shoot=$work/shoot
    sample_shoot "$shoot"
    "$tool" scan --audio "$shoot/sound" >"$work/expected.json" 2>/dev/null || fail "the first scan failed"
    probe_cache="$XDG_CACHE_HOME/KorvelSync/Korvel Plintar/ProbeCache/probe-cache.json"
    # The planted cache says every recording starts an hour later.
    sed 's/"startTimecodeString":"10:/"startTimecodeString":"11:/g' "$probe_cache" >"$work/planted"
    cmp -s "$probe_cache" "$work/planted" && fail "nothing planted"
    cp "$work/planted" "$probe_cache"
    chmod 0777 "$XDG_CACHE_HOME/KorvelSync"
    for run in 1 2; do
      "$tool" scan --audio "$shoot/sound" >"$work/out$run.json" 2>"$work/err$run" || fail "scan $run: $(cat "$work/err$run")"
      [ "$(grep -c 'caches not used' "$work/err$run")" = 1 ] || fail "not one warning: $(cat "$work/err$run")"
      grep -q "KorvelSync' can be written by other users" "$work/err$run" || fail "the reason: $(cat "$work/err$run")"
      same_but_identifiers "$work/expected.json" "$work/out$run.json" || fail "scan $run read the planted cache"
    done
    cmp -s "$work/planted" "$probe_cache" || fail "the refused cache was written"
    [ -z "$(find "$XDG_CACHE_HOME" -name '*.scan')" ] || fail "a scan result was kept in the refused folder"
    ;;
  outputs_never_replace_inputs)
    # An output naming one of the run's inputs (also through a link or a second name), a FIFO
    # or a link to one is refused before anything is written: exit 1, every byte kept.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    printf '{"ltc.enabled": false}' >"$settings"
    printf 'Name,Scene\nA001C001_240315,12A\n' >"$work/rows.csv"
    "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" --metadata "$work/rows.csv" \
      --save-project "$work/day.korvelsync" >/dev/null 2>"$work/err" || fail "scan --save-project: $(cat "$work/err")"
    mkfifo "$work/pipe"
    ln -s "$work/pipe" "$work/link-to-pipe"
    ln -s "$shoot/camera/A001C001_240315.mov" "$work/link-to-clip.mov"
    ln "$shoot/sound/240315_T01_12A-1.wav" "$work/second-name.wav"
    fingerprint() { find "$shoot" "$work/run.json" "$settings" "$work/rows.csv" "$work/day.korvelsync" \
      "$work/second-name.wav" -type f -print0 | sort -z | xargs -0 md5sum; }
    before=$(fingerprint)
    folders=(--video "$shoot/camera" --audio "$shoot/sound" --metadata "$work/rows.csv")
    for out in "$shoot/camera/A001C001_240315.mov" "$shoot/sound/240315_T01_12A-1.wav" \
               "$work/link-to-clip.mov" "$work/second-name.wav" "$work/rows.csv" "$work/run.json" \
               "$settings" "$work/day.korvelsync" "$work/pipe" "$work/link-to-pipe"; do
      for command in export scan project; do
        # Only the project's export reads the project, and the scan reads no run settings.
        [ "$command" != project ] && [ "$out" = "$work/day.korvelsync" ] && continue
        [ "$command" = scan ] && [ "$out" = "$work/run.json" ] && continue
        case $command in
          export) args=(export "${folders[@]}" --settings "$work/run.json" --out "$out") ;;
          scan) args=(scan "${folders[@]}" --save-project "$out") ;;
          project) args=(export --project "$work/day.korvelsync" --settings "$work/run.json" --out "$out") ;;
        esac
        status=0; "$tool" "${args[@]}" >/dev/null 2>"$work/err" || status=$?
        [ "$status" -eq 1 ] || fail "$command over $out: exit status $status"
        grep -qF "cannot write '$out': it is" "$work/err" || fail "$command over $out: $(cat "$work/err")"
      done
    done
    [ "$before" = "$(fingerprint)" ] || fail "an input changed"
    # A place no file can be made in: the file and the reason, each said once.
    status=0; "$tool" export "${folders[@]}" --settings "$work/run.json" --out /proc/korvel-day.fcpxml \
      >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "export into /proc: exit status $status"
    # Refused before the scan, for root as for any user: no file can be made there.
    grep -Eq "^korvelsync: cannot write '/proc/korvel-day.fcpxml': its folder '/proc' (is not writable: |takes no new file \()[A-Z][a-z]" \
      "$work/err" || fail "$(cat "$work/err")"
    ! grep -q 'Found' "$work/err" || fail "export into /proc: scanned anyway"
    [ "$(grep -o 'korvel-day.fcpxml' "$work/err" | wc -l)" -eq 1 ] || fail "the file named twice: $(cat "$work/err")"
    [ -p "$work/pipe" ] || fail "the FIFO was replaced"
    [ -L "$work/link-to-pipe" ] || fail "the link to the FIFO was replaced"
    ;;
  damaged_stored_files)
    # A value nested 100,000 deep: the stored settings are named with the reason and left in
    # place for the application to set aside and tell of, and the run goes on; a settings file
    # given for the run is refused with the reason. No crash.
    deep=$(python3 -c 'print("{\"x\": " + "[" * 100000 + "]" * 100000 + "}")')
    printf '%s' "$deep" >"$settings"
    printf '%s' "$deep" >"$work/run.json"
    "$tool" scan --audio "$testdata/bwf-real/zoom-f8" >/dev/null 2>"$work/err" || fail "scan: exit status $?"
    grep -q "Cannot parse $settings: values are nested deeper than 256 levels" "$work/err" || fail "$(cat "$work/err")"
    grep -q "it was left as it is" "$work/err" || fail "$(cat "$work/err")"
    [ -e "$settings" ] && [ ! -e "$settings.corrupt" ] || fail "the stored file was moved by the command line"
    status=0; "$tool" export --audio "$testdata/bwf-real/zoom-f8" --settings "$work/run.json" \
      --out "$work/day.fcpxml" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "export: exit status $status"
    grep -q "Cannot parse $work/run.json: values are nested deeper than 256 levels" "$work/err" || fail "$(cat "$work/err")"
    ;;
  unreadable_inputs)
    # A FIFO and an endless device as settings, project or a project's metadata file: refused
    # at once with the path and the reason (the timeout only keeps a hang from stalling the run).
    mkfifo "$work/pipe"
    for input in "$work/pipe" /dev/zero; do
      for option in --settings --project; do
        if [ "$option" = --settings ]; then args=(export --audio "$testdata/bwf-real/zoom-f8" --settings "$input" --out "$work/x.fcpxml")
        else args=(export --project "$input" --out "$work/x.fcpxml"); fi
        status=0; timeout 60 "$tool" "${args[@]}" >/dev/null 2>"$work/err" || status=$?
        [ "$status" -eq 1 ] || fail "$option $input: exit status $status"
        grep -qE "Cannot read $input: it is a (FIFO|device), not a regular file" "$work/err" || fail "$option $input: $(cat "$work/err")"
      done
      status=0; timeout 60 "$tool" scan --metadata "$input" "$testdata/bwf-real/zoom-f8" >/dev/null 2>"$work/err" || status=$?
      [ "$status" -eq 1 ] || fail "--metadata $input: exit status $status"
      grep -qE "cannot read metadata file '$input': it is a (FIFO|device), not a regular file" "$work/err" || fail "$(cat "$work/err")"
    done
    status=0; "$tool" scan --metadata "$work/missing.ale" "$testdata/bwf-real/zoom-f8" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "missing metadata: exit status $status"
    grep -q "cannot read metadata file '$work/missing.ale': No such file or directory" "$work/err" || fail "$(cat "$work/err")"
    ;;
  project_metadata_fifo)
    # A project whose metadata file became a FIFO opens without waiting and names the reason.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf 'Name,Scene\nA001C001_240315,12A\n' >"$work/rows.csv"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" --metadata "$work/rows.csv" \
      --save-project "$work/day.korvelsync" >/dev/null 2>"$work/err" || fail "save: $(cat "$work/err")"
    rm "$work/rows.csv"; mkfifo "$work/rows.csv"
    timeout 60 "$tool" export --project "$work/day.korvelsync" --settings "$work/run.json" \
      --out "$work/day.fcpxml" >"$work/summary" 2>"$work/err" || fail "export: exit status $?: $(cat "$work/err")"
    grep -q "metadata file not merged: rows.csv: it is a FIFO, not a regular file" "$work/err" || fail "$(cat "$work/err")"
    ;;
  room_tone_unwritable)
    # A room tone that cannot be written is a failure: exit 1, the reason, no document.
    shoot=$work/shoot
    shoot_with_room_tone "$shoot"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    mkdir -p "$work/out/14=Atmo.wav"  # a folder where the file should go
    status=0; "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --room-tone \
      --out "$work/out/day.fcpxml" --settings "$work/run.json" >"$work/summary" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status"
    # Each error names the file once, and the system's reason once.
    grep -qxF "korvelsync: cannot write the room tone of scene 14 to '$work/out/14=Atmo.wav': Is a directory" \
      "$work/err" || fail "$(cat "$work/err")"
    [ ! -e "$work/out/day.fcpxml" ] || fail "a document was written"
    [ "$(ls -A "$work/out")" = "14=Atmo.wav" ] || fail "leftovers: $(ls -A "$work/out")"
    ;;
  huge_values)
    # An 11 MB scene value and a 1 MB event name: the document stays one that XML readers
    # take, each cut or ignored value is a warning, and the summary counts every warning. A
    # settings file of 20 MB is refused whole.
    shoot=$work/shoot
    sample_shoot "$shoot"
    python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
with open(work + "/day.csv", "w") as f:
    f.write("Name,Scene\nA001C001_240315," + "S" * 11_000_000 + "\n")
json.dump({"smartAudioMode": "off", "eventName": "E" * 1_000_000}, open(work + "/run.json", "w"))
json.dump({"smartAudioMode": "off", "eventName": "E" * 20_000_000}, open(work + "/huge.json", "w"))
PY
    status=0; "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day.fcpxml" \
      --settings "$work/huge.json" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "20 MB settings: exit status $status"
    grep -q "Cannot read $work/huge.json: it is larger than 16 MiB" "$work/err" || fail "$(cat "$work/err")"
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --metadata "$work/day.csv" \
      --out "$work/day.fcpxml" --settings "$work/run.json" >"$work/summary" 2>"$work/err" \
      || fail "exit status $?: $(head -c 2000 "$work/err")"
    grep -q "setting 'eventName' is longer than 65536 bytes and is ignored" "$work/err" || fail "event name not named"
    grep -q "the metadata value 'Scene' of clip A001C001_240315.mov is 11000000 bytes long and is cut" "$work/err" \
      || fail "$(head -c 2000 "$work/err")"
    xmllint --noout "$work/day.fcpxml" || fail "the document does not read"
    warnings=$(grep -c '^korvelsync: warning: ' "$work/err")
    grep -q ", $warnings warnings$" "$work/summary" || fail "summary '$(cat "$work/summary")' for $warnings warnings"
    ;;
  killed_export_leaves_nothing)
    # After an export with settings and room tone is killed, the next run removes what the
    # killed one left (temporary document, partial room tone, settings copies of earlier
    # versions), keeps no settings copy of its own, and leaves nothing behind.
    shoot=$work/shoot
    shoot_with_room_tone "$shoot"
    export TMPDIR=$work/tmp; mkdir -p "$TMPDIR" "$work/out"
    printf '{"smartAudioMode": "off", "lockit.clientSecret": "s3cret"}' >"$work/run.json"
    args=(export --video "$shoot/camera" --audio "$shoot/sound" --room-tone --settings "$work/run.json" --out "$work/out/day.fcpxml")
    "$tool" "${args[@]}" >/dev/null 2>"$work/err" & pid=$!
    while kill -0 "$pid" 2>/dev/null && ! grep -q 'Building room tone' "$work/err"; do sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
    # What a run killed at another moment leaves, and what earlier versions left.
    dead=$(sh -c 'echo $$')
    touch "$work/out/14=Atmo.wav.partial-$dead-0" "$work/out/.day.fcpxml.tmp-$dead-abc123"
    mkdir -p "$TMPDIR/korvelsync-Ab12Cd"; printf '{"lockit.clientSecret": "s3cret"}' >"$TMPDIR/korvelsync-Ab12Cd/defaults.json"
    "$tool" "${args[@]}" >/dev/null 2>"$work/err" || fail "the next run: $(cat "$work/err")"
    [ "$(cd "$work/out" && ls -A | sort | tr '\n' ' ')" = "14=Atmo.wav day.fcpxml " ] || fail "left: $(ls -A "$work/out")"
    [ -z "$(ls -A "$TMPDIR")" ] || fail "left in the temporary folder: $(ls -A "$TMPDIR")"
    ! grep -rq s3cret "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$TMPDIR" || fail "the secret was copied"
    ;;
  disk_full_export)
    # A disk that fills, fails or runs out of quota while the document or a room tone is
    # written: exit 1 with the system's reason, no summary of a document written, and the
    # document of the run before whole where it was, with nothing left beside it.
    shoot=$work/shoot
    shoot_with_room_tone "$shoot"
    mkdir -p "$work/out"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    args=(export --video "$shoot/camera" --audio "$shoot/sound" --settings "$work/run.json" --out "$work/out/day.fcpxml")
    "$tool" "${args[@]}" >/dev/null 2>"$work/err" || fail "the first export: $(cat "$work/err")"
    cp "$work/out/day.fcpxml" "$work/good.fcpxml"
    for fault in "ENOSPC:No space left on device" "EIO:Input/output error" "EDQUOT:Disk quota exceeded"; do
      for room_tone in "" --room-tone; do
        status=0
        KORVEL_FAIL_WRITE="1+:${fault%%:*}" "$tool" "${args[@]}" $room_tone >"$work/summary" 2>"$work/err" || status=$?
        [ "$status" -eq 1 ] || fail "${fault%%:*} $room_tone: exit status $status"
        if [ -z "$room_tone" ]; then
          grep -qxF "korvelsync: cannot write '$work/out/day.fcpxml': ${fault#*:}" "$work/err" || fail "$(cat "$work/err")"
        else
          grep -qxF "korvelsync: cannot write the room tone of scene 14 to '$work/out/14=Atmo.wav': ${fault#*:}" "$work/err" ||
            fail "$(cat "$work/err")"
        fi
        ! grep -q Wrote "$work/summary" || fail "${fault%%:*} $room_tone: told as written: $(cat "$work/summary")"
        cmp -s "$work/out/day.fcpxml" "$work/good.fcpxml" || fail "${fault%%:*} $room_tone: the earlier document was changed"
        [ "$(ls -A "$work/out")" = "day.fcpxml" ] || fail "${fault%%:*} $room_tone: left $(ls -A "$work/out")"
      done
    done
    # The project file of a scan, the same way.
    "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" --save-project "$work/out/day.korvelsync" \
      >/dev/null 2>"$work/err" || fail "the first scan: $(cat "$work/err")"
    cp "$work/out/day.korvelsync" "$work/good.korvelsync"
    status=0
    KORVEL_FAIL_WRITE=1+:ENOSPC "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" \
      --save-project "$work/out/day.korvelsync" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "project: exit status $status"
    grep -qxF "korvelsync: cannot write project '$work/out/day.korvelsync': No space left on device" "$work/err" ||
      fail "$(cat "$work/err")"
    cmp -s "$work/out/day.korvelsync" "$work/good.korvelsync" || fail "the earlier project was changed"
    [ "$(ls -A "$work/out" | sort | tr '\n' ' ')" = "day.fcpxml day.korvelsync " ] || fail "left $(ls -A "$work/out")"
    ;;
  umask_modes)
    # New documents and projects follow the umask; a replaced file keeps its mode; a project
    # reached through a link stays a link.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    folders=(--video "$shoot/camera" --audio "$shoot/sound")
    (umask 077
     "$tool" export "${folders[@]}" --settings "$work/run.json" --out "$work/day.fcpxml" >/dev/null 2>&1 || exit 1
     "$tool" scan "${folders[@]}" --save-project "$work/day.korvelsync" >/dev/null 2>&1 || exit 1) || fail "umask 077 runs"
    [ "$(stat -c %a "$work/day.fcpxml")" = 600 ] || fail "document $(stat -c %a "$work/day.fcpxml")"
    [ "$(stat -c %a "$work/day.korvelsync")" = 600 ] || fail "project $(stat -c %a "$work/day.korvelsync")"
    (umask 022
     "$tool" export "${folders[@]}" --settings "$work/run.json" --out "$work/day.fcpxml" >/dev/null 2>&1 || exit 1
     mkdir -p "$work/real"; mv "$work/day.korvelsync" "$work/real/"; ln -s real/day.korvelsync "$work/day.korvelsync"
     "$tool" scan "${folders[@]}" --save-project "$work/day.korvelsync" >/dev/null 2>&1 || exit 1
     "$tool" export "${folders[@]}" --settings "$work/run.json" --out "$work/new.fcpxml" >/dev/null 2>&1 || exit 1) \
      || fail "umask 022 runs"
    [ "$(stat -c %a "$work/day.fcpxml")" = 600 ] || fail "replaced document $(stat -c %a "$work/day.fcpxml")"
    [ -L "$work/day.korvelsync" ] || fail "the link to the project was replaced"
    [ "$(stat -c %a "$work/real/day.korvelsync")" = 600 ] || fail "replaced project $(stat -c %a "$work/real/day.korvelsync")"
    [ "$(ls -A "$work/real")" = day.korvelsync ] || fail "left: $(ls -A "$work/real")"
    [ "$(stat -c %a "$work/new.fcpxml")" = 644 ] || fail "new document under 022: $(stat -c %a "$work/new.fcpxml")"
    ;;
  export_settings_named)
    # The export names every problem of both settings files as the scan does, and the scan
    # knows the settings the export reads.
    printf '{"smartAudioMode": "off", "generateMulticam": true, "eventName": "Day 1"}' >"$settings"
    "$tool" scan --audio "$testdata/bwf-real/zoom-f8" >/dev/null 2>"$work/err" || fail "scan: exit status $?"
    ! grep -q 'setting' "$work/err" || fail "scan: $(cat "$work/err")"
    printf '{"smartAudioMode": "loud", "generateMulticam": "yes", "eventName": 5, "bogus": 1}' >"$work/run.json"
    status=0; "$tool" export --audio "$testdata/bwf-real/zoom-f8" --settings "$work/run.json" \
      --out "$work/day.fcpxml" >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "export: exit status $status"  # nothing to export: recordings only
    grep -q "run.json: setting 'smartAudioMode' is not one of off, standard, studio, cinematic or custom and is ignored" "$work/err" || fail "$(cat "$work/err")"
    grep -q "run.json: setting 'generateMulticam' is not true or false and is ignored" "$work/err" || fail "yes not named"
    grep -q "run.json: setting 'eventName' is not a text and is ignored" "$work/err" || fail "5 not named"
    grep -q "run.json: unknown setting 'bogus' is ignored" "$work/err" || fail "unknown key not named"
    ;;
  closed_pipe)
    # A reader that goes away ends the run with a message and exit status 1. The result goes
    # into a pipe whose reading end is closed before the tool starts: the fifo is opened for
    # reading and writing (which does not wait for a reader), its write end taken from it, and
    # the reading end closed.
    mkfifo "$work/result"
    exec 3<>"$work/result" 4>"$work/result" 3<&-
    status=0
    "$tool" scan --audio "$testdata/bwf-real" 2>"$work/err" >&4 || status=$?
    exec 4>&-
    [ "$status" -eq 1 ] || fail "exit status $status"
    grep -q 'cannot write the result: Broken pipe' "$work/err" || fail "$(cat "$work/err")"
    ;;
  project_unreadable_folder)
    # A project whose camera folder the user may not read names the folder and the reason.
    # Root reads any folder, so as root the run is made as the unprivileged user.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "off"}' >"$work/run.json"
    "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" --save-project "$work/day.korvelsync" \
      >/dev/null 2>"$work/err" || fail "save: $(cat "$work/err")"
    prepare_unprivileged_user
    chmod 000 "$shoot/camera"
    status=0; "${as_user[@]}" "$tool" export --project "$work/day.korvelsync" --settings "$work/run.json" \
      --out "$work/day.fcpxml" >/dev/null 2>"$work/err" || status=$?
    chmod 755 "$shoot/camera"
    [ "$status" -eq 1 ] || fail "exit status $status: $(cat "$work/err")"
    grep -q "no camera clips were found; cannot read folder '$shoot/camera': Permission denied" "$work/err" ||
      fail "$(cat "$work/err")"
    ;;
  damaged_recordings)
    # Copies of recorder files cut short and with the header never completed, and an empty
    # file: each named with the part that can be used, and measured by the whole frames it
    # holds (as decoding it counts them). The cut copy, once whole, is read afresh.
    mkdir -p "$work/day"
    cp "$testdata/bwf-real/sounddevices/A101_2.WAV" "$work/day/cut.WAV"
    cp "$testdata/bwf-real/zoom-f8/Scene_1_2AG-T001_TrL_R.WAV" "$work/day/power.WAV"
    chmod u+w "$work/day"/*.WAV
    truncate -s 1000000 "$work/day/cut.WAV"
    # What a recorder that lost power leaves: RIFF and data sizes still 0.
    python3 - "$work/day/power.WAV" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
at = data.find(b"data")
data[4:8] = data[at + 4:at + 8] = bytes(4)
open(path, "wb").write(data)
PY
    : >"$work/day/empty.wav"
    "$tool" scan "$work/day" >"$work/out" 2>"$work/err" || fail "exit status $?"
    grep -qF "cut.WAV: recording cut short: it holds 3.5 s of the 10.0 s its header gives; the rest is missing" \
      "$work/err" || fail "$(cat "$work/err")"
    grep -qF "power.WAV: recording never finished: its header was never completed (as when a recorder loses power); the 11.0 s of sound it holds are used" \
      "$work/err" || fail "$(cat "$work/err")"
    grep -qF "empty.wav: the file is empty (0 bytes)" "$work/err" || fail "$(cat "$work/err")"
    [ "$(grep -c 'warning: ' "$work/err")" -eq 3 ] || fail "$(cat "$work/err")"
    frames() {  # frames FILE: the recording's duration in the result, in frames at 48 kHz
      python3 -c 'import json, sys; print([round(a["durationSeconds"] * 48000) for a in json.load(open(sys.argv[1]))["audios"] if a["filename"] == sys.argv[2]][0])' "$work/out" "$1"
    }
    decoded() { echo $(( $(ffmpeg -nostdin -v quiet -i "$work/day/$1" -f s16le -ac 1 - | wc -c) / 2 )); }
    for file in cut.WAV power.WAV; do
      [ "$(frames $file)" = "$(decoded $file)" ] || fail "$file: $(frames $file) frames, $(decoded $file) decoded"
    done
    cp "$testdata/bwf-real/sounddevices/A101_2.WAV" "$work/day/cut.WAV"
    "$tool" scan "$work/day" >"$work/out" 2>"$work/err" || fail "exit status $?"
    ! grep -q 'cut.WAV' "$work/err" || fail "the whole copy is still named: $(cat "$work/err")"
    [ "$(frames cut.WAV)" = 480476 ] || fail "the whole copy holds $(frames cut.WAV) frames"
    # A file the user may not read is named with the reason. Root reads any file, so as root the
    # scan is made as the unprivileged user.
    prepare_unprivileged_user
    chmod 000 "$work/day/power.WAV"
    "${as_user[@]}" "$tool" scan "$work/day" >/dev/null 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    grep -qF "power.WAV: cannot be opened: Permission denied" "$work/err" || fail "$(cat "$work/err")"
    ;;
  nothing_usable_left_out)
    # A copy of a take that ends inside its header (its bext still places it over a clip), an
    # empty file and one that is not audio: each is named, none is matched, listed as a wild
    # track or exported, and the document stays valid.
    shoot=$work/shoot
    sample_shoot "$shoot"
    take=$(cd "$shoot/sound" && ls -- *_T01_*.wav)
    python3 - "$shoot/sound/$take" "$shoot/sound/cut_in_header.wav" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
open(sys.argv[2], "wb").write(data[:data.find(b"data") + 6])
PY
    : >"$shoot/sound/empty.wav"
    printf 'not audio' >"$shoot/sound/notes.wav"
    "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" >"$work/out" 2>"$work/err" ||
      fail "exit status $?: $(cat "$work/err")"
    grep -qF "cut_in_header.wav: recording cut short: the file ends inside its header, before any sound; nothing can be used" \
      "$work/err" || fail "$(cat "$work/err")"
    [ "$(grep -c 'warning: ' "$work/err")" -eq 3 ] || fail "$(cat "$work/err")"
    kept=$(python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
names = [t["audio"]["filename"] for t in d["wildTracks"]]
names += [m["audio"]["filename"] for g in d["groups"] for m in g["audioMatches"]]
print(" ".join(sorted(set(names))))' "$work/out")
    for name in cut_in_header.wav empty.wav notes.wav; do
      case " $kept " in *" $name "*) fail "$name is kept: $kept" ;; esac
    done
    case " $kept " in *" $take "*) ;; *) fail "$take is not kept: $kept" ;; esac
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day.fcpxml" \
      >"$work/summary" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    xmllint --noout --dtdvalid "$testdata/fcpxml-dtd/FCPXMLv1_14.dtd" "$work/day.fcpxml" || fail "not valid"
    for name in cut_in_header empty notes; do
      ! grep -q "/sound/$name.wav\"" "$work/day.fcpxml" || fail "$name.wav is exported"
    done
    grep -q "/sound/$take\"" "$work/day.fcpxml" || fail "$take is not exported"
    ! grep -q 'duration="0s"' "$work/day.fcpxml" || fail "a clip of no length"
    ;;
  shorter_than_a_frame)
    # A recorder's false start of ten milliseconds and a take whose length is no whole number
    # of frames, under no clip: wild tracks and files of the source media, each declared in
    # the whole frames its file holds, or to the sample when it holds less than a frame, and
    # no clip of either reaching past that or lasting nothing; the document stays valid.
    shoot=$work/shoot
    sample_shoot "$shoot"
    "$SAMPLE_MEDIA_TOOL" "$shoot/sound/240315_T09_15-1.wav" --start 10:20:00:00 --seconds 0.01 \
      --scene 15 --take 1 --channels 2 || fail "sample recording failed"
    "$SAMPLE_MEDIA_TOOL" "$shoot/sound/240315_T10_16-1.wav" --start 10:30:00:00 --seconds 2.0123 \
      --scene 16 --take 1 --channels 2 || fail "sample recording failed"
    "$tool" scan --video "$shoot/camera" --audio "$shoot/sound" >"$work/out" 2>"$work/err" ||
      fail "exit status $?: $(cat "$work/err")"
    python3 -c 'import json, sys
d = json.load(open(sys.argv[1]))
assert "240315_T09_15-1.wav" in [t["audio"]["filename"] for t in d["wildTracks"]], d["wildTracks"]' \
      "$work/out" || fail "not a wild track"
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day.fcpxml" \
      >"$work/summary" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    xmllint --noout --dtdvalid "$testdata/fcpxml-dtd/FCPXMLv1_14.dtd" "$work/day.fcpxml" || fail "not valid"
    ! grep -q 'duration="0s"' "$work/day.fcpxml" || fail "a clip of no length: $(grep 'duration="0s"' "$work/day.fcpxml")"
    # Every recording's asset against its file's sample count (read by Python's own reader),
    # and every clip and audio element of a recording within its asset.
    python3 - "$work/day.fcpxml" "$shoot/sound" <<'PY' || fail "recordings declared past their files"
import sys, wave, urllib.parse, xml.etree.ElementTree as ET
from fractions import Fraction
def time(text): return Fraction(text[:-1]) if text else Fraction(0)
root = ET.parse(sys.argv[1]).getroot()
recordings = {}
for asset in root.iter("asset"):
    if asset.get("hasVideo") == "1": continue
    src = urllib.parse.unquote(asset.find("media-rep").get("src")[len("file://"):])
    with wave.open(src) as w:
        held = Fraction(w.getnframes(), w.getframerate())
    start, duration = time(asset.get("start")), time(asset.get("duration"))
    frame = Fraction(1001, 24000)
    assert duration <= held and (duration == held if held < frame else held - duration < frame), \
        (src, duration, held)
    recordings[asset.get("id")] = (start, start + duration)
assert len(recordings) >= 6, recordings
checked = 0
for element in root.iter():
    if element.tag not in ("asset-clip", "audio") or element.get("ref") not in recordings: continue
    first, last = recordings[element.get("ref")]
    start, duration = time(element.get("start")), time(element.get("duration"))
    assert duration > 0 and first <= start and start + duration <= last, (element.attrib, first, last)
    checked += 1
assert checked >= 6, checked
PY
    [ "$(xmllint --xpath 'string(//asset[@name="240315_t09_15-1"]/@duration)' "$work/day.fcpxml")" = 1/100s ] ||
      fail "asset: $(xmllint --xpath '//asset[@name="240315_t09_15-1"]' "$work/day.fcpxml")"
    [ "$(xmllint --xpath 'string(//asset-clip[@name="240315_T09_15-1.wav"]/@duration)' "$work/day.fcpxml")" = 1/100s ] ||
      fail "clip: $(xmllint --xpath '//asset-clip[@name="240315_T09_15-1.wav"]' "$work/day.fcpxml")"
    ;;
  split_take)
    # A take the recorder split into two files, the second under more of the clip: the clip
    # is the take, named after it by the audio file names without the part number and led by
    # its first part, and each track keeps one role in both parts.
    shoot=$work/shoot
    sample_shoot "$shoot"
    fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=24000/1001" \
      -t 6 -timecode 10:06:00:00 -c:v mpeg4 "$shoot/camera/C001C001_240315.mov" || fail "ffmpeg failed"
    "$SAMPLE_MEDIA_TOOL" "$shoot/sound/240315_T07_15-1_1.wav" --start 10:05:50:00 --seconds 12 \
      --scene 15 --take 1 --channels 2 || fail "sample recording failed"
    "$SAMPLE_MEDIA_TOOL" "$shoot/sound/240315_T07_15-1_2.wav" --start 10:06:02:00 --seconds 30 \
      --scene 15 --take 1 --channels 2 || fail "sample recording failed"
    printf '{"smartAudioMode": "off", "clipNamingSource": "audio", "generateMulticam": false}' >"$work/run.json"
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --settings "$work/run.json" \
      --out "$work/day.fcpxml" >"$work/summary" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    xmllint --noout --dtdvalid "$testdata/fcpxml-dtd/FCPXMLv1_14.dtd" "$work/day.fcpxml" || fail "not valid"
    python3 - "$work/day.fcpxml" <<'PY' || fail "the split take: $(xmllint --xpath '//sync-clip[asset-clip/@name="C001C001_240315.mov"]' "$work/day.fcpxml")"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
names = {a.get("id"): a.get("name") for a in root.iter("asset")}
clips = [c for c in root.iter("sync-clip") if "240315_t07" in " ".join(names.get(a.get("ref"), "") for a in c.iter("audio"))]
assert len(clips) == 1, len(clips)
clip = clips[0]
assert clip.get("name") == "240315_T07_15-1", clip.get("name")
lead = clip.find("asset-clip/clip")
assert lead is not None and lead.get("name") == "240315_T07_15-1_1.wav", lead.attrib if lead is not None else None
roles = [a.get("role") for a in clip.iter("audio")]
assert sorted(roles) == ["dialogue.Boom", "dialogue.Boom", "dialogue.Mix", "dialogue.Mix"], roles
sources = [s.get("role") for s in clip.iter("audio-role-source")]
assert sources == ["dialogue.Mix", "dialogue.Boom"], sources
PY
    ;;
  help_states_defaults)
    # The defaults the help states for the export's settings are those a run takes with none
    # set: multicam clips made, no Smart Audio run, the event named Synced.
    "$tool" --help >"$work/help" || fail "exit status $?"
    for said in 'generateMulticam .*(true)' 'smartAudioMode .*(off)' 'eventName .*(Synced)'; do
      grep -q "^  $said\$" "$work/help" || fail "not in the help: $said"
    done
    shoot=$work/shoot
    sample_shoot "$shoot"
    "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day.fcpxml" \
      >"$work/summary" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    grep -q ', 2 multicam clips, ' "$work/summary" || fail "$(cat "$work/summary")"
    ! grep -q 'Analysing audio' "$work/err" || fail "a Smart Audio run with no setting"
    [ "$(xmllint --xpath 'string(//event[1]/@name)' "$work/day.fcpxml")" = Synced ] ||
      fail "event $(xmllint --xpath 'string(//event[1]/@name)' "$work/day.fcpxml")"
    ;;
  output_folder_refused)
    # An output whose folder is a file, or a folder the user may not write in, is refused before
    # the scan: exit 1, the path and the reason, nothing found. A file option given twice is a
    # usage error naming the option.
    mkdir -p "$work/media"
    cp "$testdata"/bwf-real/zoom-f8/*.WAV "$work/media/"
    printf 'a file' >"$work/notes.txt"
    for out in "$work/notes.txt/day.fcpxml" "$work/notes.txt/day.korvelsync"; do
      case $out in
        *.fcpxml) args=(export "$work/media" --out "$out") ;;
        *) args=(scan "$work/media" --save-project "$out") ;;
      esac
      status=0; "$tool" "${args[@]}" >/dev/null 2>"$work/err" || status=$?
      [ "$status" -eq 1 ] || fail "$out: exit status $status"
      grep -qxF "korvelsync: cannot write '$out': its folder '$work/notes.txt' is a file, not a folder" \
        "$work/err" || fail "$(cat "$work/err")"
      ! grep -q 'Found' "$work/err" || fail "$out: scanned anyway"
    done
    # Root writes in any folder, so as root the run is made as the unprivileged user.
    prepare_unprivileged_user
    mkdir -p "$work/locked"; chmod 555 "$work/locked"
    status=0; "${as_user[@]}" "$tool" export "$work/media" --out "$work/locked/new/day.fcpxml" \
      >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "locked: exit status $status: $(cat "$work/err")"
    grep -qxF "korvelsync: cannot write '$work/locked/new/day.fcpxml': its folder '$work/locked/new' cannot be made: '$work/locked' is not writable: Permission denied" \
      "$work/err" || fail "$(cat "$work/err")"
    ! grep -q 'Found' "$work/err" || fail "locked: scanned anyway"
    status=0; "$tool" export "$work/media" --out "$work/a.fcpxml" --out "$work/b.fcpxml" \
      >/dev/null 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || fail "--out twice: exit status $status"
    grep -qx 'korvelsync: --out given more than once' "$work/err" || fail "$(cat "$work/err")"
    ;;
  multicam_without_scene)
    # Clips whose recordings carry no scene or take, named by "{scene}-{take}_{counter}": each
    # pair of cameras that rolled together makes one multicam, and the clips of other takes
    # are no camera siblings of theirs (no " Cam " suffix, no shared name). A take that has its
    # scene keeps its camera suffixes.
    mkdir -p "$work/camera" "$work/sound"
    roll() { # HOUR SCENE TAKE
      for camera in A B; do
        fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=25" -t 4 \
          -timecode "$1:00:00:00" -c:v mpeg4 "$work/camera/${camera}001C0$1.mov" || fail "ffmpeg failed"
      done
      "$SAMPLE_MEDIA_TOOL" "$work/sound/T$1.wav" --start "$(($1 - 1)):59:59:00" --rate 25 --seconds 6 \
        --scene "$2" --take "$3" || fail "sample recording failed"
    }
    roll 10 "" ""; roll 11 "" ""; roll 12 5 02
    printf '{"clipNamingSource": "custom", "customNamingPattern": "{scene}-{take}_{counter}"}' >"$work/run.json"
    "$tool" export --video "$work/camera" --audio "$work/sound" --settings "$work/run.json" \
      --out "$work/day.fcpxml" >"$work/summary" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    grep -q '^Wrote .*: 6 synchronized clips, 3 multicam clips, ' "$work/summary" || fail "$(cat "$work/summary")"
    doc=$work/day.fcpxml
    xmllint --noout --dtdvalid "$testdata/fcpxml-dtd/FCPXMLv1_14.dtd" "$doc" || fail "not valid"
    count() { xmllint --xpath "count($1)" "$doc"; }
    for start in 36000s 39600s 43200s; do
      [ "$(count "//media/multicam[@tcStart=\"$start\"]")" = 1 ] || fail "no single multicam at $start"
      [ "$(count "//media/multicam[@tcStart=\"$start\"]/mc-angle")" = 2 ] || fail "angles at $start"
      [ "$(count "//media/multicam[@tcStart=\"$start\"]//asset-clip[@start!=\"$start\"]")" = 0 ] ||
        fail "a camera of another take in the multicam at $start"
    done
    # The counter numbers the six clips 1 to 6 in the order they are written: the four without a
    # scene are named by their number alone, the take of scene 5 by its scene, take and number.
    python3 - "$doc" <<'PY' || fail "names: $(xmllint --xpath '//event/sync-clip/@name | //event/mc-clip/@name' "$doc")"
import re, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
events = list(root.iter("event"))
clips = [c.get("name") for e in events for c in e.findall("sync-clip")]
multicams = [c.get("name") for e in events for c in e.findall("mc-clip")]
plain = [n for n in clips if re.fullmatch(r"\d", n)]
take = [n for n in clips if re.fullmatch(r"5-2_\d Cam [AB]", n)]
numbers = sorted(int(re.search(r"(\d)( Cam [AB])?$", n).group(1)) for n in clips)
assert len(plain) == 4 and len(take) == 2 and numbers == [1, 2, 3, 4, 5, 6], clips
assert [int(n) for n in clips if n in plain] == sorted(int(n) for n in plain), clips
assert " + ".join(take) in multicams or " + ".join(reversed(take)) in multicams, multicams
PY
    ;;
  night_shoot)
    # A night shoot at 23.976: the recording rolls from 23:59:50:00 on the 15th, camera B from
    # 23:59:58:00 and camera A from 00:00:03:00 on the 16th. The recorder's clock wraps after a
    # day of its frames (86,486.4 s), so the sound starts 13.013 s before A's picture (at
    # -10.01 s on A's clock) and 8.008 s before B's; the two cameras make one multicam, whose
    # angle of A waits 5.005 s for it.
    mkdir -p "$work/camera" "$work/sound"
    "$SAMPLE_MEDIA_TOOL" "$work/sound/240315_T01_4-2.wav" --start 23:59:50:00 --rate 24000/1001 \
      --seconds 20 --scene 4 --take 2 --channels 3 || fail "sample recording failed"
    for take in "A001C001_240316.mov 00:00:03:00 3" "B001C001_240315.mov 23:59:58:00 8"; do
      set -- $take
      fixture_ffmpeg -f lavfi -i "testsrc2=size=160x90:rate=24000/1001" \
        -t "$3" -timecode "$2" -c:v mpeg4 "$work/camera/$1" || fail "ffmpeg failed"
    done
    "$tool" export --video "$work/camera" --audio "$work/sound" --out "$work/night.fcpxml" \
      >"$work/summary" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    grep -q '^Wrote .*: 2 synchronized clips, 1 multicam clip, 0 warnings' "$work/summary" ||
      fail "$(cat "$work/summary")"
    doc=$work/night.fcpxml
    xmllint --noout --dtdvalid "$testdata/fcpxml-dtd/FCPXMLv1_14.dtd" "$doc" || fail "not valid"
    sound_under() { xmllint --xpath "string(//event/sync-clip/asset-clip[@name=\"$1\"]/clip/@offset)" "$doc"; }
    [ "$(sound_under A001C001_240316.mov)" = -1001/100s ] || fail "under A: $(sound_under A001C001_240316.mov)"
    [ "$(sound_under B001C001_240315.mov)" = 8647639/100s ] || fail "under B: $(sound_under B001C001_240315.mov)"
    [ "$(xmllint --xpath 'string(//media/multicam/@tcStart)' "$doc")" = 43242199/500s ] ||
      fail "multicam from $(xmllint --xpath 'string(//media/multicam/@tcStart)' "$doc")"
    [ "$(xmllint --xpath 'string(//mc-angle[@name="Cam A"]/gap/@duration)' "$doc")" = 1001/200s ] ||
      fail "angle A waits $(xmllint --xpath 'string(//mc-angle[@name="Cam A"]/gap/@duration)' "$doc")"
    ;;
  closed_stdout)
    # Started with standard output closed, a scan cannot print its result: it says so and fails,
    # every time, and nothing is written into the probe cache's lock file (which took the
    # descriptor of standard output before). A closed standard input changes nothing.
    lock="$XDG_CACHE_HOME/KorvelSync/Korvel Plintar/ProbeCache/probe-cache.json.lock"
    for run in 1 2 3 4 5; do
      status=0; "$tool" scan --audio "$testdata/bwf-real" >&- 2>"$work/err" || status=$?
      [ "$status" -eq 1 ] || fail "run $run: exit status $status"
      grep -q 'korvelsync: cannot write the result: Bad file descriptor' "$work/err" || fail "run $run: $(cat "$work/err")"
      [ ! -s "$lock" ] || fail "run $run: the result went into the lock file"
    done
    status=0; "$tool" --version >&- 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "--version: exit status $status"
    "$tool" scan --audio "$testdata/bwf-real" <&- >"$work/out" 2>"$work/err" || fail "stdin closed: $(cat "$work/err")"
    grep -q '"customName": "A101_1"' "$work/out" || fail "stdin closed: no result"
    ;;
  home_others_write)
    # Without HOME and XDG folders, settings and data live in a folder made in the temporary
    # folder: one of the wrong mode (as another user leaves the one they made first) is not
    # read, nor written, nor kept in. Its planted settings would rename the event and move every
    # clip; the export takes the defaults and says why. The same folder, this user's alone, is
    # read (the mode is what decides).
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "standard"}' >"$work/run.json"
    mkdir -p "$work/tmp/KorvelSync"
    planted='{"eventName": "PLANTED", "smartAudioMode": "off"}'
    printf '%s' "$planted" >"$work/tmp/KorvelSync/defaults.json"
    no_home() { env -u HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME TMPDIR="$work/tmp" "$@"; }
    event_of() { xmllint --xpath 'string(//event/@name)' "$1"; }
    chmod 0777 "$work/tmp/KorvelSync"
    no_home "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day.fcpxml" \
      --settings "$work/run.json" >"$work/summary" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
    [ "$(event_of "$work/day.fcpxml")" = Synced ] || fail "the planted settings were read: $(event_of "$work/day.fcpxml")"
    grep -qF "settings not read or kept: folder '$work/tmp/KorvelSync' can be written by other users" "$work/err" ||
      fail "the settings' refusal: $(cat "$work/err")"
    grep -qF "sessions, presets, keyboard bindings and models not kept: folder '$work/tmp/KorvelSync' can be written by other users" \
      "$work/err" || fail "the data folder's refusal: $(cat "$work/err")"
    [ "$(cat "$work/tmp/KorvelSync/defaults.json")" = "$planted" ] || fail "the planted settings were written"
    [ -z "$(find "$work/tmp/KorvelSync" -name korvel_routing_debug.txt)" ] || fail "the routing report was kept in the refused folder"
    [ -z "$(find "$work/tmp" -maxdepth 1 -name 'korvelsync-*')" ] || fail "the run's own folders were left behind"
    chmod 0700 "$work/tmp/KorvelSync"
    no_home "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/own.fcpxml" \
      >"$work/summary" 2>"$work/err" || fail "own folder: exit status $?: $(cat "$work/err")"
    [ "$(event_of "$work/own.fcpxml")" = PLANTED ] || fail "this user's own settings were not read"
    ! grep -q 'not kept' "$work/err" || fail "own folder refused: $(cat "$work/err")"
    ;;
  routing_report_not_regular)
    # A FIFO, a link to one, a folder, a link to /dev/zero or a link to one of the user's files
    # where the routing report belongs: the export with the Smart Audio run finishes (a hang
    # fails: each run has a time limit), names the report's place and why, and writes nothing
    # through a link.
    shoot=$work/shoot
    sample_shoot "$shoot"
    printf '{"smartAudioMode": "standard"}' >"$work/run.json"
    report="$XDG_DATA_HOME/KorvelSync/Korvel Plintar/diagnostics/korvel_routing_debug.txt"
    mkfifo "$work/fifo"
    printf 'my notes\n' >"$work/notes.txt"
    for place in fifo fifo_link folder zero_link notes_link; do
      rm -rf "$report"; mkdir -p "$(dirname "$report")"
      case $place in
        fifo) mkfifo "$report"; told='it is a FIFO, not a regular file' ;;
        fifo_link) ln -s "$work/fifo" "$report"; told='it is a symbolic link, not a regular file' ;;
        folder) mkdir "$report"; told='it is a folder, not a regular file' ;;
        zero_link) ln -s /dev/zero "$report"; told='it is a symbolic link, not a regular file' ;;
        notes_link) ln -s "$work/notes.txt" "$report"; told='it is a symbolic link, not a regular file' ;;
      esac
      status=0; timeout 120 "$tool" export --video "$shoot/camera" --audio "$shoot/sound" --out "$work/day-$place.fcpxml" \
        --settings "$work/run.json" >"$work/summary" 2>"$work/err" || status=$?
      [ "$status" -eq 0 ] || fail "$place: exit status $status: $(tail -3 "$work/err")"
      [ "$(grep -c "routing report '$report' not written: $told" "$work/err")" = 1 ] || fail "$place: $(cat "$work/err")"
    done
    [ "$(cat "$work/notes.txt")" = 'my notes' ] || fail "the report was written into the user's file"
    [ -p "$work/fifo" ] || fail "the FIFO was replaced"
    ;;
  *)
    fail "unknown case"
    ;;
esac
