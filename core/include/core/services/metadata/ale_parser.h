#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Production metadata tables: Avid Log Exchange (ALE) files and spreadsheet exports as comma-,
// semicolon- or tab-separated text. The parser tells the formats apart by itself.
namespace korvel {

// One data row: column name → value. Columns the row has no value for are absent.
struct ALEClip {
    std::map<std::string, std::string> fields;

    // The value of a column, none when the row has no such column. Names match exactly.
    std::optional<std::string> operator[](std::string_view column) const;
    // The values of the well-known columns, empty when absent.
    std::string name() const { return value("Name"); }
    std::string tracks() const { return value("Tracks"); }
    std::string startTC() const { return value("Start"); }
    std::string endTC() const { return value("End"); }
    std::string scene() const { return value("Scene"); }
    std::string take() const { return value("Take"); }
    std::string soundroll() const { return value("Soundroll"); }
    std::string camera() const { return value("Camera"); }
    std::string tape() const { return value("Tape"); }
    std::string camroll() const { return value("Camroll"); }
    // A "V" anywhere in Tracks; an audio clip has an "A" and no "V".
    bool isVideo() const;
    bool isAudio() const;

    friend bool operator==(const ALEClip&, const ALEClip&) = default;

  private:
    std::string value(std::string_view column) const;
};

// The text encodings a metadata file is read in.
enum class TextEncoding { utf8, utf16LittleEndian, utf16BigEndian, windows1252, macRoman, latin1 };
// "UTF-8", "UTF-16LE", "UTF-16BE", "Windows-1252", "Mac OS Roman", "ISO Latin-1".
std::string_view encodingName(TextEncoding encoding);

// A parsed metadata file. `heading` holds the key/value lines of an ALE "Heading" section and
// is empty for delimited text; `columns` is never empty. `encoding` is the one the file was
// read in (none for text parsed as given).
struct ALEFile {
    std::map<std::string, std::string> heading;
    std::vector<std::string> columns;
    std::vector<ALEClip> clips;
    std::optional<TextEncoding> encoding;

    // The heading's "FPS" as a whole decimal number (optional sign, digits only), else 24.
    int64_t fps() const;
    std::vector<ALEClip> videoClips() const;
    std::vector<ALEClip> audioClips() const;

    friend bool operator==(const ALEFile&, const ALEFile&) = default;
};

// Why a file could not be parsed; what() gives the user-facing text.
class ALEParserError : public std::runtime_error {
  public:
    enum class Kind { noColumns, unreadable };

    explicit ALEParserError(Kind kind);
    // A file that could not be read at all; the message names the file and the reason.
    ALEParserError(Kind kind, const std::string& message);
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// Reads metadata tables. Stateless; every call reads its input whole.
//
// Text is decoded from UTF-16 (by byte-order mark, or by the share of zero bytes), UTF-8 and,
// when the bytes are not UTF-8, from Windows-1252 or Mac OS Roman, whichever reads as letters
// and punctuation (ISO Latin-1 is Windows-1252 without bytes 0x80–0x9F); no byte becomes a
// control character. A leading byte-order mark is removed. Delimited text is read as RFC 4180
// describes it: a quote opens a quoted field only at the field's start (elsewhere it is an
// inch mark and kept), a doubled quote inside quotes is one quote, and a quoted field may hold
// separators and line breaks.
class ALEParser {
  public:
    enum class Delimiter : char { comma = ',', semicolon = ';', tab = '\t' };

    // Reads and parses a file; throws ALEParserError (unreadable, noColumns).
    ALEFile parse(const std::filesystem::path& file) const;
    // Parses decoded UTF-8 text as ALE when it has "Column" and "Data" lines, else as
    // delimited text; throws ALEParserError (noColumns).
    ALEFile parseContent(std::string_view text) const;

    // The steps, each on its own.
    // Bytes → UTF-8 text without a leading byte-order mark; none when no encoding fits.
    struct DecodedText {
        std::string text;
        TextEncoding encoding;
    };
    static std::optional<DecodedText> decode(std::span<const uint8_t> bytes);
    static std::optional<std::string> decodeText(std::span<const uint8_t> bytes);
    static bool looksLikeALE(std::string_view text);
    static ALEFile parseALESections(std::string_view text);
    // Counts separators outside quotes over the first ten non-blank records; a tab wins
    // every tie it is part of, a comma wins a tie with a semicolon.
    static Delimiter detectDelimiter(std::string_view text);
    // The records of delimited text, each a list of fields; blank lines are skipped and a
    // line break inside quotes stays in its field.
    static std::vector<std::vector<std::string>> splitRecords(std::string_view text,
                                                              Delimiter delimiter);
    static ALEFile parseDelimited(std::string_view text);
    // Pairs values with columns by position; extra values are dropped, missing ones absent,
    // and of two columns with one name the later wins.
    static std::map<std::string, std::string> zipFields(const std::vector<std::string>& columns,
                                                        const std::vector<std::string>& values);
};

}  // namespace korvel
