// Fontconfig's answers given from memory are the ones fontconfig itself gives, to the value, type,
// order and binding of each value.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

#include "shell/font_matches.h"

namespace korvel::app {
namespace {

struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

int substitutions = 0;
int matches = 0;

FcBool countedSubstitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind) {
    ++substitutions;
    return FcConfigSubstitute(config, pattern, kind);
}

FcPattern* countedMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    ++matches;
    return FcFontMatch(config, pattern, result);
}

class FontMatchAnswersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        substitutions = 0;
        matches = 0;
        // The face the system's configuration gives for the interface's family.
        Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("Inter:weight=180")));
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        Pattern face(FcFontMatch(nullptr, pattern.get(), &result));
        ASSERT_TRUE(face);
        FcChar8* file = nullptr;
        ASSERT_EQ(FcPatternGetString(face.get(), FC_FILE, 0, &file), FcResultMatch);
        file_ = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(face.get(), FC_INDEX, 0, &index_);
    }

    // The pattern Qt makes for a font engine's render settings.
    Pattern enginePattern(double pixels, const char* family = "Inter") const {
        Pattern pattern(FcPatternCreate());
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddString(pattern.get(), FC_FILE, reinterpret_cast<const FcChar8*>(file_.c_str()));
        FcPatternAddInteger(pattern.get(), FC_INDEX, index_);
        FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, pixels);
        return pattern;
    }

    struct Asked {
        Pattern substituted;
        Pattern matched;
    };
    // Substitutes, completes and matches as Qt does, through `answers` or fontconfig itself.
    static Asked ask(Pattern pattern, FontMatchAnswers* answers, FcConfig* config = nullptr) {
        FcResult result = FcResultNoMatch;
        if (answers != nullptr) {
            answers->substitute(config, pattern.get(), FcMatchPattern);
            FcDefaultSubstitute(pattern.get());
            Pattern matched(answers->match(config, pattern.get(), &result));
            return {std::move(pattern), std::move(matched)};
        }
        FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        Pattern matched(FcFontMatch(config, pattern.get(), &result));
        return {std::move(pattern), std::move(matched)};
    }

    std::string file_;
    int index_ = 0;
};

TEST_F(FontMatchAnswersTest, AnAnswerFromMemoryIsFontconfigsOwn) {
    FontMatchAnswers answers(countedSubstitute, countedMatch);
    const double sizes[] = {11, 13, 13.5, 22};
    for (double pixels : sizes) ask(enginePattern(pixels), &answers);
    EXPECT_EQ(substitutions, 4);
    EXPECT_EQ(matches, 4);
    for (double pixels : sizes) {
        const Asked remembered = ask(enginePattern(pixels), &answers);
        const Asked reference = ask(enginePattern(pixels), nullptr);
        ASSERT_TRUE(remembered.matched);
        ASSERT_TRUE(reference.matched);
        EXPECT_TRUE(sameFontPattern(remembered.substituted.get(), reference.substituted.get())) << pixels;
        EXPECT_TRUE(sameFontPattern(remembered.matched.get(), reference.matched.get())) << pixels;
        double size = 0;
        EXPECT_EQ(FcPatternGetDouble(remembered.matched.get(), FC_PIXEL_SIZE, 0, &size), FcResultMatch);
        EXPECT_EQ(size, pixels);
    }
    // None of the second questions was worked out again; another family is.
    EXPECT_EQ(substitutions, 4);
    EXPECT_EQ(matches, 4);
    ask(enginePattern(13, "Inter Display"), &answers);
    EXPECT_EQ(substitutions, 5);
    EXPECT_EQ(matches, 5);
}

TEST_F(FontMatchAnswersTest, QuestionsNamingNoFileAndClosedAnswersArePassedOn) {
    FontMatchAnswers answers(countedSubstitute, countedMatch);
    for (int i = 0; i < 2; ++i) {
        Pattern family(FcNameParse(reinterpret_cast<const FcChar8*>("Inter:pixelsize=13")));
        ask(std::move(family), &answers);
        Pattern engine = enginePattern(13);
        answers.substitute(nullptr, engine.get(), FcMatchFont);
    }
    EXPECT_EQ(substitutions, 4);
    EXPECT_EQ(matches, 2);

    ask(enginePattern(12), &answers);
    answers.close();
    EXPECT_FALSE(answers.isOpen());
    const Asked passed = ask(enginePattern(12), &answers);
    EXPECT_EQ(substitutions, 6);
    EXPECT_EQ(matches, 4);
    EXPECT_TRUE(sameFontPattern(passed.matched.get(), ask(enginePattern(12), nullptr).matched.get()));
}

TEST_F(FontMatchAnswersTest, AnAnswerFromMemoryKeepsTheBindingsTheRulesGave) {
    // Rules of a configuration of its own that bind what they add weakly, or as the value they
    // follow: matching weighs a weak value less, so a copy must keep each binding.
    FcConfig* config = FcConfigCreate();
    ASSERT_NE(config, nullptr);
    const char* rules = R"(<?xml version="1.0"?><fontconfig>
        <match target="pattern"><test name="family"><string>Inter</string></test>
          <edit name="family" mode="append" binding="same"><string>Korvel Stand-in</string></edit>
          <edit name="family" mode="append_last" binding="weak"><string>Korvel Last</string></edit>
          <edit name="hintstyle" mode="assign" binding="weak"><const>hintslight</const></edit>
        </match></fontconfig>)";
    ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules), FcTrue));
    FontMatchAnswers answers(countedSubstitute, countedMatch);
    Pattern first = enginePattern(13);
    Pattern second = enginePattern(13);
    Pattern reference = enginePattern(13);
    answers.substitute(config, first.get(), FcMatchPattern);
    answers.substitute(config, second.get(), FcMatchPattern);
    FcConfigSubstitute(config, reference.get(), FcMatchPattern);
    EXPECT_EQ(substitutions, 1);
    EXPECT_TRUE(sameFontPattern(second.get(), reference.get()));
    // The rules did add weakly bound values.
    FcPatternIter iter;
    ASSERT_TRUE(FcPatternFindIter(reference.get(), &iter, FC_HINT_STYLE));
    FcValue value;
    FcValueBinding binding = FcValueBindingStrong;
    ASSERT_EQ(FcPatternIterGetValue(reference.get(), &iter, 0, &value, &binding), FcResultMatch);
    EXPECT_EQ(binding, FcValueBindingWeak);
    ASSERT_TRUE(FcPatternFindIter(reference.get(), &iter, FC_FAMILY));
    EXPECT_EQ(FcPatternIterValueCount(reference.get(), &iter), 3);
    // The same rules over another configuration's answer are asked again.
    Pattern system = enginePattern(13);
    answers.substitute(nullptr, system.get(), FcMatchPattern);
    EXPECT_EQ(substitutions, 2);
    EXPECT_FALSE(sameFontPattern(system.get(), reference.get()));
    FcConfigDestroy(config);
}

struct Shape {
    const char* change;
    bool familiesSwapped = false;
    bool oneFamily = false;
    bool wholeSize = false;
    bool antialiasStrong = false;
    bool indexToo = false;
};

Pattern shaped(const Shape& shape) {
    Pattern pattern(FcPatternCreate());
    FcPattern* p = pattern.get();
    const auto string = [](const char* text) { return reinterpret_cast<const FcChar8*>(text); };
    FcPatternAddString(p, FC_FAMILY, string(shape.familiesSwapped ? "Sans" : "Inter"));
    if (!shape.oneFamily) FcPatternAddString(p, FC_FAMILY, string(shape.familiesSwapped ? "Inter" : "Sans"));
    if (shape.wholeSize) {
        FcPatternAddInteger(p, FC_PIXEL_SIZE, 12);
    } else {
        FcPatternAddDouble(p, FC_PIXEL_SIZE, 12);
    }
    FcValue on{};
    on.type = FcTypeBool;
    on.u.b = FcTrue;
    if (shape.antialiasStrong) {
        FcPatternAdd(p, FC_ANTIALIAS, on, FcTrue);
    } else {
        FcPatternAddWeak(p, FC_ANTIALIAS, on, FcTrue);
    }
    if (shape.indexToo) FcPatternAddInteger(p, FC_INDEX, 0);
    return pattern;
}

TEST(FontPattern, SameMeansEqualValuesOfOneTypeInOneOrderWithOneBinding) {
    const Pattern reference = shaped({"none"});
    EXPECT_TRUE(sameFontPattern(reference.get(), shaped({"none"}).get()));
    const Shape changes[] = {
        {.change = "families in the other order", .familiesSwapped = true},
        {.change = "one family fewer", .oneFamily = true},
        {.change = "the size a whole number", .wholeSize = true},  // equal values to FcValueEqual
        {.change = "antialiasing bound strongly", .antialiasStrong = true},
        {.change = "an object more", .indexToo = true},
    };
    for (const Shape& shape : changes) {
        const Pattern changed = shaped(shape);
        EXPECT_FALSE(sameFontPattern(reference.get(), changed.get())) << shape.change;
        EXPECT_FALSE(sameFontPattern(changed.get(), reference.get())) << shape.change;
        // A copy over another pattern holds exactly what it copies.
        Pattern copy = shaped({"none"});
        ASSERT_TRUE(copyFontPattern(copy.get(), changed.get())) << shape.change;
        EXPECT_TRUE(sameFontPattern(copy.get(), changed.get())) << shape.change;
    }
}

}  // namespace
}  // namespace korvel::app
