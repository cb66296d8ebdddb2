#!/usr/bin/env bash
# ffmpeg for the media the tests, the sample day and the screenshots make: the same bytes on every
# machine. Takes ffmpeg's own arguments, the output file last:
#   bash scripts/fixture-ffmpeg.sh -f lavfi -i testsrc2=size=160x90:rate=25 -t 1 -c:v mpeg4 OUT.mov
# With automatic threads an encoder splits its work by the number of cores the process may use,
# and mpeg4 and libx264 then write other bytes (one, two and eight cores give three files); a
# muxer and an encoder left to themselves also write the library's version and the time of day.
# So: one thread for every encoder, decoder and filter, and bit-exact muxers and codecs. Metadata
# the caller sets (-metadata creation_time=…, -timecode) is written as given.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: $0 [ffmpeg input and output options...] OUTPUT" >&2
  exit 2
fi
output=${*: -1}
exec ffmpeg -nostdin -hide_banner -loglevel error -y -filter_threads 1 -filter_complex_threads 1 \
  "${@:1:$#-1}" \
  -threads 1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact "$output"
