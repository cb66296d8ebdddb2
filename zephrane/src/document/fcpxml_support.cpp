#include "zephrane/document/fcpxml_support.h"

#include <libxml/xmlreader.h>

#include <cctype>
#include <climits>
#include <fstream>
#include <memory>

#include "xml/libxml_errors.h"

namespace zephrane {

namespace {

struct ReaderDeleter {
    void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

struct XMLTextDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

void ignoreReaderError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

using Reader = std::unique_ptr<xmlTextReader, ReaderDeleter>;

// How much of a file the check reads at most while looking for the root element's start tag.
constexpr std::size_t maxPrologSize = 16 << 20;

// No entity substitution, no DTD loading, no network: the defaults plus NONET.
constexpr int readerOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Reads up to the first element start and decides from its name and "version" attribute;
// the parser stops there.
FCPXMLSupport checkReader(Reader reader) {
    const FCPXMLSupport undecided = FCPXMLSupport::invalid("invalid document");
    if (!reader) {
        return undecided;
    }
    xmlTextReaderSetErrorHandler(reader.get(), ignoreReaderError, nullptr);
    while (xmlTextReaderRead(reader.get()) == 1) {
        if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) {
            continue;
        }
        const xmlChar* name = xmlTextReaderConstName(reader.get());
        const std::string elementName = name ? reinterpret_cast<const char*>(name) : "";
        if (elementName != "fcpxml") {
            return FCPXMLSupport::invalid("expected root element of 'fcpxml' but found '" +
                                          elementName + "'");
        }
        std::unique_ptr<xmlChar, XMLTextDeleter> version(
            xmlTextReaderGetAttribute(reader.get(), reinterpret_cast<const xmlChar*>("version")));
        if (!version) {
            return FCPXMLSupport::invalid("no version number specified");
        }
        const std::string versionText = reinterpret_cast<const char*>(version.get());
        if (const auto known = fcpxmlVersion(versionText)) {
            return FCPXMLSupport::supported(*known);
        }
        return FCPXMLSupport::unsupported(versionText);
    }
    return undecided;
}

// Where the root element's start tag ends in `text` (the offset after its ">"), found by
// passing over the prolog: XML declaration, processing instructions, comments, the document
// type with its internal subset, and white space. Nothing when the text ends first or holds
// something else; `selfClosing` tells whether the tag ends with "/>".
std::optional<std::size_t> rootStartTagEnd(std::string_view text, bool& selfClosing) {
    // The scan reads bytes as ASCII: UTF-16 and UTF-32 (with a byte order mark or without, as
    // the zero bytes of the first characters tell) are left to the parser.
    if (text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE") ||
        text.substr(0, 4).find('\0') != std::string_view::npos)
        return std::nullopt;
    std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    auto skipPast = [&](std::string_view end) {
        const std::size_t found = text.find(end, i);
        if (found == std::string_view::npos) return false;
        i = found + end.size();
        return true;
    };
    // Moves i onto the quote closing the quoted text that starts at i.
    auto skipQuoted = [&] {
        const std::size_t close = text.find(text[i], i + 1);
        if (close == std::string_view::npos) return false;
        i = close;
        return true;
    };
    while (i < text.size()) {
        const char c = text[i];
        const std::string_view rest = text.substr(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
        } else if (rest.starts_with("<?")) {
            if (!skipPast("?>")) return std::nullopt;
        } else if (rest.starts_with("<!--")) {
            i += 4;
            if (!skipPast("-->")) return std::nullopt;
        } else if (rest.starts_with("<!")) {
            // The document type: brackets of the internal subset, quoted texts and comments.
            int depth = 0;
            for (i += 2;; ++i) {
                if (i >= text.size()) return std::nullopt;
                const char d = text[i];
                if (d == '"' || d == '\'') {
                    if (!skipQuoted()) return std::nullopt;
                } else if (text.substr(i).starts_with("<!--")) {
                    i += 4;
                    if (!skipPast("-->")) return std::nullopt;
                    --i;
                } else if (d == '[') {
                    ++depth;
                } else if (d == ']') {
                    --depth;
                } else if (d == '>' && depth <= 0) {
                    ++i;
                    break;
                }
            }
        } else if (c == '<') {
            for (++i; i < text.size(); ++i) {
                const char d = text[i];
                if (d == '"' || d == '\'') {
                    if (!skipQuoted()) return std::nullopt;
                } else if (d == '>') {
                    selfClosing = text[i - 1] == '/';
                    return i + 1;
                }
            }
            return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The text up to the end of the root's start tag, closed so that it is a whole document:
// what follows the tag is never read. Nothing when no start tag was found.
std::optional<std::string> startTagDocument(std::string_view text) {
    bool selfClosing = false;
    const std::optional<std::size_t> end = rootStartTagEnd(text, selfClosing);
    if (!end) return std::nullopt;
    std::string document(text.substr(0, *end));
    if (!selfClosing) {
        const std::size_t open = document.rfind('<');
        std::size_t nameEnd = open + 1;
        while (nameEnd < document.size() &&
               !std::isspace(static_cast<unsigned char>(document[nameEnd])) &&
               document[nameEnd] != '>' && document[nameEnd] != '/')
            ++nameEnd;
        document += "</" + document.substr(open + 1, nameEnd - open - 1) + ">";
    }
    return document;
}

FCPXMLSupport checkText(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return FCPXMLSupport::invalid("invalid document");
    }
    // libxml2's messages never reach standard error; the check gives its own reasons.
    const libxml_errors::Capture quiet;
    return checkReader(
        Reader(xmlReaderForMemory(text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                                  nullptr, nullptr, readerOptions)));
}

}  // namespace

FCPXMLSupport FCPXMLSupport::check(const std::filesystem::path& location) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(location, error)) {
        return invalid("unable to read URL contents");
    }
    std::ifstream file(location, std::ios::binary);
    if (!file) {
        return invalid("unable to read URL contents");
    }
    // Only as much as the prolog and the root's start tag take is read.
    std::string head;
    char buffer[4096];
    while (head.size() < maxPrologSize && file.read(buffer, sizeof buffer).gcount() > 0) {
        head.append(buffer, static_cast<std::size_t>(file.gcount()));
        bool selfClosing = false;
        if (rootStartTagEnd(head, selfClosing)) break;
    }
    return checkXMLString(head);
}

FCPXMLSupport FCPXMLSupport::checkXMLString(std::string_view text) {
    if (const std::optional<std::string> document = startTagDocument(text)) {
        return checkText(*document);
    }
    return checkText(text);
}

FCPXMLSupport FCPXMLSupport::checkData(std::span<const std::byte> bytes) {
    return checkXMLString(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string FCPXMLSupport::description() const {
    switch (kind_) {
        case Kind::supported:
            return "supported(" + std::string(rawValue(version_)) + ")";
        case Kind::unsupported:
            return "unsupported(version: " + text_ + ")";
        case Kind::invalid:
            break;
    }
    return "invalid(reason: " + text_ + ")";
}

}  // namespace zephrane
