#!/usr/bin/env python3
"""Scan speed against the floor, on generated recording days.

Makes folders of 1,000 and 10,000 eight-channel Broadcast Wave recordings (iXML with scene, take
and eight named tracks, bext with time reference, three seconds of 24-bit audio declared; the
audio is a sparse hole, so the folders cost the disk only their headers), then runs, round after
round and interleaved on the same files:

  floor  scan_floor.c: walks the folder and reads the first 64 KiB of every file on one thread
  cold   korvelsync scan FOLDER with an empty probe cache
  warm   korvelsync scan FOLDER again, with the cache the cold run wrote

Every run is a whole process timed from its start to its exit; the scan result goes to
/dev/null. Prints the median of each and the ratios cold/floor and cold/warm, each beside its
goal: a cold scan at most 3 times the floor (at 10,000 files); a warm rescan at least 3 times
faster than a cold one (at 1,000, 10,000 and 50,000 files). Measure a Release build:

  python3 bench/scan_bench.py --korvelsync build-release/tools/korvelsync/korvelsync
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

CHANNELS = 8
RATE = 48000
BYTES_PER_SAMPLE = 3
SECONDS = 3
# Goals: a cold scan of 10,000 files at most this many times the floor; a warm rescan at least
# this many times faster than a cold scan.
COLD_FLOOR_GOAL = 3
WARM_GOAL = 3


def chunk(ident, body):
    pad = b"\0" if len(body) % 2 else b""
    return ident + struct.pack("<I", len(body)) + body + pad


def recording(take):
    fmt = struct.pack("<HHIIHH", 1, CHANNELS, RATE, RATE * CHANNELS * BYTES_PER_SAMPLE,
                      CHANNELS * BYTES_PER_SAMPLE, 8 * BYTES_PER_SAMPLE)
    time_reference = (8 * 3600 + 40 * take) * RATE
    bext = bytearray(602)
    bext[256:256 + 14] = b"BENCH RECORDER"
    bext[320:330] = b"2026-03-15"
    bext[330:338] = b"08:00:00"
    bext[338:346] = struct.pack("<Q", time_reference)
    tracks = "".join(
        f"<TRACK><CHANNEL_INDEX>{c}</CHANNEL_INDEX><INTERLEAVE_INDEX>{c}</INTERLEAVE_INDEX>"
        f"<NAME>Track {c}</NAME></TRACK>" for c in range(1, CHANNELS + 1))
    ixml = (f'<?xml version="1.0" encoding="UTF-8"?><BWFXML><IXML_VERSION>1.61</IXML_VERSION>'
            f"<PROJECT>BENCH</PROJECT><SCENE>{1 + take // 8}A</SCENE><TAKE>{1 + take % 8}</TAKE>"
            f"<TAPE>DAY01</TAPE><SPEED><TIMECODE_RATE>24000/1001</TIMECODE_RATE>"
            f"<TIMECODE_FLAG>NDF</TIMECODE_FLAG></SPEED><TRACK_LIST>"
            f"<TRACK_COUNT>{CHANNELS}</TRACK_COUNT>{tracks}</TRACK_LIST></BWFXML>").encode()
    data_bytes = RATE * SECONDS * CHANNELS * BYTES_PER_SAMPLE
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"bext", bytes(bext)) + chunk(b"iXML", ixml)
    header = b"RIFF" + struct.pack("<I", len(body) + 8 + data_bytes) + body
    return header + b"data" + struct.pack("<I", data_bytes), data_bytes


def make_corpus(folder, count):
    marker = os.path.join(folder, ".complete")
    if os.path.exists(marker):
        return
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for take in range(count):
        # A hundred recordings a sub-folder, as a recorder's card holds one folder a day.
        sub = os.path.join(folder, f"DAY{take // 100:03d}")
        os.makedirs(sub, exist_ok=True)
        header, data_bytes = recording(take)
        with open(os.path.join(sub, f"T{take:05d}.WAV"), "wb") as out:
            out.write(header)
            out.truncate(len(header) + data_bytes)
    open(marker, "w").close()


def timed(command, env):
    start = time.monotonic()
    finished = subprocess.run(command, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    if finished.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({finished.returncode}): "
                 f"{finished.stderr.decode(errors='replace')[-2000:]}")
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--korvelsync", default="build-release/tools/korvelsync/korvelsync")
    parser.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "korvel-scan-bench"),
                        help="folder for the recordings and caches (kept between runs)")
    parser.add_argument("--sizes", default="1000,10000,50000")
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()

    korvelsync = os.path.abspath(args.korvelsync)
    os.makedirs(args.work, exist_ok=True)
    floor = os.path.join(args.work, "scan_floor")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scan_floor.c")
    subprocess.run([os.environ.get("CC", "cc"), "-O2", "-o", floor, source], check=True)

    sizes = [int(size) for size in args.sizes.split(",")]
    for size in sizes:
        make_corpus(os.path.join(args.work, f"recordings-{size}"), size)

    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(args.work, "config")
    times = {(size, kind): [] for size in sizes for kind in ("floor", "cold", "warm")}
    for _ in range(args.rounds):
        for size in sizes:
            folder = os.path.join(args.work, f"recordings-{size}")
            cache = os.path.join(args.work, f"cache-{size}")
            env["XDG_CACHE_HOME"] = cache
            scan = [korvelsync, "scan", "--audio", folder]
            times[(size, "floor")].append(timed([floor, folder], env))
            shutil.rmtree(cache, ignore_errors=True)
            times[(size, "cold")].append(timed(scan, env))
            times[(size, "warm")].append(timed(scan, env))

    print(f"{'files':>7} {'floor s':>9} {'cold s':>9} {'warm s':>9} {'cold/floor':>11} "
          f"{'goal':>10} {'cold/warm':>10} {'goal':>10}   "
          f"(medians of {args.rounds} interleaved rounds)")
    for size in sizes:
        floor_s, cold_s, warm_s = (statistics.median(times[(size, kind)])
                                   for kind in ("floor", "cold", "warm"))
        cold_floor, cold_warm = cold_s / floor_s, cold_s / warm_s
        floor_goal = ""
        if size == 10000:
            floor_goal = f"<= {COLD_FLOOR_GOAL:g}" + (" met" if cold_floor <= COLD_FLOOR_GOAL
                                                     else " NOT")
        warm_goal = f">= {WARM_GOAL:g}" + (" met" if cold_warm >= WARM_GOAL else " NOT")
        print(f"{size:>7} {floor_s:>9.3f} {cold_s:>9.3f} {warm_s:>9.3f} "
              f"{cold_floor:>11.2f} {floor_goal:>10} {cold_warm:>10.2f} {warm_goal:>10}")
    print(f"load average: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
