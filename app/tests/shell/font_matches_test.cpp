// A pattern naming a font file is matched among that file's faces with fontconfig's own answer:
// every installed face, named as Qt names it for an engine's render settings, against fontconfig's
// match over all faces, to the value, type, order and binding of each value.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <memory>
#include <string>

#include "shell/font_matches.h"

namespace korvel::app {
namespace {

struct PatternFree {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

int fullMatches = 0;

FcPattern* countedMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    ++fullMatches;
    return FcFontMatch(config, pattern, result);
}

const FcChar8* text(const char* value) { return reinterpret_cast<const FcChar8*>(value); }

// The pattern Qt makes for a font engine's render settings, substituted and completed as it does.
Pattern enginePattern(const FcChar8* family, const FcChar8* file, int index, double pixels) {
    Pattern pattern(FcPatternCreate());
    if (family != nullptr) FcPatternAddString(pattern.get(), FC_FAMILY, family);
    if (file != nullptr) FcPatternAddString(pattern.get(), FC_FILE, file);
    FcPatternAddInteger(pattern.get(), FC_INDEX, index);
    FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, pixels);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

// Both answers to the pattern: matchNamedFace's and fontconfig's over every face.
void expectFontconfigsAnswer(FcPattern* pattern, const std::string& what) {
    FcResult named = FcResultNoMatch;
    FcResult full = FcResultNoMatch;
    const Pattern answer(matchNamedFace(nullptr, pattern, &named, countedMatch));
    const Pattern reference(FcFontMatch(nullptr, pattern, &full));
    ASSERT_EQ(answer == nullptr, reference == nullptr) << what;
    EXPECT_EQ(named, full) << what;
    if (answer != nullptr) {
        EXPECT_TRUE(sameFontPattern(answer.get(), reference.get())) << what;
    }
}

TEST(FontMatch, EveryInstalledFaceNamedByItsFileIsFontconfigsOwnMatch) {
    FcFontSet* installed = FcConfigGetFonts(nullptr, FcSetSystem);
    ASSERT_NE(installed, nullptr);
    ASSERT_GT(installed->nfont, 0);
    fullMatches = 0;
    int named = 0;
    for (int i = 0; i < installed->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(installed->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetString(installed->fonts[i], FC_FAMILY, 0, &family);
        FcPatternGetInteger(installed->fonts[i], FC_INDEX, 0, &index);
        for (double pixels : {11.0, 13.5}) {
            const Pattern pattern = enginePattern(family, file, index, pixels);
            expectFontconfigsAnswer(pattern.get(), reinterpret_cast<const char*>(file));
        }
        ++named;
    }
    EXPECT_GT(named, 0);
    EXPECT_EQ(fullMatches, 0);  // each found by its file
}

TEST(FontMatch, PatternsNamingNoInstalledFileOrSeveralFilesAreMatchedOverEveryFace) {
    FcFontSet* installed = FcConfigGetFonts(nullptr, FcSetSystem);
    ASSERT_NE(installed, nullptr);
    ASSERT_GT(installed->nfont, 1);
    FcChar8* first = nullptr;
    FcChar8* second = nullptr;
    ASSERT_EQ(FcPatternGetString(installed->fonts[0], FC_FILE, 0, &first), FcResultMatch);
    ASSERT_EQ(FcPatternGetString(installed->fonts[1], FC_FILE, 0, &second), FcResultMatch);

    fullMatches = 0;
    expectFontconfigsAnswer(enginePattern(text("Inter"), nullptr, 0, 13).get(), "no file");
    expectFontconfigsAnswer(enginePattern(text("Inter"), text("/nowhere/Korvel-Missing.otf"), 0, 13).get(),
                            "a file not installed");
    // The same file in another case is not the file.
    std::string shouted(reinterpret_cast<const char*>(first));
    for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    expectFontconfigsAnswer(enginePattern(nullptr, text(shouted.c_str()), 0, 13).get(), "the file in capitals");
    Pattern twoFiles = enginePattern(nullptr, first, 0, 13);
    FcPatternAddString(twoFiles.get(), FC_FILE, second);
    expectFontconfigsAnswer(twoFiles.get(), "two files");
    EXPECT_EQ(fullMatches, 4);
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
    FcPatternAddString(p, FC_FAMILY, text(shape.familiesSwapped ? "Sans" : "Inter"));
    if (!shape.oneFamily) FcPatternAddString(p, FC_FAMILY, text(shape.familiesSwapped ? "Inter" : "Sans"));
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
    }
}

}  // namespace
}  // namespace korvel::app
