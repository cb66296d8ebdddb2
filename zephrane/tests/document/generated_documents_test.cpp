// Random documents from each version's DTD: each reads, writes back equal at its own version,
// and converts to every version as a document valid against that version's DTD.
// KORVEL_GENERATED_DOCUMENTS sets the number of documents per version (150 by default, about
// a minute under the sanitizers; set thousands for a longer run), KORVEL_GENERATED_SEED the
// first seed, and KORVEL_GENERATED_SHOW prints every document.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "support/dtd_documents.h"
#include "zephrane/document/fcpxml.h"
#include "zephrane/xml/element.h"

namespace zephrane {
namespace {

std::size_t environmentNumber(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

/// Failures grouped by their first line, each with the seed of its first document.
class Findings {
  public:
    void add(const std::string& kind, const std::string& message, std::uint64_t seed) {
        auto& entry = entries_[kind + ": " + message.substr(0, 300)];
        if (entry.count++ == 0) entry.seed = seed;
        ++total_;
    }
    std::size_t total() const { return total_; }
    std::string report() const {
        std::string text;
        for (const auto& [message, entry] : entries_) {
            text += std::to_string(entry.count) + "x (first seed " + std::to_string(entry.seed) +
                    ") " + message + "\n";
        }
        return text;
    }

  private:
    struct Entry {
        std::size_t count = 0;
        std::uint64_t seed = 0;
    };
    std::map<std::string, Entry> entries_;
    std::size_t total_ = 0;
};

class GeneratedDocumentsTest : public ::testing::TestWithParam<FCPXMLVersion> {};

TEST_P(GeneratedDocumentsTest, ReadRoundTripAndConvertToEveryVersion) {
    const FCPXMLVersion version = GetParam();
    const auto& generator = testing::dtdDocumentGenerator(version);
    const std::size_t count = environmentNumber("KORVEL_GENERATED_DOCUMENTS", 150);
    const std::uint64_t firstSeed = environmentNumber("KORVEL_GENERATED_SEED", 1);
    const bool show = std::getenv("KORVEL_GENERATED_SHOW") != nullptr;
    Findings findings;
    for (std::uint64_t seed = firstSeed; seed < firstSeed + count; ++seed) {
        std::mt19937_64 random(seed * 1000003 + static_cast<std::uint64_t>(version));
        const std::string xml = generator.document(random);
        if (show) std::cerr << "seed " << seed << ":\n" << xml << "\n";
        if (std::string violations = generator.violations(xml); !violations.empty()) {
            findings.add("generator", violations, seed);
            continue;
        }
        std::optional<FCPXML> document;
        try {
            clearReadFailurePath();
            document = FCPXML::fromXMLString(xml);
        } catch (const std::exception& error) {
            findings.add("read", std::string(error.what()) + " at " +
                                     readFailurePath().value_or("?"), seed);
            continue;
        }
        try {
            const std::string written = document->toXMLString(version);
            if (std::string difference = generator.differences(xml, written);
                !difference.empty()) {
                findings.add("round trip", difference, seed);
            }
        } catch (const std::exception& error) {
            findings.add("write", error.what(), seed);
        }
        for (FCPXMLVersion target : allFCPXMLVersions) {
            try {
                const std::string converted = document->toXMLString(target);
                if (std::string violations =
                        testing::dtdDocumentGenerator(target).violations(converted);
                    !violations.empty()) {
                    findings.add("to " + std::string(rawValue(target)), violations, seed);
                }
            } catch (const std::exception& error) {
                findings.add("to " + std::string(rawValue(target)) + " fails", error.what(),
                             seed);
            }
        }
    }
    EXPECT_EQ(findings.total(), 0u) << findings.report();
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, GeneratedDocumentsTest,
                         ::testing::ValuesIn(allFCPXMLVersions),
                         [](const auto& info) {
                             std::string name(rawValue(info.param));
                             name[name.find('.')] = '_';
                             return "v" + name;
                         });

}  // namespace
}  // namespace zephrane
