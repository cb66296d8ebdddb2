#include "shell/font_matches.h"

#include <vector>

namespace korvel::app {

namespace {

bool holdsFile(const FcPattern* face, const FcChar8* file) {
    FcChar8* named = nullptr;
    for (int i = 0; FcPatternGetString(face, FC_FILE, i, &named) == FcResultMatch; ++i) {
        if (FcStrCmp(named, file) == 0) return true;
    }
    return false;
}

}  // namespace

FcPattern* matchNamedFace(FcConfig* config, FcPattern* pattern, FcResult* result, FontMatch match) {
    FcChar8* file = nullptr;
    FcChar8* another = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetString(pattern, FC_FILE, 1, &another) == FcResultMatch) {
        return match(config, pattern, result);
    }
    FcConfig* const current = FcConfigReference(config);
    if (current == nullptr) return match(config, pattern, result);
    // The faces of the file, in the order fontconfig's match meets them (its system faces, then
    // the application's): the first of the best scores wins there as here.
    std::vector<FcPattern*> faces;
    for (const FcSetName name : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* installed = FcConfigGetFonts(current, name);
        for (int i = 0; installed != nullptr && i < installed->nfont; ++i) {
            if (holdsFile(installed->fonts[i], file)) faces.push_back(installed->fonts[i]);
        }
    }
    FcPattern* matched = nullptr;
    if (faces.empty()) {
        matched = match(config, pattern, result);
    } else {
        FcFontSet ofTheFile{static_cast<int>(faces.size()), static_cast<int>(faces.size()), faces.data()};
        FcFontSet* sets[] = {&ofTheFile};
        matched = FcFontSetMatch(current, sets, 1, pattern, result);
    }
    FcConfigDestroy(current);
    return matched;
}

bool sameFontPattern(const FcPattern* a, const FcPattern* b) {
    if (FcPatternObjectCount(a) != FcPatternObjectCount(b)) return false;
    FcPatternIter inA;
    FcPatternIterStart(a, &inA);
    if (!FcPatternIterIsValid(a, &inA)) return true;
    do {
        FcPatternIter inB;
        if (!FcPatternFindIter(b, &inB, FcPatternIterGetObject(a, &inA))) return false;
        const int count = FcPatternIterValueCount(a, &inA);
        if (count != FcPatternIterValueCount(b, &inB)) return false;
        for (int i = 0; i < count; ++i) {
            FcValue valueA, valueB;
            FcValueBinding bindingA, bindingB;
            if (FcPatternIterGetValue(a, &inA, i, &valueA, &bindingA) != FcResultMatch ||
                FcPatternIterGetValue(b, &inB, i, &valueB, &bindingB) != FcResultMatch) {
                return false;
            }
            if (valueA.type != valueB.type || bindingA != bindingB || !FcValueEqual(valueA, valueB)) return false;
        }
    } while (FcPatternIterNext(a, &inA));
    return true;
}

}  // namespace korvel::app
