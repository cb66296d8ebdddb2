#include "core/services/detection/tesseract_text_recognizer.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace korvel {
namespace {

using Engine = std::unique_ptr<tesseract::TessBaseAPI>;

// Lines read with less confidence than this are noise of the picture, not text.
constexpr float kMinimumLineConfidence = 30.0f;
constexpr int kAssumedResolution = 300;

std::string tesseractLanguage(const std::string& code) {
    if (code == "en") return "eng";
    if (code == "de") return "deu";
    return code;
}

Engine makeEngine(const std::string& languages, bool dictionaries) {
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    std::vector<std::string> names{"debug_file"};
    std::vector<std::string> values{"/dev/null"};
    if (!dictionaries) {
        names.insert(names.end(), {"load_system_dawg", "load_freq_dawg"});
        values.insert(values.end(), {"0", "0"});
    }
    if (engine->Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                     &values, false) != 0) {
        return nullptr;
    }
    return engine;
}

// Tesseract parallelises with OpenMP and asks for a fixed number of threads; on a busy machine
// those threads spin against each other and a picture takes seconds instead of milliseconds.
// Letting the OpenMP runtime size its teams by the machine's load avoids that. The runtime is
// looked up rather than linked, since only Tesseract builds with OpenMP bring it.
void letOpenMPFollowTheLoad() {
    using SetDynamic = void (*)(int);
    static const auto setDynamic =
        reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
    if (setDynamic) setDynamic(1);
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

    tesseract::TessBaseAPI* fastEngine() {
        if (!fastTried) {
            fastTried = true;
            fast = makeEngine("eng", false);
            if (fast) fast->GetAvailableLanguagesAsVector(&available);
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

    tesseract::TessBaseAPI* accurateEngine(const std::vector<std::string>& codes,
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
    tesseract::TessBaseAPI* engine =
        fast ? engines_->fastEngine()
             : engines_->accurateEngine(request.languages, request.usesLanguageCorrection);
    if (!engine) return std::nullopt;

    letOpenMPFollowTheLoad();
    engine->SetPageSegMode(fast ? tesseract::PSM_SPARSE_TEXT : tesseract::PSM_AUTO);
    engine->SetImage(image.pixels.data(), image.width, image.height, 1, image.width);
    engine->SetSourceResolution(kAssumedResolution);
    if (engine->Recognize(nullptr) != 0) {
        engine->Clear();
        return std::nullopt;
    }

    std::vector<TextObservation> observations;
    std::unique_ptr<tesseract::ResultIterator> it(engine->GetIterator());
    if (it) {
        do {
            if (it->Confidence(tesseract::RIL_TEXTLINE) < kMinimumLineConfidence) continue;
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            std::string line = trimmed(text.get());
            if (!line.empty()) observations.push_back({std::move(line)});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    engine->Clear();
    return observations;
}

}  // namespace korvel
