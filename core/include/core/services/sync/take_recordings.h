#pragma once

// The recordings of one sync group as one take: where each file lies on the take's time line
// and which of the take's tracks each of its channels carries. A recorder writes a take as one
// polyphonic file, as one mono file per track (files side by side, every one a track of its
// own), or splits a long take into parts (files one after the other, each part carrying the
// tracks of the part it continues); a card copied twice brings a file twice. Whatever the
// layout, the same microphones make the same tracks, so Smart Audio hears the same take and
// the export routes every file the same way.
//
// The take's time line starts at the first sample of its earliest file. Files are placed by
// their start on the recorder's clock (the Broadcast Wave time reference, else the start
// timecode); a part begun after midnight follows one begun before it, by a day of its own
// timecode clock (SyncEngine::timecodeDaySeconds).
//
// A split recording's later part carries on the tracks of the part before it, file by file: a
// polyphonic part continues the polyphonic part, and each mono file the file of the part before
// that carries the same track (continuedRecordings).
//
// Tracks are named by the clip's global channel indexes, the numbers the export and the user's
// channel choices use: the first recording's channels, then each further recording's. A take
// track is named by the lowest global index that carries it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "core/models/ixml_data.h"
#include "core/models/media_asset.h"
#include "core/models/sync_group.h"

namespace korvel {

struct TakeRecordings {
    struct File {
        size_t matchIndex = 0;  // in the group's audio matches
        std::filesystem::path url;
        // Where the file's first sample lies on the take's time line, in frames at the take's
        // sample rate.
        int64_t startFrame = 0;
        // The take track (global index) of each of the file's channels, in channel order; none
        // for a channel the take does not hear (a copy of another file's track).
        std::vector<std::optional<int64_t>> tracks;
        // The file's first global channel index.
        int64_t firstGlobalIndex = 1;
    };

    double sampleRate = 48'000;
    // The files the take is heard from, in the group's match order; copies and files at
    // another sample rate are left out.
    std::vector<File> files;
    // The take's tracks, ascending: each the global index that names it.
    std::vector<int64_t> tracks;
    // Of each take track (in `tracks` order), the recorder's name for it, where one is known.
    std::vector<std::optional<std::string>> trackNames;

    // A part of a split recording without a file that the other parts have for one of the
    // take's tracks (a card read in part): `file` is the part's first file, `message` says
    // which, as "take 4-1: part 2 has no file for track 3 (Lav 2)". A track is numbered by the
    // number its files' names give it, else by its place among the take's tracks; the
    // recorder's name follows where it is known. The take is named by its scene and take, else
    // by its first file.
    struct MissingFile {
        std::filesystem::path file;
        std::string message;
    };
    // In part order, then track order; empty for a group that is not a split recording.
    std::vector<MissingFile> missingFiles;

    // The take of a group; `defaultChannels` counts the channels of a recording that has no
    // channel count. Empty for a group without recordings.
    static TakeRecordings of(const SyncGroup& group, int64_t defaultChannels);

    // The take track of each global channel index (1 …), none for a channel the take does not
    // hear; a group with every recording's channels counted as `of` counts them.
    std::vector<std::optional<int64_t>> trackOfGlobalIndex() const;

    // Where the file at `matchIndex` starts on the take's time line, in seconds; none for a
    // file the take leaves out.
    std::optional<double> fileStartSeconds(size_t matchIndex) const;

    // For each of the group's recordings, the recording whose tracks it carries on, when the
    // group is a split recording: a part is the files that start together (one polyphonic file,
    // or a mono file per track), and each file of a part continues the file of the part before
    // that ends where it starts and carries the same tracks: named alike by the recorder, else
    // of the same file-set family of their own, else numbered alike by their file names (the
    // one number in which the names of a part's files differ); where nothing tells, the first
    // file left with as many channels, else the first left, the files of each part taken in
    // file-name order. Files whose own families or file-name numbers differ never continue one
    // another. None for the first part's files, for a file nothing
    // ends before, and for every recording of a group that is not a split recording.
    static std::vector<std::optional<size_t>> continuedRecordings(const SyncGroup& group);

    // Whether recording `copy` (at `copyIndex` of the clip's recordings, `copyTracks` channels)
    // repeats recording `kept`: a recorder writes a take as one polyphonic file and also as one
    // file per track, and a card copied twice brings each file twice. A copy starts at the same
    // sample, lasts as long and carries only tracks the kept one carries: by the names the
    // recorder gave them, or as the same file under another folder. The kept one has more
    // tracks, or as many and comes first.
    static bool repeats(const MediaAsset& copy, size_t copyIndex, const MediaAsset& kept,
                        size_t keptIndex, int64_t copyTracks, int64_t keptTracks);
};

}  // namespace korvel
