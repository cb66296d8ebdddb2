#include "shell/font_matches.h"

#include <dlfcn.h>

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "design_kit/fonts.h"

namespace korvel::app {

namespace {

// Qt's pattern for an engine's render settings names the file it loads.
bool namesFile(const FcPattern* pattern) {
    FcChar8* file = nullptr;
    return FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch;
}

template <typename Each>
void forEachObject(const FcPattern* pattern, Each each) {
    FcPatternIter iter;
    FcPatternIterStart(pattern, &iter);
    if (!FcPatternIterIsValid(pattern, &iter)) return;
    do {
        each(iter);
    } while (FcPatternIterNext(pattern, &iter));
}

template <typename Function>
Function nextDefinition(const char* name) {
    // Past the executable, which routes the function through the process's answers.
    void* found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::fprintf(stderr, "korvelsync-app: fontconfig's %s not found\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

}  // namespace

bool sameFontPattern(const FcPattern* a, const FcPattern* b) {
    if (FcPatternObjectCount(a) != FcPatternObjectCount(b)) return false;
    bool same = true;
    forEachObject(a, [&](FcPatternIter& inA) {
        if (!same) return;
        FcPatternIter inB;
        const char* object = FcPatternIterGetObject(a, &inA);
        if (!FcPatternFindIter(b, &inB, object)) {
            same = false;
            return;
        }
        const int count = FcPatternIterValueCount(a, &inA);
        if (count != FcPatternIterValueCount(b, &inB)) {
            same = false;
            return;
        }
        for (int i = 0; i < count && same; ++i) {
            FcValue valueA, valueB;
            FcValueBinding bindingA, bindingB;
            if (FcPatternIterGetValue(a, &inA, i, &valueA, &bindingA) != FcResultMatch ||
                FcPatternIterGetValue(b, &inB, i, &valueB, &bindingB) != FcResultMatch) {
                same = false;
            } else {
                same = valueA.type == valueB.type && bindingA == bindingB && FcValueEqual(valueA, valueB);
            }
        }
    });
    return same;
}

bool copyFontPattern(FcPattern* into, const FcPattern* from) {
    std::vector<std::string> objects;
    forEachObject(into, [&](FcPatternIter& iter) { objects.emplace_back(FcPatternIterGetObject(into, &iter)); });
    for (const std::string& object : objects) FcPatternDel(into, object.c_str());
    bool copied = true;
    forEachObject(from, [&](FcPatternIter& iter) {
        const char* object = FcPatternIterGetObject(from, &iter);
        const int count = FcPatternIterValueCount(from, &iter);
        for (int i = 0; i < count && copied; ++i) {
            FcValue value;
            FcValueBinding binding;
            if (FcPatternIterGetValue(from, &iter, i, &value, &binding) != FcResultMatch) {
                copied = false;
            } else if (binding == FcValueBindingStrong) {
                copied = FcPatternAdd(into, object, value, FcTrue) == FcTrue;
            } else if (binding == FcValueBindingWeak) {
                copied = FcPatternAddWeak(into, object, value, FcTrue) == FcTrue;
            } else {
                copied = false;
            }
        }
    });
    return copied;
}

FontMatchAnswers::FontMatchAnswers(Substitute substitute, Match match) : substitute_(substitute), match_(match) {}

FontMatchAnswers::~FontMatchAnswers() { close(); }

void FontMatchAnswers::close() {
    open_.store(false, std::memory_order_release);
    const std::lock_guard lock(mutex_);
    for (std::vector<Answer>* answers : {&substituted_, &matched_}) {
        for (const Answer& kept : *answers) {
            FcPatternDestroy(kept.question);
            FcPatternDestroy(kept.answer);
        }
        answers->clear();
    }
}

void FontMatchAnswers::keep(std::vector<Answer>& answers, Answer answer) {
    // A few dozen engines at most are made before the first paint; a bound keeps anything else
    // from growing the list.
    constexpr size_t kMostAnswers = 64;
    const std::lock_guard lock(mutex_);
    if (isOpen() && answers.size() < kMostAnswers) {
        answers.push_back(answer);
        return;
    }
    FcPatternDestroy(answer.question);
    FcPatternDestroy(answer.answer);
}

FcBool FontMatchAnswers::substitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind) {
    if (!isOpen() || kind != FcMatchPattern || !namesFile(pattern)) return substitute_(config, pattern, kind);
    {
        const std::lock_guard lock(mutex_);
        for (const Answer& kept : substituted_) {
            if (kept.config != config || !sameFontPattern(kept.question, pattern)) continue;
            if (copyFontPattern(pattern, kept.answer)) return FcTrue;
            // Not reached: only answers that copy exactly are kept. The question is put back.
            copyFontPattern(pattern, kept.question);
            break;
        }
    }
    FcPattern* question = FcPatternDuplicate(pattern);
    const FcBool substituted = substitute_(config, pattern, kind);
    if (question == nullptr) return substituted;
    FcPattern* answer = FcPatternCreate();
    if (substituted && answer != nullptr && copyFontPattern(answer, pattern) && sameFontPattern(answer, pattern)) {
        keep(substituted_, {config, question, answer, FcResultMatch});
    } else {
        FcPatternDestroy(question);
        if (answer != nullptr) FcPatternDestroy(answer);
    }
    return substituted;
}

FcPattern* FontMatchAnswers::match(FcConfig* config, FcPattern* pattern, FcResult* result) {
    if (!isOpen() || !namesFile(pattern)) return match_(config, pattern, result);
    {
        const std::lock_guard lock(mutex_);
        for (const Answer& kept : matched_) {
            if (kept.config != config || !sameFontPattern(kept.question, pattern)) continue;
            FcPattern* answer = FcPatternDuplicate(kept.answer);
            if (answer == nullptr) break;
            *result = kept.result;
            return answer;
        }
    }
    FcPattern* matched = match_(config, pattern, result);
    if (matched == nullptr) return nullptr;
    FcPattern* question = FcPatternDuplicate(pattern);
    FcPattern* answer = FcPatternDuplicate(matched);
    if (question != nullptr && answer != nullptr) {
        keep(matched_, {config, question, answer, *result});
    } else {
        if (question != nullptr) FcPatternDestroy(question);
        if (answer != nullptr) FcPatternDestroy(answer);
    }
    return matched;
}

FontMatchAnswers& FontMatchAnswers::process() {
    // Never destroyed: fontconfig may still be asked while the process ends.
    static FontMatchAnswers* const answers =
        new FontMatchAnswers(nextDefinition<Substitute>("FcConfigSubstitute"), nextDefinition<Match>("FcFontMatch"));
    return *answers;
}

void answerFirstPageFontsAhead() {
    using design_kit::FontWeight;
    struct Face {
        FontWeight weight;
        int pixels;
    };
    // In the order the window first shows them: the sidebar's heading and items, its workflow
    // sections, the drop zones, the page title, the scan button.
    static constexpr Face kFirstPage[] = {
        {FontWeight::regular, 12}, {FontWeight::demiBold, 11}, {FontWeight::medium, 13},  {FontWeight::demiBold, 13},
        {FontWeight::regular, 13}, {FontWeight::demiBold, 22}, {FontWeight::demiBold, 14},
    };
    FontMatchAnswers& answers = FontMatchAnswers::process();
    const QByteArray family = design_kit::fontFamily().toUtf8();
    const auto* familyName = reinterpret_cast<const FcChar8*>(family.constData());

    // The family's upright faces, listed (far cheaper than a match): the one of each weight.
    std::map<int, std::pair<std::string, int>> files;
    if (FcPattern* upright = FcPatternCreate()) {
        FcPatternAddString(upright, FC_FAMILY, familyName);
        FcPatternAddInteger(upright, FC_SLANT, FC_SLANT_ROMAN);
        FcPatternAddInteger(upright, FC_WIDTH, FC_WIDTH_NORMAL);
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, nullptr);
        FcFontSet* faces = objects != nullptr ? FcFontList(nullptr, upright, objects) : nullptr;
        for (int i = 0; faces != nullptr && i < faces->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            double weight = 0;
            if (FcPatternGetString(faces->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetInteger(faces->fonts[i], FC_INDEX, 0, &index) == FcResultMatch &&
                FcPatternGetDouble(faces->fonts[i], FC_WEIGHT, 0, &weight) == FcResultMatch) {
                files.try_emplace(static_cast<int>(weight), reinterpret_cast<const char*>(file), index);
            }
        }
        if (faces != nullptr) FcFontSetDestroy(faces);
        if (objects != nullptr) FcObjectSetDestroy(objects);
        FcPatternDestroy(upright);
    }
    const auto fileOf = [&](FontWeight weight) -> const std::pair<std::string, int>* {
        const auto found = files.find(FcWeightFromOpenType(design_kit::qtWeight(weight)));
        return found != files.end() ? &found->second : nullptr;
    };

    for (const Face& face : kFirstPage) {
        if (!answers.isOpen()) return;
        const std::pair<std::string, int>* file = fileOf(face.weight);
        if (file == nullptr) continue;
        // The pattern as Qt's font database makes it for an engine's render settings.
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr) return;
        FcValue value;
        value.type = FcTypeString;
        value.u.s = familyName;
        FcPatternAdd(pattern, FC_FAMILY, value, FcTrue);
        value.u.s = reinterpret_cast<const FcChar8*>(file->first.c_str());
        FcPatternAdd(pattern, FC_FILE, value, FcTrue);
        value.type = FcTypeInteger;
        value.u.i = file->second;
        FcPatternAdd(pattern, FC_INDEX, value, FcTrue);
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, face.pixels);
        answers.substitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = answers.match(nullptr, pattern, &result)) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
}

}  // namespace korvel::app
