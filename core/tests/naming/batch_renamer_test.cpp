// The batch renamer's transform, its preview and its apply as one undo step, and the naming
// pattern editor's caret insertion and preview.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "controller_edits/controller_fixture.h"
#include "core/naming/batch_renamer.h"
#include "core/naming/naming_pattern.h"

namespace korvel::batch_renamer_test {

using testing::ControllerTest;

// A clip "<file>" with a recording carrying this scene and take; no scene: a MOS clip named
// after its camera file.
SyncGroup sceneClip(const std::string& file, const std::string& scene = "",
                    const std::string& take = "") {
    MediaAsset video(Uuid::random(), "/camera/" + file, AssetKind::video);
    std::vector<AudioMatch> matches;
    if (!scene.empty()) {
        MediaAsset audio(Uuid::random(), "/sound/" + file + ".WAV", AssetKind::audio);
        IXMLData ixml;
        ixml.scene = scene;
        ixml.take = take;
        audio.ixmlData = ixml;
        matches.emplace_back(Uuid::random(), audio, 0.0, 10.0);
    }
    return SyncGroup(Uuid::random(), video, std::move(matches), MatchStatus::matched());
}

TEST(BatchRenameTransform, FieldsApplyInOrder) {
    struct Case {
        const char* what;
        BatchRenameFields fields;
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"find and replace", {"_", "-", 0, "", ""}, "12A_3", "12A-3"},
        {"then padding", {"_", "-", 2, "", ""}, "12A_3", "12A-03"},
        {"prefix digits stay", {"_", "-", 2, "D1_", ""}, "12A_3", "D1_12A-03"},
        {"suffix digits stay", {"", "", 3, "", "_v2"}, "7", "007_v2"},
        {"case-sensitive find", {"a", "X", 0, "", ""}, "12A_a", "12A_X"},
        {"replace alone does nothing", {"", "-", 0, "", ""}, "12A_3", "12A_3"},
        {"replacement not searched again", {"a", "aa", 0, "", ""}, "aXa", "aaXaa"},
        {"non-overlapping from the left", {"aa", "b", 0, "", ""}, "aaa", "ba"},
        {"digits brought in are padded", {"x", "5", 2, "", ""}, "Ax", "A05"},
        {"may become empty", {"12A", "", 0, "", ""}, "12A", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.fields.transform(c.name), c.expected);
    }
}

TEST(BatchRenameTransform, OperationNeedsMoreThanAReplacement) {
    EXPECT_FALSE(BatchRenameFields{}.hasOperation());
    EXPECT_FALSE((BatchRenameFields{"", "-", 0, "", ""}).hasOperation());
    EXPECT_TRUE((BatchRenameFields{"_", "", 0, "", ""}).hasOperation());
    EXPECT_TRUE((BatchRenameFields{"", "", 1, "", ""}).hasOperation());
    EXPECT_TRUE((BatchRenameFields{"", "", 0, "D1_", ""}).hasOperation());
    EXPECT_TRUE((BatchRenameFields{"", "", 0, "", "_x"}).hasOperation());
}

TEST(PadNumericSegments, CountsUnicodeNumbersAsDigits) {
    EXPECT_EQ(padNumericSegments("A1_T12", 3), "A001_T012");
    EXPECT_EQ(padNumericSegments("1234", 3), "1234");
    EXPECT_EQ(padNumericSegments("Take", 3), "Take");
    EXPECT_EQ(padNumericSegments("", 3), "");
    EXPECT_EQ(padNumericSegments("S\u0663", 2), "S0\u0663");      // Arabic-Indic three
    EXPECT_EQ(padNumericSegments("\u00bd cup", 2), "0\u00bd cup");  // vulgar half
    EXPECT_EQ(padNumericSegments("Act \u2163", 3), "Act 00\u2163");  // Roman numeral four
    // A digit with a combining mark is one character of the run.
    EXPECT_EQ(padNumericSegments("1\u0301", 2), "01\u0301");
}

// A plain reference for ASCII text: each run of 0-9 left-padded with zeros.
std::string referencePad(const std::string& text, int n) {
    std::string out;
    const std::regex run("[0-9]+|[^0-9]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), run); it != std::sregex_iterator();
         ++it) {
        std::string piece = it->str();
        if (std::isdigit(static_cast<unsigned char>(piece[0])) && static_cast<int>(piece.size()) < n)
            piece.insert(0, n - piece.size(), '0');
        out += piece;
    }
    return out;
}

TEST(PadNumericSegments, AgreesWithAPlainReferenceOnRandomAsciiNames) {
    std::mt19937 random(28);
    const std::string alphabet = "0123456789012345AB_-. x";
    for (int i = 0; i < 500; ++i) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int j = 0; j < length; ++j) text += alphabet[random() % alphabet.size()];
        const int n = static_cast<int>(random() % 7);
        ASSERT_EQ(padNumericSegments(text, n), referencePad(text, n)) << text << " at " << n;
    }
}

TEST(BatchRenamePreview, ShowsEightLinesAndCountsTheRest) {
    const BatchRenamer renamer{NamingSettings{}};
    const BatchRenameFields fields{"_", "-", 0, "", ""};
    for (const auto& [count, lines, more] :
         std::vector<std::tuple<std::size_t, std::size_t, std::size_t>>{
             {12, 8, 4}, {8, 8, 0}, {3, 3, 0}, {0, 0, 0}}) {
        std::vector<SyncGroup> groups;
        for (std::size_t i = 0; i < count; ++i)
            groups.push_back(sceneClip("A001C" + std::to_string(100 + i) + ".mov", "12A", std::to_string(i)));
        const BatchRenamePreview preview = renamer.preview(groups, fields);
        EXPECT_EQ(preview.lines.size(), lines) << count;
        EXPECT_EQ(preview.moreCount, more) << count;
    }
}

TEST(BatchRenamePreview, CameraFileNamesAreNeverTouched) {
    std::vector<SyncGroup> groups{sceneClip("A001_C001.mov"), sceneClip("B001.mov", "12A", "3")};
    groups[1].manualClipName = "12A_3";
    const BatchRenamePreview preview =
        BatchRenamer{NamingSettings{}}.preview(groups, {"_", "-", 2, "", ""});
    ASSERT_EQ(preview.lines.size(), 2u);
    EXPECT_EQ(preview.lines[0].before, "A001_C001");
    EXPECT_FALSE(preview.lines[0].changed());
    EXPECT_EQ(preview.lines[1].after, "12A-03");
    // Named by video file, no clip is changed at all.
    NamingSettings byVideo;
    byVideo.source = GroupNaming::Source::video;
    groups[1].manualClipName.reset();
    EXPECT_TRUE(BatchRenamer{byVideo}.renames(groups, {"_", "-", 2, "X", ""}).empty());
}

class BatchRenameApplyTest : public ControllerTest {
  protected:
    BatchRenameApplyTest() {
        std::vector<SyncGroup> groups;
        for (int take = 1; take <= 12; ++take) groups.push_back(sceneClip("A001C0" + std::to_string(10 + take) + ".mov", "12A", std::to_string(take)));
        groups[2].manualClipName = "12A_3";
        groups.push_back(sceneClip("B009C001.mov"));  // named after its file: untouched
        controller().syncGroups.set(std::move(groups));
    }
    std::vector<std::optional<std::string>> manualNames() {
        std::vector<std::optional<std::string>> names;
        for (const SyncGroup& group : *controller().syncGroups) names.push_back(group.manualClipName);
        return names;
    }
};

TEST_F(BatchRenameApplyTest, OneUndoRestoresEveryNameOfAnApply) {
    auto& c = controller();
    c.setManualClipName(groupAt(0).id, "Opening");  // a rename just before is its own step
    const auto before = manualNames();
    const BatchRenamer renamer{NamingSettings{}};
    c.renameClips(renamer.renames(*c.syncGroups, {"_", "-", 2, "D1_", ""}));
    EXPECT_EQ(*groupAt(2).manualClipName, "D1_12A-03");
    EXPECT_EQ(*groupAt(0).manualClipName, "D1_Opening");
    EXPECT_EQ(*groupAt(1).manualClipName, "D1_12A-02");  // derived names are stored too
    EXPECT_FALSE(groupAt(12).manualClipName.has_value());
    EXPECT_EQ(c.undoManager.undoCount(), 2u);
    EXPECT_EQ(c.undoManager.undoMenuItemTitle(), "Undo Rename Clip");
    c.undo();
    EXPECT_EQ(manualNames(), before);
    c.redo();
    EXPECT_EQ(*groupAt(2).manualClipName, "D1_12A-03");
}

TEST_F(BatchRenameApplyTest, BlankResultClearsTheManualName) {
    auto& c = controller();
    c.renameClips({{groupAt(2).id, std::string(" \t ")}});
    EXPECT_FALSE(groupAt(2).manualClipName.has_value());
}

TEST_F(BatchRenameApplyTest, ClearingManualNamesIsOneStep) {
    auto& c = controller();
    c.setManualClipName(groupAt(5).id, "Five");
    c.clearUndoHistory();
    const auto before = manualNames();
    c.clearAllManualClipNames();
    for (const auto& name : manualNames()) EXPECT_FALSE(name.has_value());
    EXPECT_EQ(c.undoManager.undoCount(), 1u);
    c.undo();
    EXPECT_EQ(manualNames(), before);
    // Nothing to clear adds no step.
    c.clearAllManualClipNames();
    c.clearAllManualClipNames();
    EXPECT_EQ(c.undoManager.undoCount(), 1u);
}

TEST(NamingPatternEditing, InsertsAtTheCaretOrAppends) {
    struct Case {
        const char* what;
        std::string pattern;
        std::optional<std::size_t> caret;
        std::string token;
        std::string pattern2;
        std::size_t caret2;
    };
    const std::vector<Case> cases{
        {"no caret yet", "{scene}-{take}", std::nullopt, "{tc}", "{scene}-{take}{tc}", 18},
        {"after scene", "{scene}-{take}", 7, "{counter}", "{scene}{counter}-{take}", 16},
        {"at the start", "x", 0, "{camera}", "{camera}x", 8},
        {"at the end", "ab", 2, "{tape}", "ab{tape}", 8},
        {"beyond the end", "ab", 3, "{tape}", "ab{tape}", 8},
        {"counted in characters", "Szene\u00e4_", 6, "{take}", "Szene\u00e4{take}_", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NamingPattern::Edit edit = NamingPattern::insert(c.pattern, c.caret, c.token);
        EXPECT_EQ(edit.pattern, c.pattern2);
        EXPECT_EQ(edit.caret, c.caret2);
    }
    // A second insertion lands after the first.
    auto edit = NamingPattern::insert("{scene}", 7, "{counter}");
    edit = NamingPattern::insert(edit.pattern, edit.caret, "{take}");
    EXPECT_EQ(edit.pattern, "{scene}{counter}{take}");
    EXPECT_EQ(NamingPattern::counterToken(4), "{counter:4}");
}

TEST(NamingPatternEditing, PreviewNamesTheFirstClip) {
    EXPECT_EQ(NamingPattern::preview("{scene}-{take}", {}, 1), "");
    const std::vector<SyncGroup> groups{sceneClip("A001C001.mov", "12A", "3"),
                                        sceneClip("A001C002.mov", "9", "1")};
    EXPECT_EQ(NamingPattern::preview("{scene}_{take}_{counter:3}", groups, 7), "12A_3_007");
    EXPECT_EQ(NamingPattern::preview("{camera}{counter}", groups, 12), "A12");
}

}  // namespace korvel::batch_renamer_test
