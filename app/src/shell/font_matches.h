#pragma once
// Fontconfig's answers for the first page's font engines, worked out on a thread while the window
// is built. Qt asks fontconfig for a face's render settings (hinting, antialiasing, subpixel
// order) each time it makes a font engine: it substitutes the configuration's rules into a
// pattern of the family, file and pixel size, then matches it against every installed face. The
// seven engines of the first page took some 15 million instructions of the main thread that way,
// none of it needed there: both answers depend on the pattern and the configuration alone.
//
// FontMatchAnswers keeps the answers to patterns that name a font file (those of Qt's engines), as
// given, and gives a later identical question the same answer without the work: the substituted
// pattern written into the caller's, a copy of the match. An answer that cannot be copied exactly
// is not kept. Once closed, every question is passed on. The executable routes fontconfig's two functions through
// `FontMatchAnswers::process()` (main.cpp) until its first paint.
#include <fontconfig/fontconfig.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace korvel::app {

// Whether two patterns hold the same objects with the same values, each of the same type, in the
// same order and with the same binding (strong, weak or same): what fontconfig's matching sees.
bool sameFontPattern(const FcPattern* a, const FcPattern* b);

// Makes `into` hold what `from` holds (its own objects removed). False, with `into` left partly
// written, when `from` holds a value bound as "same" (fontconfig resolves that binding before it
// hands a pattern back, and only it can write one).
bool copyFontPattern(FcPattern* into, const FcPattern* from);

class FontMatchAnswers {
  public:
    using Substitute = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);
    using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

    // `substitute` and `match` work the answers out (fontconfig's own functions).
    FontMatchAnswers(Substitute substitute, Match match);
    ~FontMatchAnswers();
    FontMatchAnswers(const FontMatchAnswers&) = delete;
    FontMatchAnswers& operator=(const FontMatchAnswers&) = delete;

    // FcConfigSubstitute and FcFontMatch, answered from what was kept where the question was
    // asked before. Safe from any thread.
    FcBool substitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind);
    FcPattern* match(FcConfig* config, FcPattern* pattern, FcResult* result);

    // From now on every question is passed on; what was kept is freed.
    void close();
    bool isOpen() const { return open_.load(std::memory_order_acquire); }

    // The process's answers, over fontconfig's functions (looked up past the executable's own).
    static FontMatchAnswers& process();

  private:
    struct Answer {
        FcConfig* config;
        FcPattern* question;
        FcPattern* answer;
        FcResult result;
    };
    void keep(std::vector<Answer>& answers, Answer answer);

    Substitute substitute_;
    Match match_;
    std::atomic<bool> open_{true};
    std::mutex mutex_;
    std::vector<Answer> substituted_;
    std::vector<Answer> matched_;
};

// Asks fontconfig, through the process's answers, what Qt will ask when it makes the font engines
// of the first page (the sidebar, the import page and its scan button), so that the answers are
// kept before the window needs them. The faces are the family's upright ones of each weight; a
// face Qt picks otherwise finds no answer and is worked out as before. Run it on a thread once
// fontconfig is initialised.
void answerFirstPageFontsAhead();

}  // namespace korvel::app
