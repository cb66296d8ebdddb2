#include "core/services/metadata/ale_parser.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <set>

#include "core/platform/file_access.h"
#include "services/metadata/metadata_text.h"

namespace korvel {

namespace {

constexpr size_t kEncodingSampleBytes = 2048;
constexpr size_t kDelimiterSampleRecords = 10;

std::string_view asText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

void appendUtf8(std::string& out, char32_t c) { utf8::append(out, c); }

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

// Bytes 0x80–0x9F in Windows-1252; 0 where the code page leaves a byte undefined.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes 0x80–0xFF in Mac OS Roman (0xDB is the euro sign since Mac OS 8.5).
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
    0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
    0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
    0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
    0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
    0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
    0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
    0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
    0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
    0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
    0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character of a byte at or above 0x80; 0 when the encoding leaves it undefined.
char32_t highCharacter(uint8_t byte, TextEncoding encoding) {
    if (encoding == TextEncoding::macRoman) return kMacRomanHigh[byte - 0x80];
    if (byte < 0xA0) return kWindows1252High[byte - 0x80];
    return byte;  // Windows-1252 and Latin-1 agree from 0xA0 on
}

std::string decodeSingleByte(std::span<const uint8_t> bytes, TextEncoding encoding) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const uint8_t byte : bytes) {
        const char32_t c = byte < 0x80 ? byte : highCharacter(byte, encoding);
        appendUtf8(out, c != 0 ? c : kReplacementCharacter);
    }
    return out;
}

bool isAsciiLetter(uint8_t byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }
bool isAsciiUpper(uint8_t byte) { return byte >= 'A' && byte <= 'Z'; }
bool isAsciiLower(uint8_t byte) { return byte >= 'a' && byte <= 'z'; }
bool isAsciiAlphanumeric(uint8_t byte) { return metadata_text::isAsciiAlphanumeric(byte); }

// How well the byte at `i` reads as text in an encoding, from the character it becomes and
// its ASCII neighbours. A letter scores by how much of a word it is part of, unless its case
// breaks the word ("MŸller", "ìHero", "CafŽ"); letters outside the Latin-1 range (Š, Ÿ, π)
// are rare in Western text and score less. Punctuation scores by whether it sits as such a
// mark sits (an opening quote before a word, a dash between numbers). Signs, spacing accents
// (ˆ, ˜) among them, score below nothing, and an undefined byte lowest.
int plausibility(std::span<const uint8_t> bytes, size_t i, TextEncoding encoding) {
    const char32_t c = highCharacter(bytes[i], encoding);
    if (c == 0) return -3;
    const uint8_t before = i > 0 ? bytes[i - 1] : ' ';
    const uint8_t after = i + 1 < bytes.size() ? bytes[i + 1] : ' ';
    const int wordNeighbours = (isAsciiLetter(before) ? 1 : 0) + (isAsciiLetter(after) ? 1 : 0);
    const int letterLimit = c >= 0xC0 && c <= 0xFF ? 2 : 1;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_TITLECASE_LETTER:
            // Inside a word only in capitals: "MÜLLER", not "MŸller"; at its start before
            // small letters ("Über").
            if (isAsciiLower(before) || (isAsciiLetter(before) && isAsciiLower(after))) return -1;
            if (!isAsciiLetter(before) && isAsciiLower(after)) return letterLimit;
            return std::min(wordNeighbours, letterLimit);
        case U_LOWERCASE_LETTER:
        case U_OTHER_LETTER:
            if (isAsciiUpper(after)) return -1;
            return std::min(wordNeighbours, letterLimit);
        case U_START_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
            // An opening mark does not follow a letter ("Zo‘" is "Zoë" read wrongly).
            if (isAsciiLetter(before)) return 0;
            // The single low quote (‚) is rare even where its double („) is common.
            return isAsciiAlphanumeric(after) && c != 0x201A ? 2 : 1;
        case U_END_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
            // The apostrophe inside a word ("Director’s") is the commonest of them all.
            if (c == 0x2019 && wordNeighbours == 2) return 3;
            return isAsciiAlphanumeric(before) ? 2 : 1;
        case U_DASH_PUNCTUATION:
            return !isAsciiLetter(before) && !isAsciiLetter(after) ? 2 : 1;
        case U_OTHER_PUNCTUATION:
            // A bullet, dagger or section sign is not glued to the word after it, nor an
            // inverted mark (¡, ¿) to the word or number before it.
            if (!isAsciiLetter(before) && isAsciiLetter(after)) return 0;
            if ((c == 0xA1 || c == 0xBF) && isAsciiAlphanumeric(before)) return 0;
            return 1;
        case U_CURRENCY_SYMBOL:
            // The generic currency sign and the yen are rare in the files of Western sets.
            return c == 0xA4 ? -1 : c == 0xA5 ? 0 : 1;
        case U_SPACE_SEPARATOR:
        case U_OTHER_NUMBER:  // ½ stop, 10²
            return 1;
        default:
            // The degree sign follows a number (45°, 20 °C).
            if (c == 0xB0) return isAsciiAlphanumeric(before) || before == ' ' ? 1 : 0;
            return -1;
    }
}

// Text that is not UTF-8: Windows-1252 or Mac OS Roman, whichever reads better (a tie keeps
// Windows-1252, the more common one). Windows-1252 without bytes 0x80–0x9F is ISO Latin-1.
ALEParser::DecodedText decodeLegacy(std::span<const uint8_t> bytes) {
    long windows = 0, mac = 0;
    bool controlRange = false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] < 0x80) continue;
        controlRange = controlRange || bytes[i] < 0xA0;
        windows += plausibility(bytes, i, TextEncoding::windows1252);
        mac += plausibility(bytes, i, TextEncoding::macRoman);
    }
    const TextEncoding encoding = mac > windows ? TextEncoding::macRoman
                                  : controlRange ? TextEncoding::windows1252
                                                 : TextEncoding::latin1;
    return {decodeSingleByte(bytes, encoding), encoding};
}

std::optional<ALEParser::DecodedText> decodeWithoutMark(std::span<const uint8_t> bytes) {
    using Decoded = ALEParser::DecodedText;
    const auto utf16 = [&](bool bigEndian) -> std::optional<Decoded> {
        auto text = decodeUtf16(bytes, bigEndian);
        if (!text) return std::nullopt;
        return Decoded{std::move(*text), bigEndian ? TextEncoding::utf16BigEndian
                                                   : TextEncoding::utf16LittleEndian};
    };
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16(false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf16(true);
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        if (!metadata_text::isValidUtf8(asText(bytes))) return std::nullopt;
        return Decoded{std::string(asText(bytes)), TextEncoding::utf8};
    }
    // Text in UTF-16 without a mark: ASCII content leaves every second byte zero.
    const size_t sample = std::min(bytes.size(), kEncodingSampleBytes);
    size_t evenZeros = 0, oddZeros = 0;
    for (size_t i = 0; i < sample; ++i) {
        if (bytes[i] == 0) ++(i % 2 == 0 ? evenZeros : oddZeros);
    }
    if (sample > 0 && sample < 5 * (evenZeros + oddZeros)) {
        if (auto text = utf16(oddZeros < evenZeros)) return text;
    }
    if (metadata_text::isValidUtf8(asText(bytes))) {
        return Decoded{std::string(asText(bytes)), TextEncoding::utf8};
    }
    return decodeLegacy(bytes);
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

// Walks delimited text one character at a time, keeping the quote state across lines. A quote
// opens a quoted field only at the field's start, as spreadsheet programs write them; elsewhere
// it is part of the value (an inch mark: 12" monitor). A quote that opens a field and is never
// closed is read as a plain character too, so that it cannot swallow the rest of the file.
class DelimitedReader {
  public:
    DelimitedReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

    // Calls onRecord(fields) for every record that is not blank, until it returns false.
    template <class OnRecord>
    void read(OnRecord onRecord) {
        std::vector<std::string> fields;
        std::string field;
        bool inQuotes = false, hasContent = false, atFieldStart = true;
        size_t recordStart = 0, openingQuote = std::string_view::npos;
        std::set<size_t> literalQuotes;  // opening quotes found unclosed
        const auto finishRecord = [&] {
            fields.push_back(std::move(field));
            field.clear();
            const bool keepGoing = !hasContent || onRecord(std::move(fields));
            fields.clear();
            hasContent = false;
            atFieldStart = true;
            return keepGoing;
        };
        size_t i = 0;
        while (true) {
            if (i >= text_.size()) {
                if (!inQuotes) break;
                // Read the record again with that quote as a plain character.
                literalQuotes.insert(openingQuote);
                fields.clear();
                field.clear();
                inQuotes = false;
                hasContent = false;
                atFieldStart = true;
                i = recordStart;
                continue;
            }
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
                recordStart = i;
                continue;
            }
            if (c == '"' && atFieldStart && !literalQuotes.contains(i)) {
                inQuotes = true;
                openingQuote = i;
                atFieldStart = false;
            } else if (c == delimiter_) {
                fields.push_back(std::move(field));
                field.clear();
                atFieldStart = true;
            } else {
                field += c;
                atFieldStart = false;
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

std::string_view encodingName(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::utf8:
            return "UTF-8";
        case TextEncoding::utf16LittleEndian:
            return "UTF-16LE";
        case TextEncoding::utf16BigEndian:
            return "UTF-16BE";
        case TextEncoding::windows1252:
            return "Windows-1252";
        case TextEncoding::macRoman:
            return "Mac OS Roman";
        case TextEncoding::latin1:
            return "ISO Latin-1";
    }
    return "UTF-8";
}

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
    const std::optional<DecodedText> decoded =
        decode(std::span(data, content.size()));
    if (!decoded) throw ALEParserError(ALEParserError::Kind::unreadable);
    ALEFile parsed = parseContent(decoded->text);
    parsed.encoding = decoded->encoding;
    return parsed;
}

ALEFile ALEParser::parseContent(std::string_view text) const {
    return looksLikeALE(text) ? parseALESections(text) : parseDelimited(text);
}

std::optional<ALEParser::DecodedText> ALEParser::decode(std::span<const uint8_t> bytes) {
    std::optional<DecodedText> decoded = decodeWithoutMark(bytes);
    if (decoded && decoded->text.starts_with(metadata_text::kByteOrderMark)) {
        decoded->text.erase(0, metadata_text::kByteOrderMark.size());
    }
    return decoded;
}

std::optional<std::string> ALEParser::decodeText(std::span<const uint8_t> bytes) {
    std::optional<DecodedText> decoded = decode(bytes);
    if (!decoded) return std::nullopt;
    return std::move(decoded->text);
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
    // Quotes as the reader takes them: one opens a quoted field only at a field's start,
    // which here is the start of a line or the place after any of the candidate separators.
    size_t commas = 0, semicolons = 0, tabs = 0, records = 0;
    bool inQuotes = false, hasContent = false, atFieldStart = true;
    for (size_t i = 0; i < text.size() && records < kDelimiterSampleRecords;) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                const bool doubled = i + 1 < text.size() && text[i + 1] == '"';
                inQuotes = doubled;
                i += doubled ? 2 : 1;
            } else {
                ++i;
            }
            continue;
        }
        if (const size_t breakLength = metadata_text::lineBreakLength(text, i)) {
            records += hasContent ? 1 : 0;
            hasContent = false;
            atFieldStart = true;
            i += breakLength;
            continue;
        }
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
        if (c == '"' && atFieldStart) inQuotes = true;
        atFieldStart = c == ',' || c == ';' || c == '\t';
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
