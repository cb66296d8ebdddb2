#include "core/services/detection/tesseract_text_recognizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "scratch_files.h"
#include "support/fixture_ffmpeg.h"

namespace korvel {
namespace {

using testing::ScratchDirectory;

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A white 640x360 picture with two lines of black text, drawn by FFmpeg.
std::optional<GrayImage> writtenPicture(const ScratchDirectory& dir) {
    const auto file = dir.file("slate.gray");
    const std::string text =
        "drawtext=fontfile=" + std::string(kFont) + ":fontcolor=black:fontsize=56:x=60:y=";
    const std::string command = korvel::testing::fixtureFfmpeg(
        "-f lavfi -i color=c=white:s=640x360 -vf \"" + text + "60:text='SCENE 24B'," + text +
        "150:text='TAKE 3'\" -frames:v 1 -pix_fmt gray -f rawvideo \"" + file.string() + "\"");
    if (std::system(command.c_str()) != 0) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    GrayImage picture{640, 360, {std::istreambuf_iterator<char>(in), {}}};
    if (picture.pixels.size() != 640u * 360u) return std::nullopt;
    return picture;
}

std::set<std::string> threadsOfThisProcess() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.insert(entry.path().filename().string());
    }
    return ids;
}

// Tesseract asks the OpenMP runtime for a team of threads that spin while they wait, which on
// a busy machine made one picture take seconds. The team, once started, stays with the thread
// that started it, so a recognition on a fresh thread that leaves no new thread behind ran on
// that thread alone, whatever OpenMP settings the environment of the tests gives.
TEST(TesseractTextRecognizerTest, RecognisesOnTheCallingThreadAlone) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no font to write the text with";
    ScratchDirectory dir;
    const auto picture = writtenPicture(dir);
    ASSERT_TRUE(picture);

    TesseractTextRecognizer recognizer;
    for (const auto level : {TextRecognitionLevel::fast, TextRecognitionLevel::accurate}) {
        std::set<std::string> before, after;
        std::optional<std::vector<TextObservation>> read;
        std::thread([&] {
            before = threadsOfThisProcess();
            read = recognizer.recognize(
                *picture, {level, level == TextRecognitionLevel::accurate, {"en", "de"}});
            after = threadsOfThisProcess();
        }).join();
        const char* name = level == TextRecognitionLevel::fast ? "fast" : "accurate";
        ASSERT_TRUE(read) << name;
        std::vector<std::string> lines;
        for (const auto& observation : *read) lines.push_back(observation.bestCandidate.value());
        EXPECT_EQ(lines, (std::vector<std::string>{"SCENE 24B", "TAKE 3"})) << name;
        std::set<std::string> started;
        for (const auto& id : after) {
            if (!before.count(id)) started.insert(id);
        }
        EXPECT_TRUE(started.empty()) << name << ": " << started.size() << " threads started";
    }
}

}  // namespace
}  // namespace korvel
