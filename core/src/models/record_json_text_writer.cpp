#include "models/record_json_text_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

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

void appendIxmlJson(std::string& out, const IXMLData& data, unsigned indent) {
    const size_t inner = indent + 2;
    out += "{\n"sv;
    // In key order.
    const std::pair<std::string_view, const std::optional<std::string>*> before[] = {
        {"circled", &data.circled},
        {"familyUID", &data.familyUID},
        {"note", &data.note},
        {"project", &data.project},
        {"scene", &data.scene},
        {"take", &data.take},
        {"tape", &data.tape},
        {"timecodeRate", &data.timecodeRate},
    };
    for (const auto& [key, text] : before) {
        if (!*text) continue;
        appendRecordKey(out, inner, key);
        appendJsonText(out, **text);
        out += ",\n"sv;
    }
    appendRecordKey(out, inner, "tracks");
    if (data.tracks.empty()) {
        out += "[]"sv;
    } else {
        out += "[\n"sv;
        for (size_t i = 0; i < data.tracks.size(); ++i) {
            if (i > 0) out += ",\n"sv;
            appendRecordSpaces(out, inner + 2);
            out += "{\n"sv;
            appendRecordKey(out, inner + 4, "channelIndex");
            appendJsonInteger(out, data.tracks[i].channelIndex);
            out += ",\n"sv;
            appendRecordKey(out, inner + 4, "name");
            appendJsonText(out, data.tracks[i].name);
            out += '\n';
            appendRecordSpaces(out, inner + 2);
            out += '}';
        }
        out += '\n';
        appendRecordSpaces(out, inner);
        out += ']';
    }
    if (data.wildTrack) {
        out += ",\n"sv;
        appendRecordKey(out, inner, "wildTrack");
        appendJsonText(out, *data.wildTrack);
    }
    out += '\n';
    appendRecordSpaces(out, indent);
    out += '}';
}

}  // namespace

void appendJsonText(std::string& out, std::string_view text) {
    const size_t start = out.size();
    out += '"';
    size_t plain = 0;  // the bytes from here on are copied as they are
    for (size_t i = 0; i < text.size();) {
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
    // Each thread keeps its writer's room from record to record.
    thread_local RecordJsonTextWriter writer(0);
    writer.reset(indent);
    MediaAsset::forEachField(writer, asset);
    writer.appendTo(out);
}

void appendWildTrackJson(std::string& out, const WildTrack& track, unsigned indent,
                         std::string_view audioText) {
    const size_t inner = indent + 2;
    out += "{\n"sv;
    appendRecordKey(out, inner, "audio");
    if (audioText.empty()) {
        appendMediaAssetJson(out, track.audio(), indent + 2);
    } else {
        appendRecordTextIndented(out, audioText, 2);
    }
    out += ",\n"sv;
    appendRecordKey(out, inner, "customName");
    appendJsonText(out, track.customName);
    out += ",\n"sv;
    appendRecordKey(out, inner, "id");
    appendJsonText(out, track.id().toString());
    out += ",\n"sv;
    appendRecordKey(out, inner, "isApproved");
    out += track.isApproved ? "true"sv : "false"sv;
    out += '\n';
    appendRecordSpaces(out, indent);
    out += '}';
}

}  // namespace korvel
