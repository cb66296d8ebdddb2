#include "core/models/media_asset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>

namespace korvel {
namespace {

MediaAsset makeAsset(const std::string& name, AssetKind kind = AssetKind::video) {
    return MediaAsset(Uuid::random(), "/media/" + name, kind);
}

struct LocalDay {
    int year, month, day, hour;
    friend bool operator==(const LocalDay&, const LocalDay&) = default;
};

LocalDay localParts(Date date) {
    const std::time_t time = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    localtime_r(&time, &parts);
    return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour};
}

TEST(MediaAssetTest, ShootDateFromFileName) {
    const std::pair<const char*, std::optional<LocalDay>> cases[] = {
        {"A001_C002_230415_R1AB.mov", LocalDay{2023, 4, 15, 12}},
        {"SCENE_991231.wav", LocalDay{1999, 12, 31, 12}},
        {"T_000101.wav", LocalDay{2000, 1, 1, 12}},
        {"X_791231.wav", LocalDay{2079, 12, 31, 12}},
        {"230415.wav", LocalDay{2023, 4, 15, 12}},
        {"X_230231_Y", LocalDay{2023, 3, 3, 12}},  // 31 February carries over
        {"X-991301-Y_230416",
         LocalDay{2023, 4, 16, 12}},  // a bad first match does not end the search
        {"A230415.wav", std::nullopt},
        {"1230415_X", std::nullopt},
        {"X_2304151_Y", std::nullopt},
        {"X_231315_230416_Y", std::nullopt},  // the shared "_" belongs to the first token
        {"X_230400_Y", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, expected] : cases) {
        const std::optional<Date> date = MediaAsset::shootDateFromFilename(name);
        ASSERT_EQ(date.has_value(), expected.has_value()) << name;
        if (date) {
            EXPECT_EQ(localParts(*date), *expected) << name;
        }
    }
}

TEST(MediaAssetTest, ShootDayFallsBackToTheCreationDate) {
    MediaAsset named = makeAsset("A001_C002_230415_R1AB.mov");
    EXPECT_EQ(localParts(*named.shootDay()), (LocalDay{2023, 4, 15, 0}));

    MediaAsset unnamed = makeAsset("X_231315_230416_Y.mov");
    EXPECT_FALSE(unnamed.shootDay().has_value());
    unnamed.contentCreatedDate = std::chrono::system_clock::now();
    const LocalDay today = localParts(*unnamed.contentCreatedDate);
    EXPECT_EQ(localParts(*unnamed.shootDay()), (LocalDay{today.year, today.month, today.day, 0}));
}

TEST(MediaAssetTest, KindByExtension) {
    EXPECT_EQ(assetKindFromUrl("/a/CLIP.MOV"), AssetKind::video);
    EXPECT_EQ(assetKindFromUrl("/a/TAKE.BWF"), AssetKind::audio);
    EXPECT_EQ(assetKindFromUrl("/a/x.m4v"), AssetKind::video);
    EXPECT_EQ(assetKindFromUrl("/a/x.aiff"), AssetKind::audio);
    EXPECT_EQ(assetKindFromUrl("/a/x.mts"), std::nullopt);
    EXPECT_EQ(assetKindFromUrl("/a/noextension"), std::nullopt);
    EXPECT_EQ(makeAsset("Day 1/A001.mov").filename(), "A001.mov");
}

struct RateCase {
    std::optional<double> file, sensor, project;
    SourceRateDomain domain;
    double factor;
    bool isOffspeed;
    std::optional<double> classifiedFactor;
};

TEST(MediaAssetTest, OffspeedRules) {
    const RateCase cases[] = {
        {24, 120, 24, SourceRateDomain::conformedExternally, 5.0, true, 5.0},
        {120, 120, 24, SourceRateDomain::sensorRate, 5.0, true, 5.0},
        {25, 25, 24, SourceRateDomain::sensorRate, 25.0 / 24.0, false, 25.0 / 24.0},
        {24, std::nullopt, 24, SourceRateDomain::conformedExternally, 1.0, false, std::nullopt},
        {std::nullopt, 120, 24, SourceRateDomain::sensorRate, 5.0, true, 5.0},
        {24, 120, std::nullopt, SourceRateDomain::sensorRate, 1.0, false, std::nullopt},
        {23.976, 24, 24, SourceRateDomain::sensorRate, 1.0, false, std::nullopt},
        {24, 48, 0, SourceRateDomain::conformedExternally, 1.0, false, std::nullopt},
    };
    for (const RateCase& c : cases) {
        MediaAsset asset = makeAsset("A.mov");
        asset.frameRate = c.file;
        asset.sensorFrameRate = c.sensor;
        asset.projectFrameRate = c.project;
        asset.durationSeconds = 50;
        SCOPED_TRACE(testing::Message() << c.file.value_or(-1) << "/" << c.sensor.value_or(-1)
                                        << "/" << c.project.value_or(-1));
        EXPECT_EQ(asset.sourceRateDomain(), c.domain);
        EXPECT_DOUBLE_EQ(asset.slowMotionFactor(), c.factor);
        EXPECT_EQ(asset.isOffspeed(), c.isOffspeed);
        const double expectedDuration =
            c.domain == SourceRateDomain::sensorRate ? 50.0 : 50.0 / c.factor;
        EXPECT_DOUBLE_EQ(*asset.realDurationSeconds(), expectedDuration);
        const auto verdict = OffspeedDetector::classify(c.sensor, c.project, false);
        ASSERT_EQ(verdict.has_value(), c.classifiedFactor.has_value());
        if (verdict) {
            EXPECT_EQ(*verdict, OffspeedConfidence::confirmed(true, *c.classifiedFactor));
        }
    }
    EXPECT_FALSE(OffspeedDetector::ratesDifferSignificantly(24, 24.4));
    EXPECT_TRUE(OffspeedDetector::ratesDifferSignificantly(25, 24));
    EXPECT_FALSE(OffspeedDetector::ratesDifferSignificantly(23.976, 24));
    EXPECT_FALSE(OffspeedDetector::ratesDifferSignificantly(-24, 120));

    MediaAsset overridden = makeAsset("A.mov");
    overridden.frameRate = 24;
    overridden.sensorFrameRate = 120;
    overridden.projectFrameRate = 24;
    overridden.durationSeconds = 50;
    overridden.sourceRateDomainOverride = SourceRateDomain::sensorRate;
    EXPECT_DOUBLE_EQ(*overridden.realDurationSeconds(), 50.0);
    EXPECT_FALSE(makeAsset("A.mov").realDurationSeconds().has_value());
}

TEST(MediaAssetTest, DerivedTexts) {
    MediaAsset video = makeAsset("A001_C002.MOV");
    video.width = 3840;
    video.frameRate = 23.976;
    EXPECT_EQ(video.formatDescription(), "? 24 fps");
    video.height = 2160;
    video.frameRate = 59.94;
    EXPECT_EQ(video.formatDescription(), "3840x2160 59.9 fps");
    video.frameRate = 119.88;
    EXPECT_EQ(video.formatDescription(), "3840x2160 120 fps");
    video.frameRate.reset();
    EXPECT_EQ(video.formatDescription(), "3840x2160 ? fps");
    EXPECT_EQ(video.normalizedName(), "a001_c002");

    MediaAsset audio = makeAsset("T1.wav", AssetKind::audio);
    EXPECT_EQ(audio.formatDescription(), "?ch ?kHz");
    audio.channelCount = 2;
    audio.sampleRate = 44100;
    EXPECT_EQ(audio.formatDescription(), "2ch 44kHz");
    audio.sampleRate = std::numeric_limits<double>::infinity();
    EXPECT_EQ(audio.formatDescription(), "2ch ?kHz");
}

TEST(MediaAssetTest, AtmoByNameOrIXMLWildTrackFlag) {
    EXPECT_TRUE(makeAsset("SC12_ATMO_01.wav", AssetKind::audio).isAtmo());
    MediaAsset take = makeAsset("SC12_T01.wav", AssetKind::audio);
    EXPECT_FALSE(take.isAtmo());
    take.ixmlData = IXMLData{};
    take.ixmlData->wildTrack = "true";
    EXPECT_TRUE(take.isAtmo());
}

TEST(MediaAssetTest, EqualityIsByIdentifierAlone) {
    const Uuid id = Uuid::random();
    MediaAsset a(id, "/a/one.wav", AssetKind::audio);
    MediaAsset b(id, "/b/two.mov", AssetKind::video);
    b.durationSeconds = 3;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, makeAsset("one.wav"));
}

MediaAsset fullAsset() {
    MediaAsset asset(Uuid::random(), "/Volumes/Sound Day 1/SC12_T03.wav", AssetKind::audio);
    asset.startTimecodeString = "10:00:00:00";
    asset.durationSeconds = 61.5;
    asset.contentCreatedDate = std::chrono::sys_days(std::chrono::year(2024) / 3 / 1);
    asset.frameRate = 25;
    asset.width = 1920;
    asset.height = 1080;
    asset.channelCount = 8;
    asset.sampleRate = 48000;
    asset.videoCodecFourCC = "apch";
    asset.sensorFrameRate = 100;
    asset.projectFrameRate = 25;
    asset.offspeedConfidence = OffspeedConfidence::suspectedUnconfirmed(4);
    asset.sourceRateDomainOverride = SourceRateDomain::conformedExternally;
    asset.ixmlData = IXMLData{"12", "3", "T01", {}, {}, "TRUE", {}, "25", {{1, "Boom"}}};
    asset.bextTimeReference = 3'456'000'000ULL;  // above 2^31 samples
    asset.bextOriginator = "Sound Devices";
    asset.timecodeRate = 23.976;
    return asset;
}

TEST(MediaAssetTest, JsonRoundTripsEveryFieldInBothDateForms) {
    const MediaAsset asset = fullAsset();
    for (JsonDateForm form : {JsonDateForm::iso8601, JsonDateForm::referenceSeconds}) {
        const nlohmann::json json = asset.toJson(form);
        EXPECT_EQ(json["id"], asset.id().toString());
        EXPECT_EQ(json["url"], "file:///Volumes/Sound%20Day%201/SC12_T03.wav");
        const MediaAsset back = MediaAsset::fromJson(json, form);
        EXPECT_EQ(back.toJson(form), json);
        EXPECT_EQ(back.url(), asset.url());
        EXPECT_EQ(back.contentCreatedDate, asset.contentCreatedDate);
    }
    EXPECT_EQ(asset.toJson(JsonDateForm::iso8601)["contentCreatedDate"], "2024-03-01T00:00:00Z");
    EXPECT_DOUBLE_EQ(
        asset.toJson(JsonDateForm::referenceSeconds)["contentCreatedDate"].get<double>(),
        730944000.0);
    EXPECT_EQ(asset.toJson()["offspeedConfidence"],
              (nlohmann::json{{"suspectedUnconfirmed", {{"factor", 4.0}}}}));
}

TEST(MediaAssetTest, JsonReadingIsStrictAboutRequiredKeysAndTexts) {
    const nlohmann::json minimal = makeAsset("A.mov").toJson();
    EXPECT_EQ(minimal.size(), 4u);  // optional keys are left out when absent
    const MediaAsset old = MediaAsset::fromJson(minimal);
    EXPECT_FALSE(old.offspeedConfidence || old.sensorFrameRate || old.projectFrameRate ||
                 old.sourceRateDomainOverride || old.timecodeRate);

    struct Broken {
        const char* key;
        nlohmann::json value;  // null = remove the key
        JsonDecodeError::Kind kind;
        std::string path;
    };
    const Broken cases[] = {
        {"filename", nullptr, JsonDecodeError::Kind::keyNotFound, "filename"},
        {"kind", "image", JsonDecodeError::Kind::dataCorrupted, "kind"},
        {"url", "not a url", JsonDecodeError::Kind::dataCorrupted, "url"},
        {"id", "123", JsonDecodeError::Kind::dataCorrupted, "id"},
        {"width", 1.5, JsonDecodeError::Kind::typeMismatch, "width"},
        {"sampleRate", "48000", JsonDecodeError::Kind::typeMismatch, "sampleRate"},
        {"sourceRateDomainOverride", "SensorRate", JsonDecodeError::Kind::dataCorrupted,
         "sourceRateDomainOverride"},
        {"offspeedConfidence",
         {{"confirmed", {{"isOffspeed", true}, {"factor", 2}}},
          {"suspectedUnconfirmed", {{"factor", 2}}}},
         JsonDecodeError::Kind::typeMismatch,
         "offspeedConfidence"},
        {"offspeedConfidence",
         {{"other", 1}},
         JsonDecodeError::Kind::typeMismatch,
         "offspeedConfidence"},
        {"offspeedConfidence",
         {{"confirmed", {{"factor", 2}}}},
         JsonDecodeError::Kind::keyNotFound,
         "offspeedConfidence.confirmed.isOffspeed"},
        {"ixmlData", {{"scene", "1"}}, JsonDecodeError::Kind::keyNotFound, "ixmlData.tracks"},
        {"bextTimeReference", -1, JsonDecodeError::Kind::typeMismatch, "bextTimeReference"},
    };
    for (const Broken& c : cases) {
        nlohmann::json json = minimal;
        if (c.value.is_null()) {
            json.erase(c.key);
        } else {
            json[c.key] = c.value;
        }
        try {
            MediaAsset::fromJson(json);
            ADD_FAILURE() << "accepted " << json.dump();
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.path(), c.path) << error.what();
            if (c.path == "offspeedConfidence") {
                EXPECT_EQ(error.detail(), "Invalid number of keys found, expected one.");
            }
        }
    }
}

TEST(MediaAssetTest, RatesThatJsonCannotHoldAreLeftOutNotWrittenAsNull) {
    MediaAsset asset = makeAsset("A.mov");
    asset.frameRate = std::numeric_limits<double>::quiet_NaN();
    asset.sampleRate = 0;
    asset.sensorFrameRate = -24;
    asset.projectFrameRate = std::numeric_limits<double>::infinity();
    asset.timecodeRate = std::numeric_limits<double>::quiet_NaN();
    const nlohmann::json json = asset.toJson();
    for (const char* key :
         {"frameRate", "sampleRate", "sensorFrameRate", "projectFrameRate", "timecodeRate"}) {
        EXPECT_FALSE(json.contains(key)) << key;
    }
    const MediaAsset back = MediaAsset::fromJson(json);
    EXPECT_FALSE(back.frameRate.has_value());

    nlohmann::json stored = json;
    stored["frameRate"] = 0;
    EXPECT_FALSE(MediaAsset::fromJson(stored).frameRate.has_value());

    asset.durationSeconds = std::numeric_limits<double>::infinity();
    EXPECT_THROW(asset.toJson(), JsonEncodeError);
}

}  // namespace
}  // namespace korvel
