// A take as a recorder lays it out in files: one polyphonic file or one mono file per track,
// split into parts or not, with or without the recorder's track names, with or without mono
// copies beside a polyphonic file, a file of one part missing, listed in any order. Whatever the
// layout, every channel that carries one microphone must be one take track, and each later part
// must carry on the file of the part before that holds the same microphone. The generator knows
// which microphone each channel holds; that is the reference.
#include "core/services/sync/take_recordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "asset_builder.h"
#include "core/services/sync/sync_engine.h"

namespace korvel {
namespace {

struct Layout {
    int tracks = 1;
    int parts = 1;
    bool mono = false;    // one file per track, else one polyphonic file per part
    bool named = false;   // the recorder names its tracks in iXML
    bool copies = false;  // mono copies of each polyphonic part beside it
    // A mono file of one part not brought in (a card read in part), as (part, microphone).
    std::optional<std::pair<int, int>> missing;
};

// The file of one part as written: which microphone (0 …) each of its channels holds.
struct Written {
    std::string name;
    int part = 0;
    std::vector<int> microphones;
    bool copy = false;
    double start = 0;
};

std::string microphoneName(int microphone) {
    return microphone == 0 ? "Boom" : "Lav " + std::to_string(microphone);
}

std::string partNumber(int part) {
    std::string text = std::to_string(part + 1);
    return std::string(3 - text.size(), '0') + text;
}

MediaAsset written(const Written& file, double seconds, const Layout& layout) {
    MediaAsset audio = testing::recording(file.name).span(file.start, seconds).take("7");
    audio.channelCount = static_cast<int64_t>(file.microphones.size());
    if (layout.named) {
        for (size_t c = 0; c < file.microphones.size(); ++c)
            audio.ixmlData->tracks.push_back(
                {static_cast<int64_t>(c) + 1, microphoneName(file.microphones[c])});
    }
    return audio;
}

// The take in the layout, its parts of random lengths, each starting up to 0.3 s before or
// after the part before it ends; the files listed in a random order.
std::vector<Written> writeLayout(const Layout& layout, std::mt19937& random,
                                 std::vector<MediaAsset>& audios) {
    std::uniform_real_distribution<double> length(5, 40), seam(-0.3, 0.3);
    std::vector<Written> files;
    double start = 0;
    for (int p = 0; p < layout.parts; ++p) {
        const double seconds = length(random);
        if (layout.mono) {
            for (int m = 0; m < layout.tracks; ++m)
                files.push_back({"T07_Tr" + std::to_string(m + 1) + "_" + partNumber(p) + ".WAV",
                                 p,
                                 {m},
                                 false,
                                 start});
        } else {
            Written poly{"T07_" + partNumber(p) + ".WAV", p, {}, false, start};
            for (int m = 0; m < layout.tracks; ++m) poly.microphones.push_back(m);
            files.push_back(poly);
            if (layout.copies)
                for (int m = 0; m < layout.tracks; ++m)
                    files.push_back({"T07_" + partNumber(p) + "_" + std::to_string(m + 1) + ".WAV",
                                     p,
                                     {m},
                                     true,
                                     start});
        }
        if (layout.missing && layout.missing->first == p)
            files.erase(std::find_if(files.begin(), files.end(), [&](const Written& f) {
                return f.part == p && f.microphones.size() == 1 &&
                       f.microphones.front() == layout.missing->second;
            }));
        for (auto it = files.end(); it != files.begin() && (it - 1)->part == p; --it)
            audios.push_back(written(*(it - 1), seconds, layout));
        start += seconds + seam(random);
    }
    std::vector<size_t> order(audios.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<MediaAsset> shuffled;
    for (const size_t i : order) shuffled.push_back(audios[i]);
    audios = std::move(shuffled);
    return files;
}

TEST(TakeRecordingsTest, EachMicrophoneIsOneTrackInEveryLayout) {
    std::mt19937 random(680);
    std::uniform_int_distribution<int> pick(0, 99);
    for (int round = 0; round < 400; ++round) {
        Layout layout;
        layout.tracks = 1 + pick(random) % 11;
        layout.parts = 1 + pick(random) % 3;
        layout.mono = pick(random) < 50;
        layout.named = pick(random) < 60;
        // A copy is known as one only by the names its recorder gave its tracks, and only beside
        // a file of more tracks.
        layout.copies = !layout.mono && layout.named && layout.tracks > 1 && pick(random) < 40;
        // A mono file's name tells its track ("T07_Tr3_002.WAV"); without the recorder's names
        // nothing tells which track a copy left on its own carries.
        if ((layout.mono ? layout.tracks > 1 : layout.named && layout.copies) && pick(random) < 30)
            layout.missing =
                std::pair(pick(random) < 50 ? 0 : layout.parts - 1, pick(random) % layout.tracks);
        std::vector<MediaAsset> audios;
        const std::vector<Written> files = writeLayout(layout, random, audios);
        const std::string what =
            "round " + std::to_string(round) + ": " + std::to_string(layout.tracks) + " tracks, " +
            std::to_string(layout.parts) + " parts" +
            (layout.mono ? ", mono files" : ", polyphonic") + (layout.named ? ", named" : "") +
            (layout.copies ? ", copies" : "") + (layout.missing ? ", one file missing" : "");
        SCOPED_TRACE(what);

        const auto groups = SyncEngine().match({testing::clip("A.mov").span(0, 200)}, audios);
        ASSERT_EQ(groups.size(), 1u);
        const SyncGroup& group = groups.front();
        ASSERT_EQ(group.audioMatches.size(), audios.size());
        ASSERT_EQ(group.matchStatus.isSplitRecording(), layout.parts > 1);
        const auto fileOf = [&](size_t match) -> const Written& {
            return *std::find_if(files.begin(), files.end(), [&](const Written& f) {
                return f.name == group.audioMatches[match].audio.filename();
            });
        };

        const TakeRecordings take = TakeRecordings::of(group, 2);
        // A mono take of one part without one of its files lacks that microphone.
        const int microphones =
            layout.tracks - (layout.mono && layout.missing && layout.parts == 1);
        ASSERT_EQ(take.tracks.size(), static_cast<size_t>(microphones));
        std::map<int, int64_t> trackOfMicrophone;
        std::set<size_t> heard;
        for (const TakeRecordings::File& file : take.files) {
            const Written& w = fileOf(file.matchIndex);
            heard.insert(file.matchIndex);
            EXPECT_FALSE(w.copy) << w.name << " repeats the polyphonic file";
            EXPECT_NEAR(static_cast<double>(file.startFrame) / take.sampleRate, w.start, 1e-4)
                << w.name;
            ASSERT_EQ(file.tracks.size(), w.microphones.size()) << w.name;
            for (size_t c = 0; c < file.tracks.size(); ++c) {
                ASSERT_TRUE(file.tracks[c]) << w.name;
                const auto [at, added] =
                    trackOfMicrophone.emplace(w.microphones[c], *file.tracks[c]);
                EXPECT_EQ(at->second, *file.tracks[c])
                    << w.name << " channel " << c + 1 << " holds "
                    << microphoneName(w.microphones[c]);
            }
        }
        std::set<int64_t> distinct;
        for (const auto& [microphone, track] : trackOfMicrophone) distinct.insert(track);
        EXPECT_EQ(distinct.size(), static_cast<size_t>(microphones))
            << "two microphones share a track";
        for (size_t t = 0; t < take.tracks.size(); ++t) {
            const auto microphone =
                std::find_if(trackOfMicrophone.begin(), trackOfMicrophone.end(),
                             [&](const auto& m) { return m.second == take.tracks[t]; });
            ASSERT_NE(microphone, trackOfMicrophone.end());
            if (layout.named) {
                EXPECT_EQ(take.trackNames[t], microphoneName(microphone->first));
            } else {
                EXPECT_FALSE(take.trackNames[t]);
            }
        }
        EXPECT_EQ(heard.size(),
                  static_cast<size_t>(std::count_if(files.begin(), files.end(),
                                                    [](const Written& f) { return !f.copy; })));

        // A part without one of the microphones' files is named, and the microphone with it.
        std::vector<std::string> said;
        for (const auto& missing : take.missingFiles) said.push_back(missing.message);
        if (layout.mono && layout.missing && layout.parts > 1) {
            const int microphone = layout.missing->second;
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(said.front().ends_with(
                ": part " + std::to_string(layout.missing->first + 1) + " has no file for track " +
                std::to_string(microphone + 1) +
                (layout.named ? " (" + microphoneName(microphone) + ")" : "")))
                << said.front();
        } else {
            EXPECT_TRUE(said.empty()) << said.front();
        }

        // Each later part's file carries on the file of the part before that holds the same
        // microphones, the copies included.
        const auto continued = TakeRecordings::continuedRecordings(group);
        for (size_t i = 0; i < continued.size(); ++i) {
            const Written& w = fileOf(i);
            if (w.part == 0) {
                EXPECT_FALSE(continued[i]) << w.name;
                continue;
            }
            const bool hasEarlier = std::any_of(files.begin(), files.end(), [&](const Written& f) {
                return f.part == w.part - 1 && f.microphones == w.microphones && f.copy == w.copy;
            });
            ASSERT_EQ(continued[i].has_value(), hasEarlier) << w.name;
            if (!hasEarlier) continue;
            const Written& before = fileOf(*continued[i]);
            EXPECT_EQ(before.part, w.part - 1) << w.name << " continues " << before.name;
            EXPECT_EQ(before.microphones, w.microphones) << w.name << " continues " << before.name;
            EXPECT_EQ(before.copy, w.copy) << w.name << " continues " << before.name;
        }
    }
}

}  // namespace
}  // namespace korvel
