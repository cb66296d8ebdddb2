#include "zephrane/document/fcpxml_support.h"

#include <libxml/xmlreader.h>

#include <climits>
#include <fstream>
#include <memory>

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

// No entity substitution, no DTD loading, no network: the defaults plus NONET.
constexpr int readerOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

int readFromStream(void* context, char* buffer, int length) {
    auto* stream = static_cast<std::istream*>(context);
    stream->read(buffer, length);
    return stream->bad() ? -1 : static_cast<int>(stream->gcount());
}

int keepStreamOpen(void*) { return 0; }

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
    return checkReader(Reader(
        xmlReaderForIO(readFromStream, keepStreamOpen, &file, nullptr, nullptr, readerOptions)));
}

FCPXMLSupport FCPXMLSupport::checkXMLString(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return invalid("invalid document");
    }
    return checkReader(
        Reader(xmlReaderForMemory(text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                                  nullptr, nullptr, readerOptions)));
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
