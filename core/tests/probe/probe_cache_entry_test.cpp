#include "services/probe/probe_cache_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/json_coding.h"
#include "support/record_fields.h"

// The probe cache reads its entries straight from their text and falls back on the generic
// JSON-tree reading when that reader is unsure. These tests hold the two readings against each
// other: whatever the text, the direct reading either gives up or yields exactly the tree's entry.

namespace korvel {
namespace {

using Json = nlohmann::json;

std::string stateText(const std::optional<korvel::FileState>& state) {
    if (!state) return "-";
    return std::to_string(state->device) + "/" + std::to_string(state->inode) + "/" +
           std::to_string(state->size) + "/" + std::to_string(state->modifiedSeconds) + "." +
           std::to_string(state->modifiedNanoseconds) + "/" + std::to_string(state->changedSeconds) +
           "." + std::to_string(state->changedNanoseconds);
}

std::string describe(const std::optional<ProbeCacheEntry>& entry) {
    if (!entry) return "rejected";
    try {
        return entry->asset.toJson(JsonDateForm::referenceSeconds).dump() + " size " +
               std::to_string(entry->fileSize) + " date " +
               std::to_string(entry->modificationDate.time_since_epoch().count()) + " ltc " +
               (entry->ltc ? std::to_string(entry->ltc->enabled) + "/" +
                                 std::to_string(entry->ltc->channelIndex)
                           : std::string("none")) +
               " probe " + std::to_string(entry->probeVersion) + " state " + stateText(entry->state) +
               " zone " + entry->timeZone.value_or("-");
    } catch (const JsonEncodeError& error) {
        return error.what();
    }
}

// The direct reading gave up or agrees with the tree, field by field and in its JSON form (which
// also tells 0 from -0). Returns whether the direct reading took the text.
bool expectAgreement(const std::string& text) {
    const std::optional<ProbeCacheEntry> tree = decodeProbeCacheEntryTree(text);
    const std::optional<ProbeCacheEntry> direct = decodeProbeCacheEntryText(text);
    if (!direct) return false;
    EXPECT_TRUE(tree.has_value()) << "read a text the tree rejects: " << text;
    if (!tree) return true;
    EXPECT_EQ(describe(direct), describe(tree)) << text;
    testing::expectSameRecord(tree->asset, direct->asset, text);
    return true;
}

// Entry JSON spelled in a random but valid way: keys shuffled, blanks between tokens, characters
// escaped that need not be, integers written as "7.0" or "7e0", doubles at 17 digits or with an
// exponent.
class RandomSpeller {
  public:
    explicit RandomSpeller(std::mt19937& random) : random_(random) {}

    std::string spell(const Json& value) {
        escapeRate_ = chance(0.3) ? 0.02 : 0.0;
        std::string out;
        write(value, out);
        return out;
    }

  private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    void blank(std::string& out) {
        if (chance(0.1)) out += std::string(" \t\n\r").substr(random_() % 4, 1);
    }

    void writeString(const std::string& text, std::string& out) {
        out += '"';
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            char escaped[8];
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (byte < 0x20 || (byte < 0x80 && chance(escapeRate_))) {
                std::snprintf(escaped, sizeof escaped, chance(0.5) ? "\\u%04x" : "\\u%04X", byte);
                out += escaped;
            } else if (c == '/' && chance(escapeRate_)) {
                out += "\\/";
            } else {
                out += c;
            }
        }
        out += '"';
    }

    void writeNumber(const Json& value, std::string& out) {
        char text[40];
        if (value.is_number_float()) {
            const double number = value.get<double>();
            switch (random_() % 3) {
                case 0:
                    std::snprintf(text, sizeof text, "%.17g", number);
                    break;
                case 1:
                    std::snprintf(text, sizeof text, "%.16E", number);
                    break;
                default:
                    out += value.dump();
                    return;
            }
            out += text;
            return;
        }
        std::string whole = value.dump();
        switch (random_() % 6) {
            case 0:
                whole += ".0";
                break;
            case 1:
                whole += "e0";
                break;
            case 2:
                if (whole == "0") whole = "-0";
                break;
            default:
                break;
        }
        out += whole;
    }

    void write(const Json& value, std::string& out) {
        blank(out);
        if (value.is_object()) {
            std::vector<std::pair<std::string, const Json*>> members;
            for (const auto& [key, member] : value.items()) members.emplace_back(key, &member);
            std::shuffle(members.begin(), members.end(), random_);
            out += '{';
            for (size_t i = 0; i < members.size(); ++i) {
                if (i != 0) out += ',';
                blank(out);
                writeString(members[i].first, out);
                blank(out);
                out += ':';
                write(*members[i].second, out);
            }
            blank(out);
            out += '}';
        } else if (value.is_array()) {
            out += '[';
            for (size_t i = 0; i < value.size(); ++i) {
                if (i != 0) out += ',';
                write(value[i], out);
            }
            out += ']';
        } else if (value.is_string()) {
            writeString(value.get<std::string>(), out);
        } else if (value.is_number()) {
            writeNumber(value, out);
        } else {
            out += value.dump();
        }
        blank(out);
    }

    std::mt19937& random_;
    double escapeRate_ = 0;  // of characters escaped that need not be
};

class RandomEntries {
  public:
    explicit RandomEntries(uint32_t seed) : random_(seed) {}

    // An entry's JSON with every optional field present or absent at random; none when the
    // asset has a number that JSON cannot hold.
    std::optional<Json> entry() {
        MediaAsset asset(Uuid::random(), path(), chance(0.5) ? AssetKind::audio : AssetKind::video);
        if (chance(0.7)) {
            std::optional<TimecodeRate> rate;
            if (chance(0.6)) rate = chance(0.5) ? TimecodeRate::fps30DF : TimecodeRate::fps23_976;
            asset.startTimecode = StartTimecode{text(), rate, maybe(number())};
        }
        asset.durationSeconds = maybe(number());
        if (chance(0.5)) asset.contentCreatedDate = dateFromReferenceSeconds(number());
        asset.frameRate = maybe(number());
        asset.width = maybe(integer());
        asset.height = maybe(integer());
        asset.channelCount = maybe(integer());
        asset.sampleRate = maybe(number());
        asset.videoCodecFourCC = maybe(text());
        asset.sensorFrameRate = maybe(number());
        asset.projectFrameRate = maybe(number());
        if (chance(0.3)) {
            asset.offspeedConfidence = chance(0.5)
                                           ? OffspeedConfidence::confirmed(chance(0.5), number())
                                           : OffspeedConfidence::suspectedUnconfirmed(number());
        }
        if (chance(0.3)) {
            asset.sourceRateDomainOverride =
                chance(0.5) ? SourceRateDomain::sensorRate : SourceRateDomain::conformedExternally;
        }
        if (chance(0.6)) {
            IXMLData data{maybe(text()), maybe(text()), maybe(text()),
                          maybe(text()), maybe(text()), maybe(text()),
                          maybe(text()), maybe(text()), {},
                          maybe(text())};
            for (int i = static_cast<int>(random_() % 9); i > 0; --i)
                data.tracks.push_back({integer(), text()});
            asset.ixmlData = data;
        }
        if (chance(0.5)) {
            const uint64_t extremes[] = {
                0, 1, 3'456'000'000ULL, uint64_t(INT64_MAX), uint64_t(INT64_MAX) + 1, UINT64_MAX};
            asset.bextTimeReference = extremes[random_() % std::size(extremes)];
        }
        asset.bextOriginator = maybe(text());
        Json entry = Json::object();
        try {
            entry["asset"] = asset.toJson(JsonDateForm::referenceSeconds);
        } catch (const JsonEncodeError&) {
            return std::nullopt;
        }
        const double modified = number();
        if (!std::isfinite(modified)) return std::nullopt;
        entry["modificationDate"] = modified;
        entry["fileSize"] = integer();
        if (chance(0.8)) {
            entry["ltcEnabled"] = chance(0.5);
            if (chance(0.8)) entry["ltcChannelIndex"] = integer();
        }
        if (chance(0.8)) entry["probeVersion"] = integer();
        // The file's state: all six numbers, or some of them (an entry of an older writer).
        for (const std::string_view key : kProbeCacheStateKeys)
            if (chance(0.85)) entry[std::string(key)] = integer();
        if (chance(0.8))
            entry["timeZone"] = chance(0.8) ? "no TZ|/usr/share/zoneinfo/Etc/UTC|UTC0|UTC0" : text();
        return entry;
    }

    std::mt19937& random() { return random_; }

  private:
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
    template <typename T>
    std::optional<T> maybe(T value) {
        return chance(0.5) ? std::optional<T>(std::move(value)) : std::nullopt;
    }

    double number() {
        const double extremes[] = {0.0,
                                   -0.0,
                                   3.0,
                                   23.976023976023978,
                                   -48000.0,
                                   1e-310,
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max(),
                                   9.2e18,
                                   1e11,
                                   -1e11 - 1,
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
        if (chance(0.3)) return extremes[random_() % std::size(extremes)];
        return std::uniform_real_distribution<double>(-1e9, 1e9)(random_);
    }

    int64_t integer() {
        const int64_t extremes[] = {0, -1, 1, INT64_MAX, INT64_MIN, 4096};
        if (chance(0.3)) return extremes[random_() % std::size(extremes)];
        return std::uniform_int_distribution<int64_t>(-100000, 100000)(random_);
    }

    // Text with characters JSON must escape, multi-byte UTF-8 and plain letters.
    std::string text() {
        static const std::vector<std::string> pieces = {
            "a", "Z", "7", " ", "\"", "\\", "\n", "\t", "\x01", "/", "é", "日本", "😀", "%", ":"};
        std::string out;
        const bool plain = chance(0.6);
        for (int i = static_cast<int>(random_() % 12); i > 0; --i)
            out += plain ? pieces[random_() % 4] : pieces[random_() % pieces.size()];
        return out;
    }

    // A path whose folder may hold bytes that are not UTF-8 (the URL percent-encodes them).
    std::filesystem::path path() {
        std::string folder = "/Volumes/Day 1";
        if (chance(0.3)) folder += "/\xff\xfe bad";
        if (chance(0.3)) folder += "/100% #1?";
        return std::filesystem::path(folder) / ("T" + std::to_string(random_() % 1000) + ".WAV");
    }

    std::mt19937 random_;
};

TEST(ProbeCacheEntryTest, DirectReadingMatchesTheTreeOnRandomEntries) {
    RandomEntries entries(20261215);
    RandomSpeller speller(entries.random());
    int plainTaken = 0;
    int spelledTaken = 0;
    for (int round = 0; round < 2000; ++round) {
        const std::optional<Json> entry = entries.entry();
        if (!entry) continue;
        const std::string plain = entry->dump();
        const bool tookPlain = expectAgreement(plain);
        // Text as the cache writes it, with no escape in any string, is always read directly.
        if (plain.find('\\') == std::string::npos) {
            EXPECT_TRUE(tookPlain) << plain;
            plainTaken += tookPlain;
        }
        spelledTaken += expectAgreement(speller.spell(*entry));
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(plainTaken, 400);
    EXPECT_GT(spelledTaken, 200);
}

// A complete entry with every field set, spelled as the cache writes it.
std::string completeEntry() {
    MediaAsset asset(*Uuid::parse("0389A31D-C81F-418A-9D17-94F1CBF87140"),
                     "/Volumes/Day 1/T0001.WAV", AssetKind::audio);
    asset.startTimecode = StartTimecode{"10:00:00;00", TimecodeRate::fps30DF, 35964.0};
    asset.durationSeconds = 61.5;
    asset.contentCreatedDate = dateFromReferenceSeconds(795268800);
    asset.frameRate = 25;
    asset.width = 1920;
    asset.height = 1080;
    asset.channelCount = 8;
    asset.sampleRate = 48000;
    asset.videoCodecFourCC = "apch";
    asset.sensorFrameRate = 100;
    asset.projectFrameRate = 25;
    asset.offspeedConfidence = OffspeedConfidence::confirmed(true, 4);
    asset.sourceRateDomainOverride = SourceRateDomain::conformedExternally;
    asset.ixmlData = IXMLData{
        "12", "3", "T01", "Plane", "Feature", "TRUE", "FALSE", "25", {{1, "Boom"}, {2, "Lav"}},
        "USSDVGR1112089007124001008206300"};
    asset.bextTimeReference = 3'456'000'000ULL;
    asset.bextOriginator = "Sound Devices";
    Json entry = {{"asset", asset.toJson(JsonDateForm::referenceSeconds)},
                  {"fileSize", 3457810},
                  {"ltcChannelIndex", 2},
                  {"ltcEnabled", true},
                  {"modificationDate", 819004297.8332431},
                  {"probeVersion", 1}};
    return entry.dump();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The cache is written once more as the program ends, from a static object's destructor, after
// the main thread's own objects (its decoding tape among them) are gone: an entry decoded then
// reads as one decoded any time before.
TEST(ProbeCacheEntryTest, AnEntryDecodedAfterTheThreadsOwnObjectsAreGoneReadsAsBefore) {
    const std::string text = completeEntry();
    const std::optional<ProbeCacheEntry> before = decodeProbeCacheEntryText(text);
    ASSERT_TRUE(before);
    std::optional<ProbeCacheEntry> late;
    std::thread([&] {
        // Made before the thread's tape, so torn down after it, as static objects are after
        // the main thread's own.
        struct DecodesAtTheEnd {
            const std::string* text = nullptr;
            std::optional<ProbeCacheEntry>* into = nullptr;
            ~DecodesAtTheEnd() {
                if (text != nullptr) *into = decodeProbeCacheEntryText(*text);
            }
        };
        thread_local DecodesAtTheEnd atTheEnd;
        atTheEnd.text = &text;
        atTheEnd.into = &late;
        ASSERT_TRUE(decodeProbeCacheEntryText(text));
    }).join();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->asset.toJson(JsonDateForm::referenceSeconds),
              before->asset.toJson(JsonDateForm::referenceSeconds));
    EXPECT_EQ(late->fileSize, before->fileSize);
    EXPECT_EQ(late->modificationDate, before->modificationDate);
    EXPECT_EQ(late->probeVersion, before->probeVersion);
}

TEST(ProbeCacheEntryTest, DamagedOrUnusualTextsReadAsTheTreeReadsThem) {
    const std::string complete = completeEntry();
    EXPECT_TRUE(expectAgreement(complete));

    // Member texts swapped for others: wrong types, missing or duplicated keys, numbers at the
    // edges of what integers, unsigned integers, dates and rates accept, odd strings.
    const std::vector<std::pair<std::string, std::string>> swaps = {
        {"\"fileSize\":3457810", "\"fileSize\":\"3457810\""},
        {"\"fileSize\":3457810", "\"fileSize\":3457810.5"},
        {"\"fileSize\":3457810", "\"fileSize\":3457810.0"},
        {"\"fileSize\":3457810", "\"fileSize\":3.45781e6"},
        {"\"fileSize\":3457810", "\"fileSize\":9223372036854775807"},
        {"\"fileSize\":3457810", "\"fileSize\":9223372036854775808"},
        {"\"fileSize\":3457810", "\"fileSize\":-9223372036854775808"},
        {"\"fileSize\":3457810", "\"fileSize\":-9223372036854775809"},
        {"\"fileSize\":3457810", "\"fileSize\":1e30"},
        {"\"fileSize\":3457810", "\"fileSize\":null"},
        {"\"fileSize\":3457810,", ""},
        {"\"fileSize\":3457810", "\"fileSize\":1,\"fileSize\":2"},
        {"\"fileSize\":3457810", "\"fileSize\":01"},
        {"\"fileSize\":3457810", "\"fileSize\":-"},
        {"\"fileSize\":3457810", "\"fileSize\":1."},
        {"\"fileSize\":3457810", "\"fileSize\":+1"},
        {"\"fileSize\":3457810", "\"fileSize\":1e"},
        {"\"fileSize\":3457810", "\"f\\u0069leSize\":3457810"},
        {"\"ltcEnabled\":true", "\"ltcEnabled\":null"},
        {"\"ltcEnabled\":true", "\"ltcEnabled\":1"},
        {"\"ltcEnabled\":true", "\"ltcEnabled\":tru"},
        {"\"ltcChannelIndex\":2", "\"ltcChannelIndex\":2.5"},
        {"\"ltcChannelIndex\":2", "\"ltcChannelIndex\":null"},
        {"\"probeVersion\":1", "\"probeVersion\":1.5"},
        {"\"probeVersion\":1", "\"probeVersion\":\"1\""},
        {"\"probeVersion\":1", "\"probeVersion\":null"},
        {"\"modificationDate\":819004297.8332431", "\"modificationDate\":1e400"},
        {"\"modificationDate\":819004297.8332431", "\"modificationDate\":-1e-400"},
        {"\"modificationDate\":819004297.8332431", "\"modificationDate\":1e300"},
        {"\"modificationDate\":819004297.8332431", "\"modificationDate\":\"2026\""},
        {"\"bextTimeReference\":3456000000", "\"bextTimeReference\":-1"},
        {"\"bextTimeReference\":3456000000", "\"bextTimeReference\":-0"},
        {"\"bextTimeReference\":3456000000", "\"bextTimeReference\":18446744073709551615"},
        {"\"bextTimeReference\":3456000000", "\"bextTimeReference\":18446744073709551616"},
        {"\"bextTimeReference\":3456000000", "\"bextTimeReference\":1e19"},
        {"\"bextTimeReference\":3456000000", "\"bextTimeReference\":4e18"},
        {"\"contentCreatedDate\":795268800.0", "\"contentCreatedDate\":1e11"},
        {"\"contentCreatedDate\":795268800.0", "\"contentCreatedDate\":-100000000001"},
        {"\"contentCreatedDate\":795268800.0", "\"contentCreatedDate\":null"},
        {"\"durationSeconds\":61.5", "\"durationSeconds\":1e-320"},
        {"\"durationSeconds\":61.5", "\"durationSeconds\":-0.0"},
        {"\"durationSeconds\":61.5", "\"durationSeconds\":true"},
        {"\"frameRate\":25.0", "\"frameRate\":0"},
        {"\"frameRate\":25.0", "\"frameRate\":-25"},
        {"\"frameRate\":25.0", "\"frameRate\":1e999"},
        {"\"frameRate\":25.0", "\"frameRate\":\"25\""},
        {"\"timecodeDropFrame\":true,\"timecodeRate\":",
         "\"timecodeDropFrame\":true,\"timecodeRate\":0,\"was\":"},
        {"\"timecodeRate\":\"25\"", "\"timecodeRate\":25"},
        {"\"timecodeDropFrame\":true,", ""},
        {"\"width\":1920", "\"width\":1920.000000000000000001"},
        {"\"width\":1920", "\"width\":[1920]"},
        {"\"width\":1920", "\"width\":1920,\"width\":7"},
        {"\"width\":1920", "\"widzh\":7,\"width\":1920,\"wi\":8"},
        {"\"width\":1920", "\"widzh\":7"},
        {"\"scene\":\"12\"", "\"scene\":\"12\",\"scene\":\"13\""},
        {"\"id\":\"0389A31D", "\"id\":\"X389A31D"},
        {"\"kind\":\"audio\"", "\"kind\":\"photo\""},
        {"\"kind\":\"audio\"", "\"kind\":\"a\\u0075dio\""},
        {"\"url\":\"file://", "\"url\":\"http://"},
        {"\"url\":\"file:///Volumes/Day%201", "\"url\":\"file:///Volumes/Day%2"},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\\u00e9\\/\\\"\\n.WAV\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\xc3\xa9\xe6\x97\xa5\xf0\x9f\x98\x80\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\xff.WAV\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\xc0\xaf.WAV\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\xed\xa0\x80.WAV\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\xf4\x90\x80\x80.WAV\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\x01.WAV\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\\ud83d\\ude00\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\\ud83d\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\\ude00\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T\\x\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T0001.WAV\",\"note\":\"\\ud800\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T0001.WAV\",\"note\":\"\xe0\x80\x80\""},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T0001.WAV\",\"n\\u006fte\":1"},
        {"\"filename\":\"T0001.WAV\"", "\"filename\":\"T0001.WAV\",\"\":{\"a\":[1,{}]}"},
        {"\"tracks\":[", "\"tracks\":null,\"x\":["},
        {"\"tracks\":[", "\"tracks\":[7,"},
        {"\"channelIndex\":1", "\"channelIndex\":1.0"},
        {"\"channelIndex\":1", "\"channelIndex\":\"1\""},
        {"\"name\":\"Boom\"", "\"name\":null"},
        {"{\"confirmed\":", "{\"suspectedUnconfirmed\":null,\"confirmed\":"},
        {"{\"confirmed\":", "{\"other\":"},
        {"{\"confirmed\":{", "{\"confirmed\":null,\"x\":{"},
        {"{\"confirmed\":{", "{\"suspectedUnconfirmed\":{"},
        {"\"isOffspeed\":true", "\"isOffspeed\":1"},
        {"\"sourceRateDomainOverride\":\"conformedExternally\"",
         "\"sourceRateDomainOverride\":\"sideways\""},
        {"\"sourceRateDomainOverride\":\"conformedExternally\"",
         "\"sourceRateDomainOverride\":null"},
        {"\"ixmlData\":{", "\"ixmlData\":null,\"x\":{"},
        {"\"ixmlData\":{", "\"ixmlData\":[{"},
        {"{\"asset\":", "{\"asset\":null,\"x\":"},
        {"{\"asset\":", "{\"asset\":[],\"x\":"},
    };
    for (const auto& [from, to] : swaps) expectAgreement(replaced(complete, from, to));

    // Nesting around and inside the entry, shallow enough for the direct reading and not.
    for (const int depth : {10, 62, 63, 64, 65, 200, 5000}) {
        const std::string nested = std::string(depth, '[') + std::string(depth, ']');
        expectAgreement(
            replaced(complete, "\"fileSize\":", "\"deep\":" + nested + ",\"fileSize\":"));
        expectAgreement(std::string(depth, '[') + complete + std::string(depth, ']'));
    }

    // Whole texts: empty, not an object, surrounded by blanks, a byte-order mark, trailing bytes,
    // and the entry cut short at every length.
    for (const std::string& text :
         {std::string(), std::string("{}"), std::string("[]"), std::string("null"),
          " \n\t" + complete + "\r\n ", "\xef\xbb\xbf" + complete, complete + "}", complete + " x",
          complete + complete, complete + std::string(1, '\0')}) {
        expectAgreement(text);
    }
    for (size_t length = 0; length < complete.size(); ++length)
        EXPECT_FALSE(expectAgreement(complete.substr(0, length))) << length;
}

// Strings are read eight bytes at a time and then from the first byte that needs a look: each
// such byte (the closing quote, an escape, a control character, the start of a UTF-8 sequence,
// valid or not) at every place in and across those eight bytes, and the string cut just after it.
TEST(ProbeCacheEntryTest, EveryByteThatNeedsALookIsFoundWhereverItStandsInAString) {
    const std::string complete = completeEntry();
    const std::string name = "\"filename\":\"T0001.WAV\"";
    const std::vector<std::string> marks = {
        "\\\"", "\\/", "\\u00e9", "\\", "\"", "\x01", "\x1f", " ", "\x7f", "\xc3\xa9", "\xff",
        "\x80", "\xc0\xaf", "\xc3", "\xe6\x97\xa5", "\xed\xa0\x80", "\xf0\x9f\x98\x80",
        "\xf4\x90\x80\x80"};
    int taken = 0;
    for (const std::string& mark : marks) {
        for (size_t before = 0; before < 18; ++before) {
            for (const size_t after : std::initializer_list<size_t>{0, 1, 7, 8, 9}) {
                const std::string text = std::string(before, 'a') + mark + std::string(after, 'b');
                const std::string opening = "\"filename\":\"";
                const std::string entry = replaced(complete, name, opening + text + "\"");
                taken += expectAgreement(entry);
                // The same string cut short: the text ends inside it.
                const size_t start = entry.find(opening) + opening.size();
                expectAgreement(entry.substr(0, start + before + mark.size()));
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    // Every whole string without an escape is read directly (a blank, DEL and the three valid
    // UTF-8 sequences, at each of 18 places before 5 tails): the readings were compared.
    EXPECT_EQ(taken, 5 * 18 * 5);
}

}  // namespace
}  // namespace korvel
