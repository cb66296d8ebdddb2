#include "core/services/detection/tesseract_text_recognizer.h"

#include <tesseract/capi.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>

#include "platform/tesseract_library.h"

namespace korvel {
namespace tesseract_engine {

struct EngineDeleter {
    void operator()(TessBaseAPI* engine) const { lazy::tess().TessBaseAPIDelete(engine); }
    void operator()(TessResultIterator* it) const { lazy::tess().TessResultIteratorDelete(it); }
    void operator()(char* text) const { lazy::tess().TessDeleteText(text); }
};
using Engine = std::unique_ptr<TessBaseAPI, EngineDeleter>;

}  // namespace tesseract_engine

namespace {

using tesseract_engine::Engine;
using tesseract_engine::EngineDeleter;

// Lines read with less confidence than this are noise of the picture, not text.
constexpr float kMinimumLineConfidence = 30.0f;
constexpr int kAssumedResolution = 300;

std::string tesseractLanguage(const std::string& code) {
    if (code == "en") return "eng";
    if (code == "de") return "deu";
    return code;
}

Engine makeEngine(const std::string& languages, bool dictionaries) {
    // Without the library there is no engine: text recognition then finds nothing.
    if (!lazy::textRecognition().load()) return nullptr;
    Engine engine(lazy::tess().TessBaseAPICreate());
    if (!engine) return nullptr;
    std::vector<char*> names{const_cast<char*>("debug_file")};
    std::vector<char*> values{const_cast<char*>("/dev/null")};
    if (!dictionaries) {
        names.insert(names.end(), {const_cast<char*>("load_system_dawg"),
                                   const_cast<char*>("load_freq_dawg")});
        values.insert(values.end(), {const_cast<char*>("0"), const_cast<char*>("0")});
    }
    if (lazy::tess().TessBaseAPIInit4(engine.get(), nullptr, languages.c_str(),
                                      tesseract::OEM_LSTM_ONLY, nullptr, 0, names.data(),
                                      values.data(), names.size(), FALSE) != 0) {
        return nullptr;
    }
    return engine;
}

std::vector<std::string> availableLanguages(TessBaseAPI* engine) {
    std::vector<std::string> languages;
    char** list = lazy::tess().TessBaseAPIGetAvailableLanguagesAsVector(engine);
    if (!list) return languages;
    for (char** it = list; *it; ++it) languages.emplace_back(*it);
    lazy::tess().TessDeleteTextArray(list);
    return languages;
}

// Tesseract splits parts of a recognition over an OpenMP team of a fixed size, whose threads
// spin while they wait for each other: on a machine whose cores are all busy, one picture took
// seconds of processor time instead of some 20 ms. With no active parallel level allowed, every
// parallel region that the calling thread opens runs on that thread alone. The OpenMP runtime
// keeps this setting per thread, so it is made before each recognition on the thread that runs
// it, and nothing else in the process is held to it. The runtime is looked up among Tesseract's
// own libraries (it is not in the program's global scope), since only a Tesseract built with
// OpenMP brings one.
void recognizeOnTheCallingThreadAlone() {
    using SetMaxActiveLevels = void (*)(int);
    static const auto setMaxActiveLevels = reinterpret_cast<SetMaxActiveLevels>(
        lazy::textRecognition().address("omp_set_max_active_levels"));
    if (setMaxActiveLevels) setMaxActiveLevels(0);
}

std::string trimmed(const char* text) {
    std::string line(text ? text : "");
    const auto notSpace = [](unsigned char c) { return std::isspace(c) == 0; };
    line.erase(line.begin(), std::find_if(line.begin(), line.end(), notSpace));
    line.erase(std::find_if(line.rbegin(), line.rend(), notSpace).base(), line.end());
    return line;
}

}  // namespace

struct TesseractTextRecognizer::Engines {
    bool fastTried = false;
    Engine fast;
    std::vector<std::string> available;
    std::map<std::string, Engine> accurate;

    TessBaseAPI* fastEngine() {
        if (!fastTried) {
            fastTried = true;
            fast = makeEngine("eng", false);
            if (fast) available = availableLanguages(fast.get());
        }
        return fast.get();
    }

    // The installed languages among those asked for, English when none of them is installed.
    std::string languagesFor(const std::vector<std::string>& codes) {
        fastEngine();
        std::string joined;
        for (const auto& code : codes) {
            const std::string name = tesseractLanguage(code);
            if (std::find(available.begin(), available.end(), name) == available.end()) continue;
            if (!joined.empty()) joined += '+';
            joined += name;
        }
        return joined.empty() ? "eng" : joined;
    }

    TessBaseAPI* accurateEngine(const std::vector<std::string>& codes,
                                           bool dictionaries) {
        const std::string languages = languagesFor(codes);
        const std::string key = languages + (dictionaries ? "+dict" : "");
        auto [it, inserted] = accurate.try_emplace(key);
        if (inserted) it->second = makeEngine(languages, dictionaries);
        return it->second.get();
    }
};

TesseractTextRecognizer::TesseractTextRecognizer() : engines_(std::make_unique<Engines>()) {}
TesseractTextRecognizer::~TesseractTextRecognizer() = default;

std::optional<std::vector<TextObservation>> TesseractTextRecognizer::recognize(
    const GrayImage& image, const TextRecognitionRequest& request) {
    if (image.empty() ||
        image.pixels.size() < static_cast<std::size_t>(image.width) * image.height) {
        return std::nullopt;
    }
    const bool fast = request.level == TextRecognitionLevel::fast;
    TessBaseAPI* engine =
        fast ? engines_->fastEngine()
             : engines_->accurateEngine(request.languages, request.usesLanguageCorrection);
    if (!engine) return std::nullopt;

    recognizeOnTheCallingThreadAlone();
    lazy::tess().TessBaseAPISetPageSegMode(engine,
                                           fast ? tesseract::PSM_SPARSE_TEXT : tesseract::PSM_AUTO);
    lazy::tess().TessBaseAPISetImage(engine, image.pixels.data(), image.width, image.height, 1,
                                     image.width);
    lazy::tess().TessBaseAPISetSourceResolution(engine, kAssumedResolution);
    if (lazy::tess().TessBaseAPIRecognize(engine, nullptr) != 0) {
        lazy::tess().TessBaseAPIClear(engine);
        return std::nullopt;
    }

    std::vector<TextObservation> observations;
    std::unique_ptr<TessResultIterator, EngineDeleter> it(
        lazy::tess().TessBaseAPIGetIterator(engine));
    if (it) {
        do {
            if (lazy::tess().TessResultIteratorConfidence(it.get(), tesseract::RIL_TEXTLINE) <
                kMinimumLineConfidence) {
                continue;
            }
            std::unique_ptr<char, EngineDeleter> text(
                lazy::tess().TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_TEXTLINE));
            std::string line = trimmed(text.get());
            if (!line.empty()) observations.push_back({std::move(line)});
        } while (lazy::tess().TessResultIteratorNext(it.get(), tesseract::RIL_TEXTLINE));
    }
    lazy::tess().TessBaseAPIClear(engine);
    return observations;
}

}  // namespace korvel
