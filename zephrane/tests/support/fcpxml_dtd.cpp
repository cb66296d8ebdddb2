#include "fcpxml_dtd.h"

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

namespace zephrane::testing {

namespace {

std::string withoutComments(std::string text) {
    for (std::size_t start; (start = text.find("<!--")) != std::string::npos;) {
        std::size_t end = text.find("-->", start);
        text.erase(start, end == std::string::npos ? std::string::npos : end + 3 - start);
    }
    return text;
}

/// Splits a declaration body into tokens: quoted texts and parenthesised groups are one
/// token each (quotes kept), everything else splits at white space.
std::vector<std::string> tokens(const std::string& body) {
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < body.size()) {
        const char c = body[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"' || c == '\'') {
            std::size_t end = body.find(c, i + 1);
            result.push_back(body.substr(i, end - i + 1));
            i = end + 1;
        } else if (c == '(') {
            int depth = 0;
            std::size_t j = i;
            for (; j < body.size(); ++j) {
                if (body[j] == '(') ++depth;
                if (body[j] == ')' && --depth == 0) break;
            }
            result.push_back(body.substr(i, j - i + 1));
            i = j + 1;
        } else {
            std::size_t j = i;
            while (j < body.size() && !std::isspace(static_cast<unsigned char>(body[j]))) ++j;
            result.push_back(body.substr(i, j - i));
            i = j;
        }
    }
    return result;
}

std::map<std::string, std::string> parameterEntities(const std::string& text) {
    std::map<std::string, std::string> entities;
    for (std::size_t at = 0; (at = text.find("<!ENTITY", at)) != std::string::npos; ++at) {
        std::vector<std::string> parts = tokens(text.substr(at + 8, text.find('>', at) - at - 8));
        if (parts.size() >= 3 && parts[0] == "%")
            entities[parts[1]] = parts[2].substr(1, parts[2].size() - 2);
    }
    return entities;
}

std::string expanded(std::string text, const std::map<std::string, std::string>& entities) {
    for (int round = 0; round < 16; ++round) {
        bool changed = false;
        for (const auto& [name, value] : entities) {
            const std::string reference = "%" + name + ";";
            for (std::size_t at; (at = text.find(reference)) != std::string::npos; changed = true) {
                text.replace(at, reference.size(), value);
            }
        }
        if (!changed) break;
    }
    return text;
}

void addContentNames(const std::string& model, DTDElement& element) {
    std::string name;
    auto flush = [&] {
        if (name == "#PCDATA") {
            element.text = true;
        } else if (!name.empty() && name != "EMPTY" && name != "ANY") {
            element.children.insert(name);
        }
        name.clear();
    };
    for (char c : model) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
            c == ':' || c == '#') {
            name += c;
        } else {
            flush();
        }
    }
    flush();
}

std::vector<std::string> declarations(const std::string& text, const std::string& keyword) {
    std::vector<std::string> bodies;
    const std::string open = "<!" + keyword;
    for (std::size_t at = 0; (at = text.find(open, at)) != std::string::npos; at += open.size()) {
        std::size_t end = text.find('>', at);
        bodies.push_back(text.substr(at + open.size(), end - at - open.size()));
    }
    return bodies;
}

}  // namespace

DTD parseDTD(const std::string& source) {
    const std::string text = withoutComments(source);
    const std::string body = expanded(text, parameterEntities(text));
    DTD dtd;
    for (const std::string& declaration : declarations(body, "ELEMENT")) {
        std::vector<std::string> parts = tokens(declaration);
        if (parts.empty()) continue;
        DTDElement& element = dtd.elements[parts[0]];
        for (std::size_t i = 1; i < parts.size(); ++i) addContentNames(parts[i], element);
    }
    for (const std::string& declaration : declarations(body, "ATTLIST")) {
        std::vector<std::string> parts = tokens(declaration);
        if (parts.empty()) continue;
        DTDElement& element = dtd.elements[parts[0]];
        // name type default, where the default is #REQUIRED, #IMPLIED, "value" or #FIXED "value"
        for (std::size_t i = 1; i + 2 < parts.size();) {
            const std::string& name = parts[i];
            const std::string& fallback = parts[i + 2];
            element.attributes.insert(name);
            if (fallback == "#REQUIRED") element.requiredAttributes.insert(name);
            i += fallback == "#FIXED" ? 4 : 3;
        }
    }
    return dtd;
}

const DTD& fcpxmlDTD(FCPXMLVersion version) {
    static std::mutex mutex;
    static std::map<FCPXMLVersion, DTD> cache;
    std::lock_guard lock(mutex);
    auto found = cache.find(version);
    if (found != cache.end()) return found->second;
    std::string suffix(rawValue(version));
    suffix[suffix.find('.')] = '_';
    const std::string path =
        std::string(KORVEL_SHARED_TESTDATA) + "/fcpxml-dtd/FCPXMLv" + suffix + ".dtd";
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot open " + path);
    std::stringstream contents;
    contents << file.rdbuf();
    return cache.emplace(version, parseDTD(contents.str())).first->second;
}

namespace {

struct Declared {
    std::set<std::string> attributes;
    std::set<std::string> versionedAttributes;  // values with versions of their own
    std::set<std::string> children;
};

void collect(const PropertyList& properties, FCPXMLVersion version, Declared& declared) {
    for (const auto& box : properties) {
        if (box->kind() == PropertyBox::Kind::embedded) {
            collect(box->groupProperties(), version, declared);
            continue;
        }
        if (!box->available().contains(version)) continue;
        for (const std::string& name : box->xmlNames()) {
            if (box->kind() != PropertyBox::Kind::attribute) {
                declared.children.insert(name);
            } else {
                (box->valuesHaveVersions() ? declared.versionedAttributes : declared.attributes)
                    .insert(name);
            }
        }
    }
}

}  // namespace

std::vector<std::string> dtdMismatches(const std::string& elementName,
                                       const PropertyList& properties, FCPXMLVersion version,
                                       bool complete, bool claimsVersion) {
    const DTD& dtd = fcpxmlDTD(version);
    const std::string where = std::string(rawValue(version)) + " " + elementName;
    auto found = dtd.elements.find(elementName);
    if (found == dtd.elements.end()) {
        if (claimsVersion) return {where + ": no such element"};
        return {};
    }
    const DTDElement& element = found->second;

    Declared declared;
    collect(properties, version, declared);
    std::vector<std::string> mismatches;
    for (const std::string& name : declared.attributes) {
        if (!element.attributes.contains(name))
            mismatches.push_back(where + ": undeclared attribute " + name);
    }
    for (const std::string& name : declared.children) {
        const bool known = name == "#PCDATA" ? element.text : element.children.contains(name);
        const bool existsInVersion = name == "#PCDATA" || dtd.elements.contains(name);
        if (!known && existsInVersion) mismatches.push_back(where + ": undeclared child " + name);
    }
    if (complete) {
        for (const std::string& name : element.attributes) {
            if (!declared.attributes.contains(name) &&
                !declared.versionedAttributes.contains(name)) {
                mismatches.push_back(where + ": attribute not modelled " + name);
            }
        }
        for (const std::string& name : element.children) {
            if (!declared.children.contains(name))
                mismatches.push_back(where + ": child not modelled " + name);
        }
    }
    return mismatches;
}

}  // namespace zephrane::testing
