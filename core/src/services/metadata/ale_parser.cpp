#include "core/services/metadata/ale_parser.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

#include "core/platform/file_access.h"
#include "services/metadata/metadata_text.h"

namespace korvel {

namespace {

constexpr size_t kEncodingSampleBytes = 2048;
constexpr size_t kDelimiterSampleRecords = 10;

std::string_view asText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Whole-buffer UTF-16 decoding; none for an odd byte count or an unpaired surrogate.
std::optional<std::string> decodeUtf16(std::span<const uint8_t> bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(bytes.size());
    const auto unitAt = [&](size_t i) -> char32_t {
        return bigEndian ? (bytes[i] << 8) | bytes[i + 1] : (bytes[i + 1] << 8) | bytes[i];
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        const char32_t unit = unitAt(i);
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 2 >= bytes.size()) return std::nullopt;
            const char32_t low = unitAt(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::string decodeLatin1(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const uint8_t byte : bytes) appendUtf8(out, byte);
    return out;
}

std::optional<std::string> decodeWithoutMark(std::span<const uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return decodeUtf16(bytes, false);
    }
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return decodeUtf16(bytes, true);
    }
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        if (!metadata_text::isValidUtf8(asText(bytes))) return std::nullopt;
        return std::string(asText(bytes));
    }
    // Text in UTF-16 without a mark: ASCII content leaves every second byte zero.
    const size_t sample = std::min(bytes.size(), kEncodingSampleBytes);
    size_t evenZeros = 0, oddZeros = 0;
    for (size_t i = 0; i < sample; ++i) {
        if (bytes[i] == 0) ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    if (sample > 0 && sample < 5 * (evenZeros + oddZeros)) {
        if (auto text = decodeUtf16(bytes, oddZeros < evenZeros)) return text;
    }
    if (metadata_text::isValidUtf8(asText(bytes))) return std::string(asText(bytes));
    return decodeLatin1(bytes);
}

// ALE is read line by line; these are the line ends it knows.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const size_t length = metadata_text::lineBreakLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        lines.push_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> splitAtTabs(std::string_view line, bool dropEmpty) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t end = std::min(line.find('\t', start), line.size());
        if (!dropEmpty || end > start) pieces.emplace_back(line.substr(start, end - start));
        if (end == line.size()) break;
        start = end + 1;
    }
    return pieces;
}

// Walks delimited text one character at a time, keeping the quote state across lines.
class DelimitedReader {
  public:
    DelimitedReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

    // Calls onRecord(fields) for every record that is not blank, until it returns false.
    template <class OnRecord>
    void read(OnRecord onRecord) {
        std::vector<std::string> fields;
        std::string field;
        bool inQuotes = false, hasContent = false;
        const auto finishRecord = [&] {
            fields.push_back(std::move(field));
            field.clear();
            const bool keepGoing = !hasContent || onRecord(std::move(fields));
            fields.clear();
            hasContent = false;
            return keepGoing;
        };
        size_t i = 0;
        while (i < text_.size()) {
            const char c = text_[i];
            if (inQuotes) {
                if (c != '"') {
                    field += c;
                } else if (i + 1 < text_.size() && text_[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    inQuotes = false;
                }
                ++i;
                continue;
            }
            if (const size_t breakLength = metadata_text::lineBreakLength(text_, i)) {
                if (!finishRecord()) return;
                i += breakLength;
                continue;
            }
            if (c == '"') {
                inQuotes = true;
            } else if (c == delimiter_) {
                fields.push_back(std::move(field));
                field.clear();
            } else {
                field += c;
            }
            if (c != ' ' && c != '\t') hasContent = true;
            ++i;
        }
        finishRecord();
    }

  private:
    std::string_view text_;
    char delimiter_;
};

}  // namespace

std::optional<std::string> ALEClip::operator[](std::string_view column) const {
    const auto it = fields.find(std::string(column));
    if (it == fields.end()) return std::nullopt;
    return it->second;
}

std::string ALEClip::value(std::string_view column) const {
    return (*this)[column].value_or(std::string());
}

bool ALEClip::isVideo() const { return tracks().find('V') != std::string::npos; }

bool ALEClip::isAudio() const {
    const std::string t = tracks();
    return t.find('A') != std::string::npos && t.find('V') == std::string::npos;
}

int64_t ALEFile::fps() const {
    constexpr int64_t fallback = 24;
    const auto it = heading.find("FPS");
    if (it == heading.end()) return fallback;
    std::string_view digits = it->second;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) {
            return c >= '0' && c <= '9';
        })) {
        return fallback;
    }
    const std::string number = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return fallback;
    return value;
}

std::vector<ALEClip> ALEFile::videoClips() const {
    std::vector<ALEClip> out;
    std::copy_if(clips.begin(), clips.end(), std::back_inserter(out),
                 [](const ALEClip& clip) { return clip.isVideo(); });
    return out;
}

std::vector<ALEClip> ALEFile::audioClips() const {
    std::vector<ALEClip> out;
    std::copy_if(clips.begin(), clips.end(), std::back_inserter(out),
                 [](const ALEClip& clip) { return clip.isAudio(); });
    return out;
}

ALEParserError::ALEParserError(Kind kind)
    : std::runtime_error(kind == Kind::noColumns
                             ? "No column header found in the file"
                             : "Could not read the file in any supported text encoding "
                               "(UTF-8, UTF-16, MacRoman, Latin-1)"),
      kind_(kind) {}

ALEParserError::ALEParserError(Kind kind, const std::string& message)
    : std::runtime_error(message), kind_(kind) {}

ALEFile ALEParser::parse(const std::filesystem::path& file) const {
    std::string content;
    try {
        content = readRegularFile(file, kMetadataFileMaxBytes);
    } catch (const FileReadError& error) {
        throw ALEParserError(ALEParserError::Kind::unreadable, error.reason());
    }
    const auto* data = reinterpret_cast<const uint8_t*>(content.data());
    const std::optional<std::string> text = decodeText(std::span(data, content.size()));
    if (!text) throw ALEParserError(ALEParserError::Kind::unreadable);
    return parseContent(*text);
}

ALEFile ALEParser::parseContent(std::string_view text) const {
    return looksLikeALE(text) ? parseALESections(text) : parseDelimited(text);
}

std::optional<std::string> ALEParser::decodeText(std::span<const uint8_t> bytes) {
    std::optional<std::string> text = decodeWithoutMark(bytes);
    if (text && text->starts_with(metadata_text::kByteOrderMark)) {
        text->erase(0, metadata_text::kByteOrderMark.size());
    }
    return text;
}

bool ALEParser::looksLikeALE(std::string_view text) {
    bool column = false, data = false;
    for (const std::string_view line : splitLines(text)) {
        const std::string_view trimmed = metadata_text::trimBlanks(line);
        column = column || trimmed == "Column";
        data = data || trimmed == "Data";
    }
    return column && data;
}

ALEFile ALEParser::parseALESections(std::string_view text) {
    enum class Section { none, heading, column, data };
    Section section = Section::none;
    ALEFile file;
    for (const std::string_view line : splitLines(text)) {
        const std::string_view trimmed = metadata_text::trimBlanks(line);
        if (trimmed == "Heading" || trimmed == "Column" || trimmed == "Data") {
            section = trimmed == "Heading"  ? Section::heading
                      : trimmed == "Column" ? Section::column
                                            : Section::data;
            continue;
        }
        if (trimmed.empty()) continue;
        switch (section) {
            case Section::none:
                break;
            case Section::heading:
                if (const size_t tab = trimmed.find('\t'); tab != std::string_view::npos) {
                    file.heading[std::string(trimmed.substr(0, tab))] =
                        std::string(trimmed.substr(tab + 1));
                }
                break;
            case Section::column:
                if (file.columns.empty()) file.columns = splitAtTabs(line, true);
                break;
            case Section::data:
                file.clips.push_back(ALEClip{zipFields(file.columns, splitAtTabs(line, false))});
                break;
        }
    }
    if (file.columns.empty()) throw ALEParserError(ALEParserError::Kind::noColumns);
    return file;
}

ALEParser::Delimiter ALEParser::detectDelimiter(std::string_view text) {
    size_t commas = 0, semicolons = 0, tabs = 0, records = 0;
    bool inQuotes = false, hasContent = false;
    for (size_t i = 0; i < text.size() && records < kDelimiterSampleRecords;) {
        const char c = text[i];
        if (!inQuotes) {
            if (const size_t breakLength = metadata_text::lineBreakLength(text, i)) {
                records += hasContent ? 1 : 0;
                hasContent = false;
                i += breakLength;
                continue;
            }
            commas += c == ',';
            semicolons += c == ';';
            tabs += c == '\t';
        }
        if (c == '"') inQuotes = !inQuotes;
        if (c != ' ' && c != '\t') hasContent = true;
        ++i;
    }
    if (tabs >= 1 && tabs >= commas && tabs >= semicolons) return Delimiter::tab;
    return commas < semicolons ? Delimiter::semicolon : Delimiter::comma;
}

std::vector<std::vector<std::string>> ALEParser::splitRecords(std::string_view text,
                                                              Delimiter delimiter) {
    std::vector<std::vector<std::string>> records;
    DelimitedReader(text, static_cast<char>(delimiter))
        .read([&records](std::vector<std::string> fields) {
            records.push_back(std::move(fields));
            return true;
        });
    return records;
}

ALEFile ALEParser::parseDelimited(std::string_view text) {
    const std::vector<std::vector<std::string>> records =
        splitRecords(text, detectDelimiter(text));
    const auto header = std::find_if(records.begin(), records.end(),
                                     [](const auto& fields) { return fields.size() > 1; });
    const auto headerRow = header != records.end() ? header : records.begin();
    ALEFile file;
    if (headerRow != records.end()) {
        for (const std::string& name : *headerRow) {
            file.columns.emplace_back(metadata_text::trimBlanks(name));
        }
    }
    if (file.columns.size() < 2) throw ALEParserError(ALEParserError::Kind::noColumns);
    for (auto row = std::next(headerRow); row != records.end(); ++row) {
        file.clips.push_back(ALEClip{zipFields(file.columns, *row)});
    }
    return file;
}

std::map<std::string, std::string> ALEParser::zipFields(const std::vector<std::string>& columns,
                                                        const std::vector<std::string>& values) {
    std::map<std::string, std::string> fields;
    const size_t count = std::min(columns.size(), values.size());
    for (size_t i = 0; i < count; ++i) fields[columns[i]] = values[i];
    return fields;
}

}  // namespace korvel
