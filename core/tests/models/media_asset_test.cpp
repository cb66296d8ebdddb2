#include "core/models/media_asset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/record_fields.h"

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
        {"X_791231.wav", LocalDay{2079, 12, 31, 12}},  // the pivot: 79 is 2079, 80 is 1980
        {"X_800101.wav", LocalDay{1980, 1, 1, 12}},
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
        SCOPED_TRACE(::testing::Message() << c.file.value_or(-1) << "/" << c.sensor.value_or(-1)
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
    // Drop-frame at 30: the numbering must survive with the rate.
    asset.startTimecode = StartTimecode{"10:00:00;00", TimecodeRate::fps30DF, 35964.0};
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
    // Every iXML field set: the nested record is compared with its own ==, field by field.
    asset.ixmlData = IXMLData{"12",   "3",     "T01", "Plane overhead",         "Feature",
                              "TRUE", "FALSE", "25",  {{1, "Boom"}, {2, "Lav"}},
                              "USSDVGR1112089007124001008206300"};
    asset.bextTimeReference = 3'456'000'000ULL;  // above 2^31 samples
    asset.bextOriginator = "Sound Devices";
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

// The stored fields in the order of the JSON form. Writing, reading and the comparison below all
// walk this one list, so a field dropped from it is dropped from all three: only this
// independent key list notices.
TEST(MediaAssetTest, FieldListNamesEveryStoredField) {
    const std::vector<std::string> stored = {"id",
                                             "url",
                                             "kind",
                                             "filename",
                                             "startTimecode",
                                             "durationSeconds",
                                             "contentCreatedDate",
                                             "frameRate",
                                             "width",
                                             "height",
                                             "channelCount",
                                             "sampleRate",
                                             "videoCodecFourCC",
                                             "sensorFrameRate",
                                             "projectFrameRate",
                                             "offspeedConfidence",
                                             "sourceRateDomainOverride",
                                             "ixmlData",
                                             "bextTimeReference",
                                             "bextOriginator"};
    EXPECT_EQ(testing::fieldKeys(fullAsset()), stored);
}

// Field by field, not through == (which compares identifiers only).
TEST(MediaAssetTest, JsonReadsBackEveryFieldAsWritten) {
    const MediaAsset asset = fullAsset();
    testing::expectEveryFieldSet(asset);
    for (JsonDateForm form : {JsonDateForm::iso8601, JsonDateForm::referenceSeconds}) {
        const MediaAsset back = MediaAsset::fromJson(asset.toJson(form), form);
        testing::expectSameFields(asset, back, "asset");
    }
    const nlohmann::json json = asset.toJson();
    EXPECT_EQ(json["startTimecodeString"], "10:00:00;00");
    EXPECT_DOUBLE_EQ(json["timecodeRate"].get<double>(), 30.0);
    EXPECT_EQ(json["timecodeDropFrame"], true);
    EXPECT_DOUBLE_EQ(json["timecodeStartSeconds"].get<double>(), 35964.0);
}

// Records written before the rate carried its numbering: the numbering is the one the text was
// written in, and a measured rate reads back as the rate it was measured near.
TEST(MediaAssetTest, StoredRatesWithoutNumberingTakeTheTextsNumbering) {
    struct Case {
        const char* text;
        nlohmann::json rate;
        std::optional<TimecodeRate> expected;
    };
    const Case cases[] = {
        {"01:00:00;00", 30, TimecodeRate::fps30DF},
        {"01:00:00:00", 30, TimecodeRate::fps30},
        {"01:00:00;00", 60, TimecodeRate::fps60DF},
        {"01:00:00:00", 30000.0 / 1001, TimecodeRate::fps29_97},
        {"01:00:00;00", 30000.0 / 1001, TimecodeRate::fps29_97DF},
        {"01:00:00:00", 59.94097, TimecodeRate::fps59_94},
        {"01:00:00:00", 25000.0 / 1001, TimecodeRate::fps24_98},
        {"01:00:00:00", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + c.rate.dump());
        nlohmann::json json = makeAsset("A.wav").toJson();
        json["startTimecodeString"] = c.text;
        if (!c.rate.is_null()) json["timecodeRate"] = c.rate;
        const MediaAsset back = MediaAsset::fromJson(json);
        ASSERT_TRUE(back.startTimecode);
        EXPECT_EQ(back.startTimecode->text, c.text);
        EXPECT_EQ(back.startTimecode->rate, c.expected);
        EXPECT_FALSE(back.startTimecode->exactSeconds);
    }
    // A stored flag wins over the text.
    nlohmann::json json = makeAsset("A.wav").toJson();
    json["startTimecodeString"] = "01:00:00:00";
    json["timecodeRate"] = 30;
    json["timecodeDropFrame"] = true;
    EXPECT_EQ(MediaAsset::fromJson(json).startTimecode->rate, TimecodeRate::fps30DF);
}

TEST(MediaAssetTest, JsonReadingIsStrictAboutRequiredKeysAndTexts) {
    const nlohmann::json minimal = makeAsset("A.mov").toJson();
    EXPECT_EQ(minimal.size(), 4u);  // optional keys are left out when absent
    const MediaAsset old = MediaAsset::fromJson(minimal);
    EXPECT_FALSE(old.offspeedConfidence || old.sensorFrameRate || old.projectFrameRate ||
                 old.sourceRateDomainOverride || old.startTimecode);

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
