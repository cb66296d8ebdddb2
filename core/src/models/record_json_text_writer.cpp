#include "models/record_json_text_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>
#include <type_traits>

#include "core/platform/file_url.h"

namespace korvel {
namespace {

using namespace std::string_view_literals;

// The length of the well-formed UTF-8 sequence of more than one byte at `i`, 0 when the bytes
// there are no such sequence (overlong forms, surrogates and code points past U+10FFFF are not).
size_t recordTextSequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const auto follows = [&](size_t at, unsigned char low, unsigned char high) {
        return at < text.size() && byte(at) >= low && byte(at) <= high;
    };
    const unsigned char lead = byte(i);
    if (lead >= 0xC2 && lead <= 0xDF) return follows(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return follows(i + 1, low, high) && follows(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(i + 1, low, high) && follows(i + 2, 0x80, 0xBF) && follows(i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// A text that is not valid UTF-8 goes through the tree's own serializer, which puts U+FFFD in
// place of each broken sequence.
void appendRecordTextReplacing(std::string& out, std::string_view text) {
    nlohmann::detail::serializer<nlohmann::json> serializer(
        nlohmann::detail::output_adapter<char, std::string>(out), ' ',
        nlohmann::json::error_handler_t::replace);
    serializer.dump(nlohmann::json(std::string(text)), false, false, 0);
}

// The bytes a JSON string holds as they are: ASCII from the space on, but for '"' and '\\'.
constexpr auto kRecordTextPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

void appendRecordSpaces(std::string& out, size_t count) { out.append(count, ' '); }

// The record's text placed `spaces` further in: JSON strings hold no line breaks, so every line
// break in the text is one of the layout's.
void appendRecordTextIndented(std::string& out, std::string_view text, size_t spaces) {
    if (text.empty()) return;
    const auto lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    const size_t start = out.size();
    out.resize(start + text.size() + lines * spaces);
    char* to = out.data() + start;
    const char* from = text.data();
    const char* const end = from + text.size();
    while (true) {
        const auto* lineEnd =
            static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
        if (lineEnd == nullptr) {
            std::memcpy(to, from, static_cast<size_t>(end - from));
            return;
        }
        const auto length = static_cast<size_t>(lineEnd + 1 - from);
        std::memcpy(to, from, length);
        std::memset(to + length, ' ', spaces);
        to += length + spaces;
        from = lineEnd + 1;
    }
}

// One member's key at `spaces` in: `"key": `. The keys are the records' own field names, short
// and with nothing to escape: such a key goes out as one piece, where a record of a thousand
// members would otherwise make four appends of each.
void appendRecordKey(std::string& out, size_t spaces, std::string_view key) {
    constexpr size_t kLongestPiece = 128;
    const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
        return kRecordTextPlain[static_cast<unsigned char>(c)];
    });
    if (!plain || spaces + key.size() + 4 > kLongestPiece) {
        appendRecordSpaces(out, spaces);
        appendJsonText(out, key);
        out += ": "sv;
        return;
    }
    char piece[kLongestPiece];
    std::memset(piece, ' ', spaces);
    piece[spaces] = '"';
    std::memcpy(piece + spaces + 1, key.data(), key.size());
    std::memcpy(piece + spaces + 1 + key.size(), "\": ", 3);
    out.append(piece, spaces + key.size() + 4);
}

// The keys of one kind of object at one depth, each written as one piece with what stands
// before it: `,\n` and the indent, then `"key": `. The object's first member takes its piece
// without the comma; the object's closing line, and its opening where it stands in an array,
// are pieces too.
template <size_t N>
class KeyPieces {
  public:
    KeyPieces(const std::array<std::string_view, N>& keys, size_t spaces) : spaces_(spaces) {
        for (size_t k = 0; k < N; ++k) {
            at_[k] = text_.size();
            text_ += ",\n"sv;
            text_.append(spaces, ' ');
            text_ += '"';
            text_ += keys[k];
            text_ += "\": "sv;
        }
        at_[N] = text_.size();
        text_ += '\n';
        text_.append(spaces - 2, ' ');
        text_ += '}';
        at_[N + 1] = text_.size();
        text_ += ",\n"sv;
        text_.append(spaces - 2, ' ');
        text_ += '{';
        at_[N + 2] = text_.size();
    }

    size_t spaces() const { return spaces_; }
    // The member `k` after another one.
    std::string_view next(size_t k) const { return piece(k); }
    // The member `k` first in its object, after the opening brace.
    std::string_view first(size_t k) const { return piece(k).substr(1); }
    // The object's end, on its own line.
    std::string_view close() const { return piece(N); }
    // The opening of an object standing in an array, after another one.
    std::string_view nextInArray() const { return piece(N + 1); }
    // The opening of the array's first object, on the line after the bracket.
    std::string_view firstInArray() const { return piece(N + 1).substr(2); }

  private:
    std::string_view piece(size_t k) const {
        return std::string_view(text_).substr(at_[k], at_[k + 1] - at_[k]);
    }

    size_t spaces_;
    std::string text_;
    std::array<size_t, N + 3> at_{};
};

// The pieces of `Keys` for members `spaces` in, made once a thread for each depth met.
template <const auto& Keys>
const auto& keyPiecesAt(size_t spaces) {
    using Pieces = KeyPieces<std::tuple_size_v<std::remove_cvref_t<decltype(Keys)>>>;
    thread_local std::vector<std::unique_ptr<Pieces>> made;
    thread_local const Pieces* last = nullptr;
    if (last != nullptr && last->spaces() == spaces) return *last;
    for (const auto& pieces : made) {
        if (pieces->spaces() == spaces) return *(last = pieces.get());
    }
    made.push_back(std::make_unique<Pieces>(Keys, spaces));
    return *(last = made.back().get());
}

// Writes one object's members, each key as one piece.
template <typename Pieces>
class ObjectText {
  public:
    ObjectText(std::string& out, const Pieces& pieces, std::string_view opening = "{"sv)
        : out_(out), pieces_(pieces) {
        out_ += opening;
    }
    std::string& key(size_t k) {
        out_ += first_ ? pieces_.first(k) : pieces_.next(k);
        first_ = false;
        return out_;
    }
    void close() { out_ += pieces_.close(); }

  private:
    std::string& out_;
    const Pieces& pieces_;
    bool first_ = true;
};

// The 36 characters of the identifier's text between quotes, as one piece.
void appendUuidJson(std::string& out, const Uuid& id) {
    char text[38];
    text[0] = '"';
    id.writeText(text + 1);
    text[37] = '"';
    out.append(text, sizeof text);
}

void appendJsonBool(std::string& out, bool value) { out += value ? "true"sv : "false"sv; }

// In key order.
constexpr std::array<std::string_view, 10> kIxmlKeys = {
    "circled", "familyUID", "note",         "project", "scene",
    "take",    "tape",      "timecodeRate", "tracks",  "wildTrack"};
constexpr std::array<std::string_view, 2> kIxmlTrackKeys = {"channelIndex", "name"};
static_assert(std::is_sorted(kIxmlKeys.begin(), kIxmlKeys.end()));
static_assert(std::is_sorted(kIxmlTrackKeys.begin(), kIxmlTrackKeys.end()));

void appendIxmlJson(std::string& out, const IXMLData& data, unsigned indent) {
    const size_t inner = indent + 2;
    ObjectText object(out, keyPiecesAt<kIxmlKeys>(inner));
    const std::optional<std::string>* const before[] = {
        &data.circled, &data.familyUID, &data.note, &data.project,
        &data.scene,   &data.take,      &data.tape, &data.timecodeRate,
    };
    for (size_t k = 0; k < std::size(before); ++k) {
        if (*before[k]) appendJsonText(object.key(k), **before[k]);
    }
    object.key(8);  // "tracks"
    if (data.tracks.empty()) {
        out += "[]"sv;
    } else {
        out += "[\n"sv;
        const auto& trackKeys = keyPiecesAt<kIxmlTrackKeys>(inner + 4);
        for (size_t i = 0; i < data.tracks.size(); ++i) {
            ObjectText track(out, trackKeys,
                             i == 0 ? trackKeys.firstInArray() : trackKeys.nextInArray());
            appendJsonInteger(track.key(0), data.tracks[i].channelIndex);
            appendJsonText(track.key(1), data.tracks[i].name);
            track.close();
        }
        out += '\n';
        appendRecordSpaces(out, inner);
        out += ']';
    }
    if (data.wildTrack) appendJsonText(object.key(9), *data.wildTrack);
    object.close();
}

// A recording's members in key order: its fields, with the start timecode's four flat keys.
enum AssetKey : size_t {
    bextOriginatorKey,
    bextTimeReferenceKey,
    channelCountKey,
    contentCreatedDateKey,
    durationSecondsKey,
    filenameKey,
    frameRateKey,
    heightKey,
    idKey,
    ixmlDataKey,
    kindKey,
    offspeedConfidenceKey,
    projectFrameRateKey,
    sampleRateKey,
    sensorFrameRateKey,
    sourceRateDomainOverrideKey,
    startTimecodeStringKey,
    timecodeDropFrameKey,
    timecodeRateKey,
    timecodeStartSecondsKey,
    urlKey,
    videoCodecFourCCKey,
    widthKey,
    assetKeyCount,
};
constexpr std::array<std::string_view, assetKeyCount> kAssetKeys = {
    "bextOriginator",
    "bextTimeReference",
    "channelCount",
    "contentCreatedDate",
    "durationSeconds",
    "filename",
    "frameRate",
    "height",
    "id",
    "ixmlData",
    "kind",
    "offspeedConfidence",
    "projectFrameRate",
    "sampleRate",
    "sensorFrameRate",
    "sourceRateDomainOverride",
    "startTimecodeString",
    "timecodeDropFrame",
    "timecodeRate",
    "timecodeStartSeconds",
    "url",
    "videoCodecFourCC",
    "width",
};
static_assert(std::is_sorted(kAssetKeys.begin(), kAssetKeys.end()));

// Whether the recording's field list is the one the members above are written from: checked
// once, so that a field added, renamed or moved sends every recording through the writer that
// gathers and sorts its members until the list above follows.
bool assetFieldsAreKnown() {
    static const bool known = [] {
        constexpr std::string_view fields[] = {
            "id",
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
            "bextOriginator",
        };
        std::vector<std::string_view> listed;
        MediaAsset::forEachField([&](RecordField f) { listed.push_back(f.key); });
        return std::equal(listed.begin(), listed.end(), std::begin(fields), std::end(fields));
    }();
    return known;
}

// Whether the recording holds a number JSON has no form for: such a record fails, and the
// writer that takes its fields in their order names the failure.
bool holdsNumberThatIsNotFinite(const MediaAsset& asset) {
    const auto notFinite = [](const std::optional<double>& value) {
        return value && !std::isfinite(*value);
    };
    return (asset.startTimecode && notFinite(asset.startTimecode->exactSeconds)) ||
           notFinite(asset.durationSeconds) ||
           (asset.offspeedConfidence && !std::isfinite(asset.offspeedConfidence->factor));
}

// The recording's members written in key order straight into `out`.
void appendAssetMembers(std::string& out, const MediaAsset& asset, unsigned indent) {
    const size_t inner = indent + 2;
    ObjectText object(out, keyPiecesAt<kAssetKeys>(inner));
    const auto rate = [&](AssetKey key, const std::optional<double>& value) {
        if (const auto usable = usableRate(value)) appendJsonNumber(object.key(key), *usable);
    };
    const auto text = [&](AssetKey key, const std::optional<std::string>& value) {
        if (value) appendJsonText(object.key(key), *value);
    };
    const auto integer = [&](AssetKey key, const auto& value) {
        if (value) appendJsonInteger(object.key(key), *value);
    };
    text(bextOriginatorKey, asset.bextOriginator);
    integer(bextTimeReferenceKey, asset.bextTimeReference);
    integer(channelCountKey, asset.channelCount);
    if (asset.contentCreatedDate) {
        appendJsonText(object.key(contentCreatedDateKey), formatIso8601(*asset.contentCreatedDate));
    }
    if (asset.durationSeconds)
        appendJsonNumber(object.key(durationSecondsKey), *asset.durationSeconds);
    appendJsonText(object.key(filenameKey), asset.filename());
    rate(frameRateKey, asset.frameRate);
    integer(heightKey, asset.height);
    appendUuidJson(object.key(idKey), asset.id());
    if (asset.ixmlData) appendIxmlJson(object.key(ixmlDataKey), *asset.ixmlData, inner);
    appendJsonText(object.key(kindKey), rawValue(asset.kind()));
    if (asset.offspeedConfidence) {
        appendPrettyJson(object.key(offspeedConfidenceKey), asset.offspeedConfidence->toJson(),
                         static_cast<unsigned>(inner));
    }
    rate(projectFrameRateKey, asset.projectFrameRate);
    rate(sampleRateKey, asset.sampleRate);
    rate(sensorFrameRateKey, asset.sensorFrameRate);
    if (asset.sourceRateDomainOverride) {
        appendJsonText(object.key(sourceRateDomainOverrideKey),
                       rawValue(*asset.sourceRateDomainOverride));
    }
    if (const auto& start = asset.startTimecode) {
        appendJsonText(object.key(startTimecodeStringKey), start->text);
        if (start->rate) {
            appendJsonBool(object.key(timecodeDropFrameKey), start->rate->dropFrame);
            rate(timecodeRateKey, start->rate->framesPerSecond());
        }
        if (start->exactSeconds) {
            appendJsonNumber(object.key(timecodeStartSecondsKey), *start->exactSeconds);
        }
    }
    appendJsonText(object.key(urlKey), fileUrlFromPath(asset.url()));
    text(videoCodecFourCCKey, asset.videoCodecFourCC);
    integer(widthKey, asset.width);
    object.close();
}

constexpr std::array<std::string_view, 4> kWildTrackKeys = {"audio", "customName", "id",
                                                            "isApproved"};
static_assert(std::is_sorted(kWildTrackKeys.begin(), kWildTrackKeys.end()));

}  // namespace

void appendJsonText(std::string& out, std::string_view text) {
    // Most texts hold nothing to escape: those go out in one piece, quotes and all.
    size_t i = 0;
    while (i < text.size() && kRecordTextPlain[static_cast<unsigned char>(text[i])]) ++i;
    const size_t start = out.size();
    if (i == text.size()) {
        out.append(text.size() + 2, '"');
        if (!text.empty()) std::memcpy(out.data() + start + 1, text.data(), text.size());
        return;
    }
    out += '"';
    size_t plain = 0;  // the bytes from here on are copied as they are
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kRecordTextPlain[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const size_t length = recordTextSequenceLength(text, i);
            if (length == 0) {
                out.resize(start);
                appendRecordTextReplacing(out, text);
                return;
            }
            i += length;
            continue;
        }
        out.append(text.substr(plain, i - plain));
        switch (c) {
            case '"':
                out += "\\\""sv;
                break;
            case '\\':
                out += "\\\\"sv;
                break;
            case '\b':
                out += "\\b"sv;
                break;
            case '\f':
                out += "\\f"sv;
                break;
            case '\n':
                out += "\\n"sv;
                break;
            case '\r':
                out += "\\r"sv;
                break;
            case '\t':
                out += "\\t"sv;
                break;
            default: {
                static constexpr char digits[] = "0123456789abcdef";
                const char escaped[] = {'\\', 'u', '0', '0', digits[c >> 4], digits[c & 0x0F]};
                out.append(escaped, sizeof escaped);
            }
        }
        plain = ++i;
    }
    out.append(text.substr(plain));
    out += '"';
}

void appendJsonNumber(std::string& out, double value) {
    // A whole number of up to fifteen digits is written out in full with ".0": its shortest
    // digits, without the search for them. Zero keeps its sign through the general form.
    if (value != 0 && std::abs(value) < 1e15 && std::trunc(value) == value) {
        char buffer[24];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer - 2, static_cast<int64_t>(value));
        std::memcpy(result.ptr, ".0", 2);
        out.append(buffer, static_cast<size_t>(result.ptr + 2 - buffer));
        return;
    }
    char buffer[64];
    char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(end - buffer));
}

void appendJsonInteger(std::string& out, int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

void appendJsonInteger(std::string& out, uint64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, static_cast<size_t>(result.ptr - buffer));
}

void RecordJsonTextWriter::reset(unsigned indent, JsonDateForm dateForm) {
    indent_ = indent;
    dateForm_ = dateForm;
    values_.clear();
    members_.clear();
    ownedKeys_.clear();
    holdsNonFinite_ = false;
}

std::string& RecordJsonTextWriter::member(std::string_view key) {
    if (!members_.empty()) members_.back().end = values_.size();
    members_.push_back(Member{key, values_.size(), std::string::npos});
    return values_;
}

void RecordJsonTextWriter::number(std::string_view key, double value) {
    if (!std::isfinite(value)) {
        JsonObjectWriter(dateForm_).number(key, value);  // fails as the tree's writer fails
    }
    appendJsonNumber(member(key), value);
}

void RecordJsonTextWriter::rate(std::string_view key, const std::optional<double>& value) {
    if (const auto usable = usableRate(value)) appendJsonNumber(member(key), *usable);
}

void RecordJsonTextWriter::addTree(const nlohmann::json& members) {
    for (const auto& [key, value] : members.items()) {
        if (holdsNonFiniteNumber(value)) holdsNonFinite_ = true;
        const std::string& ownKey = ownedKeys_.emplace_back(key);
        std::string& out = member(ownKey);
        if (!holdsNonFinite_) appendPrettyJson(out, value, indent_ + 2);
    }
}

void RecordJsonTextWriter::operator()(RecordField f, const Uuid& id) {
    appendJsonText(member(f.key), id.toString());
}

void RecordJsonTextWriter::operator()(RecordField f, const std::filesystem::path& url) {
    appendJsonText(member(f.key), fileUrlFromPath(url));
}

void RecordJsonTextWriter::operator()(RecordField f, AssetKind kind) {
    appendJsonText(member(f.key), rawValue(kind));
}

void RecordJsonTextWriter::operator()(RecordField f, const std::string& text) {
    appendJsonText(member(f.key), text);
}

void RecordJsonTextWriter::operator()(RecordField f, bool value) {
    member(f.key) += value ? "true"sv : "false"sv;
}

void RecordJsonTextWriter::operator()(RecordField f, double value) { number(f.key, value); }

void RecordJsonTextWriter::operator()(RecordField f, const std::optional<std::string>& text) {
    if (text) appendJsonText(member(f.key), *text);
}

void RecordJsonTextWriter::operator()(RecordField f, const std::optional<int64_t>& value) {
    if (value) appendJsonInteger(member(f.key), *value);
}

void RecordJsonTextWriter::operator()(RecordField f, const std::optional<uint64_t>& value) {
    if (value) appendJsonInteger(member(f.key), *value);
}

void RecordJsonTextWriter::operator()(RecordField f, const std::optional<double>& value) {
    if (f.form == RecordField::Form::rate) {
        rate(f.key, value);
    } else if (value) {
        number(f.key, *value);
    }
}

void RecordJsonTextWriter::operator()(RecordField f, const std::optional<Date>& date) {
    if (!date) return;
    if (dateForm_ == JsonDateForm::referenceSeconds) {
        appendJsonNumber(member(f.key), secondsSinceReferenceDate(*date));
    } else {
        appendJsonText(member(f.key), formatIso8601(*date));
    }
}

void RecordJsonTextWriter::operator()(RecordField f, const std::optional<SourceRateDomain>& value) {
    if (value) appendJsonText(member(f.key), rawValue(*value));
}

void RecordJsonTextWriter::operator()(RecordField f, const std::optional<IXMLData>& value) {
    if (value) appendIxmlJson(member(f.key), *value, indent_ + 2);
}

void RecordJsonTextWriter::operator()(RecordField, const std::optional<StartTimecode>& start) {
    if (!start) return;
    appendJsonText(member("startTimecodeString"), start->text);
    if (start->rate) {
        rate("timecodeRate", start->rate->framesPerSecond());
        member("timecodeDropFrame") += start->rate->dropFrame ? "true"sv : "false"sv;
    }
    if (start->exactSeconds) number("timecodeStartSeconds", *start->exactSeconds);
}

void RecordJsonTextWriter::appendTo(std::string& out) {
    if (holdsNonFinite_) {
        throw JsonFileError("A number that is not finite cannot be written as JSON");
    }
    if (members_.empty()) {
        out += "{}"sv;
        return;
    }
    members_.back().end = values_.size();
    // In key order; of members under one key the last one given stands, as in the tree.
    std::sort(members_.begin(), members_.end(), [](const Member& a, const Member& b) {
        return a.key != b.key ? a.key < b.key : a.begin < b.begin;
    });
    const size_t inner = indent_ + 2;
    out += "{\n"sv;
    bool first = true;
    for (size_t i = 0; i < members_.size(); ++i) {
        const Member& m = members_[i];
        if (i + 1 < members_.size() && members_[i + 1].key == m.key) continue;
        if (!first) out += ",\n"sv;
        first = false;
        appendRecordKey(out, inner, m.key);
        out.append(values_, m.begin, m.end - m.begin);
    }
    out += '\n';
    appendRecordSpaces(out, indent_);
    out += '}';
}

void appendMediaAssetJson(std::string& out, const MediaAsset& asset, unsigned indent) {
    if (assetFieldsAreKnown() && !holdsNumberThatIsNotFinite(asset)) {
        const size_t start = out.size();
        try {
            appendAssetMembers(out, asset, indent);
        } catch (...) {
            out.resize(start);
            throw;
        }
        return;
    }
    // Each thread keeps its writer's room from record to record.
    thread_local RecordJsonTextWriter writer(0);
    writer.reset(indent);
    MediaAsset::forEachField(writer, asset);
    writer.appendTo(out);
}

void appendWildTrackJson(std::string& out, const WildTrack& track, unsigned indent,
                         std::string_view audioText) {
    ObjectText object(out, keyPiecesAt<kWildTrackKeys>(indent + 2));
    object.key(0);  // "audio"
    if (audioText.empty()) {
        appendMediaAssetJson(out, track.audio(), indent + 2);
    } else {
        appendRecordTextIndented(out, audioText, 2);
    }
    appendJsonText(object.key(1), track.customName);
    appendUuidJson(object.key(2), track.id());
    appendJsonBool(object.key(3), track.isApproved);
    object.close();
}

}  // namespace korvel
