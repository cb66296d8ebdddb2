#!/usr/bin/env bash
# The project file on the command line: `scan --save-project` and then `export --project` give
# the same document as a direct `export` of the same folders; an edit in the project reaches
# the document, and a project of a later version is refused.
#
# Usage: project_test.sh KORVELSYNC SAMPLE_MEDIA_TOOL SOURCE_DIR WORK_FOLDER
set -euo pipefail
tool=$1 sample_tool=$2 source=$3 work=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"; mkdir -p "$work"
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
SAMPLE_MEDIA_TOOL="$sample_tool" bash "$source/scripts/make-sample-media.sh" "$work/shoot" >/dev/null
echo '{"generateMulticam": true, "smartAudioMode": "standard", "eventName": "Day 1"}' \
    >"$work/settings.json"
# A camera report in Windows-1252, its notes holding an inch mark and a dash (0x96).
printf 'Name,Notes\r\nA001C001_240315,2" diopter \x96 wide\r\n' >"$work/report.csv"
folders=(--video "$work/shoot/camera" --audio "$work/shoot/sound" --metadata "$work/report.csv")

"$tool" export "${folders[@]}" --out "$work/direct.fcpxml" --settings "$work/settings.json" \
    >/dev/null 2>"$work/direct.log" || fail "direct export"
"$tool" scan "${folders[@]}" --save-project "$work/day.korvelsync" >/dev/null 2>&1 ||
    fail "scan --save-project"
"$tool" export --project "$work/day.korvelsync" --out "$work/project.fcpxml" \
    --settings "$work/settings.json" >/dev/null 2>"$work/project.log" || fail "export --project"
cmp "$work/direct.fcpxml" "$work/project.fcpxml" || fail "the two exports differ"
# Both report the scan and the merge alike.
diff "$work/direct.log" "$work/project.log" || fail "the two exports report differently"
grep -q "^Found .* video and .* audio files$" "$work/project.log" || fail "no scan report"
grep -q "^ALE geladen: 1 von 5 Clips zugeordnet (Zeichensatz: Windows-1252)" "$work/project.log" ||
    fail "no merge report"

# A project is not saved into a folder that is not there, and none is made.
if message=$("$tool" scan "${folders[@]}" --save-project "$work/gone/day.korvelsync" 2>&1 >/dev/null); then
    fail "saved into a missing folder"
fi
grep -q "the folder $work/gone does not exist" <<<"$message" || fail "$message"
test ! -e "$work/gone" || fail "the missing folder was made"
grep -q '<sync-clip ' "$work/project.fcpxml" || fail "no synchronized clip"

# A clip renamed in the project is exported under that name.
python3 - "$work/day.korvelsync" "$work/renamed.korvelsync" <<'PY'
import json, sys
project = json.load(open(sys.argv[1]))
project["groups"][0]["manualClipName"] = "Opening shot"
json.dump(project, open(sys.argv[2], "w"))
PY
"$tool" export --project "$work/renamed.korvelsync" --out "$work/renamed.fcpxml" \
    --settings "$work/settings.json" >/dev/null 2>&1 || fail "export of the renamed project"
grep -q 'name="Opening shot Cam A"' "$work/renamed.fcpxml" || fail "the new name is missing"

# A later version is refused with its reason, and nothing is written.
echo '{"groups": [], "savedAt": "2026-01-01T00:00:00Z", "version": 2}' >"$work/v2.korvelsync"
if message=$("$tool" export --project "$work/v2.korvelsync" --out "$work/v2.fcpxml" 2>&1); then
    fail "a version 2 project exported"
fi
grep -q "Project version 2 is not supported (current: 1)" <<<"$message" || fail "$message"
test ! -e "$work/v2.fcpxml" || fail "a refused project wrote a document"
echo "ok"
