#include "services/probe/ixml_parser.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::probe_detail {

namespace {

bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::optional<std::string> trimmedValue(std::string_view text) {
    while (!text.empty() && isBlank(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<std::int64_t> parseIndex(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    std::string_view text = *value;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-')) {
        return std::nullopt;
    }
    std::int64_t index = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return index;
}

std::string upper(const xmlChar* name) {
    std::string text(reinterpret_cast<const char*>(name));
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Collects the fields while the parser walks the document; element names match wherever they
// stand, compared in upper case.
struct IXMLCollector {
    xmlParserCtxtPtr context = nullptr;
    bool refused = false;

    std::optional<std::string> scene, take, tape, note, project, circled, wildTrack, timecodeRate,
        timecodeFlag, familyUID;
    std::vector<IXMLTrack> tracks;
    std::string currentText;
    bool inTrackList = false;
    bool inTrack = false;
    bool inSpeed = false;
    std::optional<std::int64_t> currentChannelIndex;
    std::optional<std::int64_t> currentInterleaveIndex;
    std::optional<std::string> currentTrackName;

    void start(const std::string& name) {
        currentText.clear();
        if (name == "TRACK_LIST") {
            inTrackList = true;
        } else if (name == "TRACK" && inTrackList) {
            inTrack = true;
            currentChannelIndex.reset();
            currentInterleaveIndex.reset();
            currentTrackName.reset();
        } else if (name == "SPEED") {
            inSpeed = true;
        }
    }

    void end(const std::string& name) {
        const auto value = trimmedValue(currentText);
        if (inTrack) {
            endInTrack(name, value);
        } else if (inSpeed) {
            if (name == "TIMECODE_RATE") {
                timecodeRate = value;
            } else if (name == "TIMECODE_FLAG") {
                timecodeFlag = value;
                if (timecodeFlag) {
                    std::transform(
                        timecodeFlag->begin(), timecodeFlag->end(), timecodeFlag->begin(),
                        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                }
            }
        } else if (!inTrackList) {
            endTopLevel(name, value);
        }
        if (name == "TRACK_LIST") {
            inTrackList = false;
        } else if (name == "SPEED") {
            inSpeed = false;
        }
    }

    void endInTrack(const std::string& name, const std::optional<std::string>& value) {
        if (name == "CHANNEL_INDEX") {
            currentChannelIndex = parseIndex(value);
        } else if (name == "INTERLEAVE_INDEX") {
            currentInterleaveIndex = parseIndex(value);
        } else if (name == "NAME") {
            currentTrackName = value;
        } else if (name == "TRACK") {
            const auto index =
                currentInterleaveIndex ? currentInterleaveIndex : currentChannelIndex;
            if (index && currentTrackName) {
                tracks.push_back(IXMLTrack{*index, *currentTrackName});
            }
            inTrack = false;
        }
    }

    void endTopLevel(const std::string& name, const std::optional<std::string>& value) {
        static const std::pair<const char*, std::optional<std::string> IXMLCollector::*> kFields[] =
            {
                {"SCENE", &IXMLCollector::scene},
                {"TAKE", &IXMLCollector::take},
                {"TAPE", &IXMLCollector::tape},
                {"NOTE", &IXMLCollector::note},
                {"PROJECT", &IXMLCollector::project},
                {"CIRCLED", &IXMLCollector::circled},
                {"WILD_TRACK", &IXMLCollector::wildTrack},
                {"FAMILY_UID", &IXMLCollector::familyUID},
            };
        for (const auto& [element, field] : kFields) {
            if (name == element) {
                this->*field = value;
                return;
            }
        }
    }

    void refuse() {
        refused = true;
        xmlStopParser(context);
    }
};

IXMLCollector& collector(void* user) { return *static_cast<IXMLCollector*>(user); }

void onStartElement(void* user, const xmlChar* name, const xmlChar**) {
    collector(user).start(upper(name));
}

void onEndElement(void* user, const xmlChar* name) { collector(user).end(upper(name)); }

void onCharacters(void* user, const xmlChar* text, int length) {
    collector(user).currentText.append(reinterpret_cast<const char*>(text),
                                       static_cast<std::size_t>(length));
}

// CDATA sections are not part of an element's collected text, as recorders never use them.
void onCDATA(void*, const xmlChar*, int) {}

void onDocumentType(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    collector(user).refuse();
}

void onEntityDeclaration(void* user, const xmlChar*, int, const xmlChar*, const xmlChar*,
                         xmlChar*) {
    collector(user).refuse();
}

xmlEntityPtr onReference(void* user, const xmlChar*) {
    // Only the predefined entities (handled by the parser itself) are known; any other is refused.
    collector(user).refuse();
    return nullptr;
}

void onDiagnostic(void*, const char*, ...) {}

// Entity declarations are refused wherever they stand, whatever the letter case of the keyword.
bool containsDeclarationKeyword(std::string_view text) {
    static constexpr std::string_view kKeywords[] = {"<!ENTITY", "<!DOCTYPE"};
    for (const auto keyword : kKeywords) {
        const auto hit = std::search(
            text.begin(), text.end(), keyword.begin(), keyword.end(),
            [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
        if (hit != text.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<IXMLChunk> parseIXML(std::span<const std::byte> bytes) {
    const auto nul = std::find(bytes.begin(), bytes.end(), std::byte{0});
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                                static_cast<std::size_t>(nul - bytes.begin()));
    if (text.empty() || text.size() > IXMLReader::kMaxIXMLBytes || text.size() > INT_MAX ||
        containsDeclarationKeyword(text)) {
        return std::nullopt;
    }
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    xmlSAXHandler sax{};
    sax.startElement = onStartElement;
    sax.endElement = onEndElement;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onCharacters;
    sax.cdataBlock = onCDATA;
    sax.internalSubset = onDocumentType;
    sax.externalSubset = onDocumentType;
    sax.entityDecl = onEntityDeclaration;
    sax.getEntity = onReference;
    sax.getParameterEntity = onReference;
    sax.warning = onDiagnostic;
    sax.error = onDiagnostic;
    sax.fatalError = onDiagnostic;

    IXMLCollector fields;
    xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&sax, &fields, nullptr, 0, nullptr);
    if (context == nullptr) {
        return std::nullopt;
    }
    fields.context = context;
    // No DTD loading, no entity substitution, no network.
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const int status = xmlParseChunk(context, text.data(), static_cast<int>(text.size()), 1);
    const bool wellFormed = status == 0 && context->wellFormed != 0;
    xmlFreeParserCtxt(context);
    if (!wellFormed || fields.refused) {
        return std::nullopt;
    }
    return IXMLChunk{
        IXMLData{fields.scene, fields.take, fields.tape, fields.note, fields.project,
                 fields.circled, fields.wildTrack, fields.timecodeRate, std::move(fields.tracks),
                 fields.familyUID},
        fields.timecodeFlag};
}

}  // namespace korvel::probe_detail
