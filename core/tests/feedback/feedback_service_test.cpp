#include "core/services/feedback/feedback_service.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/user_defaults.h"
#include "metadata/local_http_server.h"
#include "support/scoped_temp_folder.h"

namespace korvel {
namespace {

using testing::LocalHttpServer;
using testing::ScopedEnvironment;
using testing::ScopedTempFolder;

constexpr std::string_view kRecords = "/api/collections/feedback/records";

FeedbackPayload samplePayload() {
    return {"Scrubbing stutters",
            "",
            "1.0 (7)",
            "Debian GNU/Linux 12",
            "Korvel Plintar \u2013 Menu",
            "line one\nline two",
            std::nullopt};
}

// A PNG-like byte string with the bytes a careless body builder would mangle.
std::vector<uint8_t> screenshotBytes() {
    std::vector<uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8_t>(i * 7));
    return bytes;
}

FeedbackService serviceFor(const LocalHttpServer& server, std::string key = {}) {
    return FeedbackService(FeedbackConfiguration{server.baseURL() + "/", std::move(key)});
}

// The parts of a multipart/form-data body, parsed apart from the code under test.
struct Part {
    std::string disposition;
    std::string contentType;
    std::string value;
};

std::vector<Part> parseMultipart(const std::string& body, const std::string& boundary) {
    std::vector<Part> parts;
    const std::string delimiter = "--" + boundary;
    size_t position = body.find(delimiter + "\r\n");
    EXPECT_EQ(position, 0u);
    while (position != std::string::npos &&
           body.compare(position, delimiter.size() + 2, delimiter + "\r\n") == 0) {
        const size_t headStart = position + delimiter.size() + 2;
        const size_t headEnd = body.find("\r\n\r\n", headStart);
        const size_t next = body.find("\r\n" + delimiter, headEnd);
        Part part;
        std::istringstream head(body.substr(headStart, headEnd - headStart));
        for (std::string line; std::getline(head, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.starts_with("Content-Disposition: ")) part.disposition = line.substr(21);
            if (line.starts_with("Content-Type: ")) part.contentType = line.substr(14);
        }
        part.value = body.substr(headEnd + 4, next - headEnd - 4);
        parts.push_back(part);
        position = next + 2;
    }
    EXPECT_EQ(body.substr(position), delimiter + "--\r\n");
    return parts;
}

TEST(FeedbackServiceTest, WithoutAScreenshotTheSixMembersGoAsJson) {
    LocalHttpServer server([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response(201, R"({"id": "abc", "created": "now"})");
    });
    EXPECT_EQ(serviceFor(server).send(samplePayload()), "abc");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, kRecords);
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body),
              (nlohmann::json{{"text", "Scrubbing stutters"},
                              {"user_name", ""},
                              {"app_version", "1.0 (7)"},
                              {"os_version", "Debian GNU/Linux 12"},
                              {"app_module", "Korvel Plintar \u2013 Menu"},
                              {"diagnose", "line one\nline two"}}));
}

TEST(FeedbackServiceTest, WithAScreenshotTheTextPartsAndThePngGoAsMultipart) {
    LocalHttpServer server([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Response(201, R"({"id":"r1"})");
    });
    FeedbackPayload payload = samplePayload();
    payload.screenshotPNG = screenshotBytes();
    const FeedbackService service = serviceFor(server, "k-123");
    EXPECT_EQ(service.send(payload), "r1");
    EXPECT_EQ(service.send(payload), "r1");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::vector<std::string> boundaries;
    for (const auto& request : requests) {
        EXPECT_EQ(request.target, kRecords);
        EXPECT_EQ(request.headers.at("authorization"), "Bearer k-123");
        std::smatch match;
        const std::string& type = request.headers.at("content-type");
        ASSERT_TRUE(std::regex_match(
            type, match,
            std::regex("multipart/form-data; boundary=(----KSFeedback-[0-9A-F]{8}-[0-9A-F]{4}-4"
                       "[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12})")))
            << type;
        boundaries.push_back(match[1]);
        const std::vector<Part> parts = parseMultipart(request.body, match[1]);
        const std::vector<std::pair<std::string, std::string>> expected{
            {"text", payload.text},
            {"user_name", ""},
            {"app_version", "1.0 (7)"},
            {"os_version", payload.osVersion},
            {"app_module", payload.appModule},
            {"diagnose", payload.diagnose}};
        ASSERT_EQ(parts.size(), 7u);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(parts[i].disposition, "form-data; name=\"" + expected[i].first + "\"");
            EXPECT_EQ(parts[i].contentType, "");
            EXPECT_EQ(parts[i].value, expected[i].second);
        }
        EXPECT_EQ(parts[6].disposition, R"(form-data; name="screenshot"; filename="feedback.png")");
        EXPECT_EQ(parts[6].contentType, "image/png");
        const std::vector<uint8_t> png = screenshotBytes();
        EXPECT_EQ(parts[6].value, std::string(png.begin(), png.end()));
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
}

TEST(FeedbackServiceTest, RepliesThatAreNotARecordFail) {
    const std::string longBody(100, 'a');
    const std::string body = longBody + std::string(100, 'b') + std::string(100, 'c');
    const struct {
        int status;
        std::string body;
        FeedbackError::Kind kind;
        std::string message;
    } cases[] = {
        {500, body, FeedbackError::Kind::httpError,
         "HTTP 500: " + longBody + std::string(100, 'b')},
        {404, "\xFF\xFE", FeedbackError::Kind::httpError, "HTTP 404: "},
        {200, R"({"id": 42})", FeedbackError::Kind::invalidResponse,
         "Invalid response from feedback server"},
        {201, R"(["abc"])", FeedbackError::Kind::invalidResponse,
         "Invalid response from feedback server"},
        {200, "<html>", FeedbackError::Kind::invalidResponse,
         "Invalid response from feedback server"},
    };
    for (const auto& c : cases) {
        LocalHttpServer server([&c](const LocalHttpServer::Request&) {
            return LocalHttpServer::Response(c.status, c.body);
        });
        try {
            serviceFor(server).send(samplePayload());
            ADD_FAILURE() << "status " << c.status << " accepted";
        } catch (const FeedbackError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(FeedbackServiceTest, NothingIsSentUntilAServerIsConfigured) {
    ScopedTempFolder folder;
    UserDefaults defaults(folder / "defaults.json");
    EXPECT_FALSE(FeedbackConfiguration::load(defaults));
    const FeedbackService unconfigured(FeedbackConfiguration::load(defaults));
    EXPECT_FALSE(unconfigured.isConfigured());
    try {
        unconfigured.send(samplePayload());
        FAIL() << "sent without a server";
    } catch (const FeedbackError& error) {
        EXPECT_EQ(error.kind(), FeedbackError::Kind::notConfigured);
        EXPECT_NE(std::string(error.what()).find("not configured"), std::string::npos);
    }

    defaults.set(FeedbackConfiguration::kServerURLKey, " https://feedback.example.org/ ");
    const auto configuration = FeedbackConfiguration::load(defaults);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->recordsURL(),
              "https://feedback.example.org/api/collections/feedback/records");
    EXPECT_EQ(configuration->apiKey, "");

    // Plain http only to this machine.
    for (const char* server : {"http://feedback.example.org", "ftp://x", "https:///x", "http://localhost:1@example.invalid/"}) {
        try {
            FeedbackService(FeedbackConfiguration{server, {}}).send(samplePayload());
            ADD_FAILURE() << server;
        } catch (const FeedbackError& error) {
            EXPECT_EQ(error.kind(), FeedbackError::Kind::invalidURL) << server;
        }
    }
}

TEST(FeedbackServiceTest, TheDraftDecidesWhatLeavesTheMachine) {
    FeedbackDraft draft;
    draft.text = "  Clap check loops forever \n";
    draft.appVersion = "1.0 (7)";
    draft.origin = "\n  Menu \n";
    draft.liveDiagnostics =
        "=== Current Session ===\nVideo folder: /home/ana/Shoot Day 1/Cards A/\nAudio folder: "
        "\u2014";
    const std::string report = "=== Korvel Plintar Diagnostics ===\nPresets: 0";

    const FeedbackPayload hidden = FeedbackService::payload(draft, report);
    EXPECT_EQ(hidden.text, draft.text);
    EXPECT_EQ(hidden.userName, "");
    EXPECT_EQ(hidden.appModule, "Korvel Plintar \u2013 Menu");
    EXPECT_EQ(hidden.diagnose, report +
                                   "\n\n=== Current Session ===\nVideo folder: Cards A\n"
                                   "Audio folder: \u2014");
    EXPECT_FALSE(hidden.screenshotPNG);

    draft.includeUserName = true;
    draft.liveDiagnostics = " \n\t";
    draft.screenshotPNG = screenshotBytes();
    const FeedbackPayload named = FeedbackService::payload(draft, report);
    EXPECT_EQ(named.userName, FeedbackService::loginName());
    EXPECT_FALSE(named.userName.empty());
    EXPECT_EQ(named.diagnose, report);
    EXPECT_EQ(named.screenshotPNG, screenshotBytes());

    // The preview holds every value exactly as it goes out.
    const std::string preview = FeedbackService::preview(hidden);
    for (const std::string& shown :
         {"text:\n" + hidden.text, std::string("user_name: (empty)"),
          std::string("app_version: 1.0 (7)"), "os_version: " + hidden.osVersion,
          "app_module: " + hidden.appModule, "diagnose:\n" + hidden.diagnose,
          std::string("screenshot: none")}) {
        EXPECT_NE(preview.find(shown), std::string::npos) << shown;
    }
    EXPECT_NE(FeedbackService::preview(named).find("screenshot: feedback.png, 312 bytes"),
              std::string::npos);
}

TEST(FeedbackServiceTest, PathsAreCutToTheirFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Video folder: /Users/ana/My Films/Day 1", "Video folder: Day 1"},
        {"/var/log/app.log", "app.log"},
        {"saved=~/Projects/a.korvelsync (3 clips)", "saved=a.korvelsync (3 clips)"},
        {"url: file:///home/ana/x.wav", "url: x.wav"},
        {"Audio folder: /media/card/", "Audio folder: card"},
        {"root: /", "root: /"},
        {"rate 24000/1001 and/or 1 / 2", "rate 24000/1001 and/or 1 / 2"},
        {"see https://example.org/a/b", "see https://example.org/a/b"},
        {"a\n(/x/y/z)\n", "a\n(z)\n"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(FeedbackService::shortenPaths(text), expected) << text;
    }
}

TEST(FeedbackServiceTest, TheModuleLabelAndTheReportOnAFreshInstallation) {
    EXPECT_EQ(FeedbackService::module("  Menu\n"), "Korvel Plintar \u2013 Menu");
    EXPECT_EQ(FeedbackService::module(" \n"), "Korvel Plintar");

    ScopedTempFolder folder;
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").c_str());
    UserDefaults defaults(folder / "defaults.json");
    defaults.registerDefaults({{"playback.applySmartAudio", true}});
    defaults.set("smartAudio.loudnessTargetDB", -23);
    const std::string report =
        FeedbackService::diagnosticsReport(defaults, "1.0 (7)", std::chrono::system_clock::now());
    const std::regex expected(
        "=== Korvel Plintar Diagnostics ===\n"
        "Date: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d\n"
        "App: 1\\.0 \\(7\\)  \u00B7  [^\n]+\n"
        "\n"
        "Settings:\n"
        "  Aggressiveness: \u2014\n"
        "  Block Granularity: \u2014\n"
        "  Loudness Target: -23\n"
        "  apply Smart Audio \\(playback\\): true\n"
        "  Developer Mode: false\n"
        "  Bandit enabled: false\n"
        "  Clip Naming: \u2014\n"
        "\n"
        "Stored sessions: 0\n"
        "Presets: 0\n"
        "Bandit model installed: no");
    EXPECT_TRUE(std::regex_match(report, expected)) << report;
}

}  // namespace
}  // namespace korvel
