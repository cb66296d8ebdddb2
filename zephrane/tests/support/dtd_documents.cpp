#include "dtd_documents.h"

#include "dtd_values.h"
#include "elements/dtd_check.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

namespace zephrane::testing {

namespace {

using Random = std::mt19937_64;

std::string str(const xmlChar* text) {
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

using dtd_values::below;
using dtd_values::chance;
using dtd_values::escaped;
using dtd_values::pick;
using dtd_values::Shape;
using dtd_values::shapeOf;
using dtd_values::textValue;
using dtd_values::valueOf;

}  // namespace

// ---- the generated tree ---------------------------------------------------------------------

// Outside the anonymous namespace: the generator's state (a class of external linkage) holds
// pointers to it.
struct GeneratedNode {
    std::string name;  // empty: a text node
    std::string text;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<GeneratedNode>> children;
};

namespace {

using Node = GeneratedNode;

/// Which elements a reference may name.
std::vector<std::string> referenceTargets(const std::string& element,
                                          const std::string& attribute) {
    if (attribute == "format") return {"format"};
    if (attribute == "dataLocator") return {"locator"};
    if (attribute == "tracking") return {"tracking-shape"};
    if (attribute == "projectRef") return {"project"};
    if (attribute == "ref") {
        if (element == "asset-clip") return {"asset"};
        if (element == "mc-clip" || element == "ref-clip") return {"media"};
        if (element == "audio" || element == "video") return {"asset", "effect"};
        if (element == "text-style") return {"text-style-def"};
        return {"effect"};
    }
    return {};
}

void serialize(const Node& node, std::string& out) {
    if (node.name.empty()) {
        out += escaped(node.text, false);
        return;
    }
    out += "<" + node.name;
    for (const auto& [name, value] : node.attributes) out += " " + name + "=\"" + escaped(value, true) + "\"";
    if (node.children.empty()) {
        out += "/>";
        return;
    }
    out += ">";
    for (const auto& child : node.children) serialize(*child, out);
    out += "</" + node.name + ">";
}

}  // namespace

struct DTDDocumentGenerator::State {
    FCPXMLVersion version;
    xmlDtdPtr dtd = nullptr;
    // The fewest levels below an element that complete it (its required content).
    std::map<std::string, int> minimumDepth;

    static constexpr int maxDepth = 9;
    static constexpr std::size_t maxElements = 160;

    struct Build {
        Random& random;
        std::size_t elements = 0;
        int nextID = 1;
        std::map<std::string, std::vector<std::string>> ids;  // element name -> ids
        std::vector<std::pair<Node*, std::size_t>> references;  // node, attribute index
        // A text style names a style defined in its own title or caption: the scope of each
        // definition and reference (0: none).
        std::vector<int> scopes{0};
        int nextScope = 1;
        std::map<std::string, int> scopeOfID;
        std::map<Node*, int> scopeOfReference;
    };

    xmlElementPtr element(const std::string& name) const {
        return xmlGetDtdElementDesc(dtd, reinterpret_cast<const xmlChar*>(name.c_str()));
    }

    int contentDepth(xmlElementContentPtr content, std::set<std::string>& visiting) {
        if (!content) return 0;
        const bool optional = content->ocur == XML_ELEMENT_CONTENT_OPT ||
                              content->ocur == XML_ELEMENT_CONTENT_MULT;
        if (optional) return 0;
        switch (content->type) {
            case XML_ELEMENT_CONTENT_PCDATA: return 0;
            case XML_ELEMENT_CONTENT_ELEMENT: return depthOf(str(content->name), visiting) + 1;
            case XML_ELEMENT_CONTENT_SEQ:
                return std::max(contentDepth(content->c1, visiting),
                                contentDepth(content->c2, visiting));
            case XML_ELEMENT_CONTENT_OR:
                return std::min(contentDepth(content->c1, visiting),
                                contentDepth(content->c2, visiting));
        }
        return 0;
    }

    int depthOf(const std::string& name, std::set<std::string>& visiting) {
        if (auto found = minimumDepth.find(name); found != minimumDepth.end()) return found->second;
        if (visiting.contains(name)) return 1000;  // a cycle of required content
        xmlElementPtr declaration = element(name);
        if (!declaration) return 1000;
        visiting.insert(name);
        const int depth = contentDepth(declaration->content, visiting);
        visiting.erase(name);
        if (depth < 1000 || visiting.empty()) minimumDepth[name] = depth;
        return depth;
    }

    int depthOf(const std::string& name) {
        std::set<std::string> visiting;
        return depthOf(name, visiting);
    }

    int depthOfContent(xmlElementContentPtr content) {
        std::set<std::string> visiting;
        return contentDepth(content, visiting);
    }

    /// The alternatives of a choice (nested choices without their own count flattened).
    static void alternatives(xmlElementContentPtr content, std::vector<xmlElementContentPtr>& out,
                             bool top) {
        if (content->type == XML_ELEMENT_CONTENT_OR &&
            (top || content->ocur == XML_ELEMENT_CONTENT_ONCE)) {
            alternatives(content->c1, out, false);
            alternatives(content->c2, out, false);
        } else {
            out.push_back(content);
        }
    }

    void expandOnce(xmlElementContentPtr content, Build& build, int depth, bool mixed,
                    std::vector<std::unique_ptr<Node>>& out) {
        const bool tight = depth >= maxDepth || build.elements >= maxElements;
        switch (content->type) {
            case XML_ELEMENT_CONTENT_PCDATA: {
                auto text = std::make_unique<Node>();
                text->text = textValue(build.random, mixed);
                out.push_back(std::move(text));
                return;
            }
            case XML_ELEMENT_CONTENT_ELEMENT:
                if (auto child = generate(str(content->name), build, depth + 1))
                    out.push_back(std::move(child));
                return;
            case XML_ELEMENT_CONTENT_SEQ:
                expand(content->c1, build, depth, mixed, out);
                expand(content->c2, build, depth, mixed, out);
                return;
            case XML_ELEMENT_CONTENT_OR: {
                std::vector<xmlElementContentPtr> choices;
                alternatives(content, choices, true);
                // Alternatives that name elements the version does not declare cannot be used.
                std::erase_if(choices, [&](xmlElementContentPtr c) {
                    return c->type == XML_ELEMENT_CONTENT_ELEMENT && !element(str(c->name));
                });
                if (choices.empty()) return;
                xmlElementContentPtr chosen = choices[below(build.random, choices.size())];
                if (tight) {
                    chosen = *std::min_element(choices.begin(), choices.end(),
                                               [&](auto a, auto b) {
                                                   return depthOfContent(a) < depthOfContent(b);
                                               });
                }
                expand(chosen, build, depth, mixed, out);
                return;
            }
        }
    }

    void expand(xmlElementContentPtr content, Build& build, int depth, bool mixed,
                std::vector<std::unique_ptr<Node>>& out) {
        const bool tight = depth >= maxDepth || build.elements >= maxElements;
        std::size_t count = 1;
        switch (content->ocur) {
            case XML_ELEMENT_CONTENT_ONCE: count = 1; break;
            case XML_ELEMENT_CONTENT_OPT: count = tight ? 0 : below(build.random, 2); break;
            case XML_ELEMENT_CONTENT_MULT: count = tight ? 0 : below(build.random, mixed ? 6 : 3); break;
            case XML_ELEMENT_CONTENT_PLUS: count = tight ? 1 : 1 + below(build.random, 2); break;
        }
        for (std::size_t i = 0; i < count; ++i) expandOnce(content, build, depth, mixed, out);
    }

    std::unique_ptr<Node> generate(const std::string& name, Build& build, int depth) {
        xmlElementPtr declaration = element(name);
        if (!declaration) return nullptr;
        ++build.elements;
        auto node = std::make_unique<Node>();
        node->name = name;
        const bool scoped = name == "title" || name == "caption";
        if (scoped) build.scopes.push_back(build.nextScope++);
        for (xmlAttributePtr attribute = declaration->attributes; attribute;
             attribute = attribute->nexth) {
            const std::string attributeName = str(attribute->name);
            if (attribute->def == XML_ATTRIBUTE_FIXED) {
                node->attributes.emplace_back(attributeName, str(attribute->defaultValue));
                continue;
            }
            if (attribute->def != XML_ATTRIBUTE_REQUIRED && !chance(build.random, 0.5)) continue;
            std::string value;
            switch (attribute->atype) {
                case XML_ATTRIBUTE_ID:
                    value = "r" + std::to_string(build.nextID++);
                    build.ids[name].push_back(value);
                    build.scopeOfID[value] = build.scopes.back();
                    break;
                case XML_ATTRIBUTE_IDREF:
                case XML_ATTRIBUTE_IDREFS:
                    build.references.emplace_back(node.get(), node->attributes.size());
                    build.scopeOfReference[node.get()] = build.scopes.back();
                    value = attribute->def == XML_ATTRIBUTE_REQUIRED ? "!" : "?";
                    break;
                case XML_ATTRIBUTE_ENUMERATION: {
                    std::vector<std::string> values;
                    for (xmlEnumerationPtr e = attribute->tree; e; e = e->next)
                        values.push_back(str(e->name));
                    value = values[below(build.random, values.size())];
                    break;
                }
                default: value = valueOf(shapeOf(name, attributeName, version), build.random);
            }
            node->attributes.emplace_back(attributeName, value);
        }
        switch (declaration->etype) {
            case XML_ELEMENT_TYPE_EMPTY:
            case XML_ELEMENT_TYPE_UNDEFINED: break;
            case XML_ELEMENT_TYPE_ANY: break;
            case XML_ELEMENT_TYPE_MIXED:
                if (declaration->content) {
                    expand(declaration->content, build, depth, true, node->children);
                    mergeTexts(node->children);
                }
                break;
            case XML_ELEMENT_TYPE_ELEMENT:
                expand(declaration->content, build, depth, false, node->children);
                break;
        }
        if (scoped) build.scopes.pop_back();
        return node;
    }

    static void mergeTexts(std::vector<std::unique_ptr<Node>>& children) {
        std::vector<std::unique_ptr<Node>> merged;
        for (auto& child : children) {
            if (child->name.empty() && !merged.empty() && merged.back()->name.empty()) {
                merged.back()->text += child->text;
            } else {
                merged.push_back(std::move(child));
            }
        }
        children = std::move(merged);
    }

    /// Resolves every reference to an element of a kind it may name; a required one with
    /// no such element gets a new resource of that kind.
    void resolve(Node& root, Build& build) {
        Node* resources = nullptr;
        for (auto& child : root.children) {
            if (child->name == "resources") resources = child.get();
        }
        for (std::size_t i = 0; i < build.references.size(); ++i) {
            auto [node, index] = build.references[i];
            auto& [attribute, value] = node->attributes[index];
            std::vector<std::string> candidates;
            for (const std::string& target : referenceTargets(node->name, attribute)) {
                for (const std::string& id : build.ids[target]) {
                    if (target != "text-style-def" ||
                        build.scopeOfID[id] == build.scopeOfReference[node]) {
                        candidates.push_back(id);
                    }
                }
            }
            if (candidates.empty() && value == "!") {
                const std::vector<std::string> targets = referenceTargets(node->name, attribute);
                if (!resources) {
                    auto made = std::make_unique<Node>();
                    made->name = "resources";
                    resources = made.get();
                    // After import-options, before everything else.
                    auto at = root.children.begin();
                    if (at != root.children.end() && (*at)->name == "import-options") ++at;
                    root.children.insert(at, std::move(made));
                }
                auto resource = generate(targets[below(build.random, targets.size())], build,
                                         maxDepth - 3);
                resources->children.push_back(std::move(resource));
                for (const std::string& target : targets) {
                    const auto& ids = build.ids[target];
                    candidates.insert(candidates.end(), ids.begin(), ids.end());
                }
            }
            if (candidates.empty()) {
                node->attributes[index].second = "\x01";  // dropped below
                continue;
            }
            node->attributes[index].second = candidates[below(build.random, candidates.size())];
        }
        dropUnresolved(root);
    }

    static void dropUnresolved(Node& node) {
        std::erase_if(node.attributes, [](const auto& a) { return a.second == "\x01"; });
        for (auto& child : node.children) dropUnresolved(*child);
    }

    std::string document(Random& random) {
        Build build{random, 0, 1, {}, {}, {0}, 1, {}, {}};
        auto root = generate("fcpxml", build, 0);
        resolve(*root, build);
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n";
        serialize(*root, xml);
        xml += "\n";
        return xml;
    }
};

DTDDocumentGenerator::DTDDocumentGenerator(FCPXMLVersion version)
    : state_(std::make_unique<State>()) {
    state_->version = version;
    const std::string path = std::string(KORVEL_SHARED_TESTDATA) + "/fcpxml-dtd/FCPXMLv1_" +
                             std::string(rawValue(version)).substr(2) + ".dtd";
    state_->dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(path.c_str()));
    if (!state_->dtd) throw std::runtime_error("cannot load " + path);
}

DTDDocumentGenerator::~DTDDocumentGenerator() {
    if (state_->dtd) xmlFreeDtd(state_->dtd);
}

FCPXMLVersion DTDDocumentGenerator::version() const { return state_->version; }

std::string DTDDocumentGenerator::document(std::mt19937_64& random) const {
    return state_->document(random);
}

std::string DTDDocumentGenerator::violations(const std::string& xml) const {
    return dtdViolations(xml, state_->dtd);
}

namespace {

/// A parsed element in comparable form.
struct Flat {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::vector<std::variant<std::string, Flat>> children;
};

/// Defaults the DTDs give only in comments, which a writer may leave out.
const std::map<std::pair<std::string, std::string>, std::string>& commentedDefaults() {
    static const std::map<std::pair<std::string, std::string>, std::string> defaults{
        {{"fadeIn", "type"}, "easeIn"},   {{"fadeOut", "type"}, "easeOut"},
        {{"asset", "hasAudio"}, "0"},     {{"asset", "hasVideo"}, "0"},
        {{"asset-clip", "videoRole"}, "video"}, {{"video", "role"}, "video"},
        {{"live-drawing", "role"}, "video"},    {{"audio", "srcID"}, "1"},
        {{"video", "srcID"}, "1"},
        // Not in the DTD: the start a live drawing has when none is given.
        {{"live-drawing", "start"}, "0s"},
        // Not in the DTD: the type a metadata value has when none is given.
        {{"md", "type"}, "string"},
    };
    return defaults;
}

/// Numbers compare by value ("1" and "1.0"), lists of numbers number by number.
bool sameValue(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::istringstream x(a), y(b);
    std::string p, q;
    bool any = false;
    while (true) {
        const bool more = static_cast<bool>(x >> p);
        if (more != static_cast<bool>(y >> q)) return false;
        if (!more) return any;
        char* endP = nullptr;
        char* endQ = nullptr;
        const double u = std::strtod(p.c_str(), &endP);
        const double v = std::strtod(q.c_str(), &endQ);
        if (*endP || *endQ || endP == p.c_str() || endQ == q.c_str() || u != v) return false;
        any = true;
    }
}

Flat flatten(xmlNodePtr node, xmlDtdPtr dtd) {
    Flat flat;
    flat.name = str(node->name);
    for (const auto& [key, value] : commentedDefaults()) {
        if (key.first == flat.name) flat.attributes[key.second] = value;
    }
    xmlElementPtr declaration = xmlGetDtdElementDesc(dtd, node->name);
    const bool mixed = declaration && declaration->etype == XML_ELEMENT_TYPE_MIXED;
    if (declaration) {
        for (xmlAttributePtr a = declaration->attributes; a; a = a->nexth) {
            if (a->defaultValue) flat.attributes[str(a->name)] = str(a->defaultValue);
        }
    }
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        flat.attributes[str(a->name)] = str(value);
        xmlFree(value);
    }
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            flat.children.emplace_back(flatten(child, dtd));
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            std::string text = str(child->content);
            if (!mixed && text.find_first_not_of(" \t\r\n") == std::string::npos) continue;
            if (!flat.children.empty() &&
                std::holds_alternative<std::string>(flat.children.back())) {
                std::get<std::string>(flat.children.back()) += text;
            } else {
                flat.children.emplace_back(std::move(text));
            }
        }
    }
    return flat;
}

void compare(const Flat& a, const Flat& b, const std::string& path, std::string& out) {
    if (!out.empty()) return;
    const std::string here = path + "/" + a.name;
    if (a.name != b.name) {
        out = here + ": element " + a.name + " against " + b.name;
        return;
    }
    {
        for (const auto& [name, value] : a.attributes) {
            auto found = b.attributes.find(name);
            if (found == b.attributes.end()) {
                out = here + ": attribute " + name + "=\"" + value + "\" missing";
                return;
            }
            if (!sameValue(found->second, value)) {
                out = here + ": attribute " + name + "=\"" + value + "\" against \"" +
                      found->second + "\"";
                return;
            }
        }
        for (const auto& [name, value] : b.attributes) {
            if (!a.attributes.contains(name)) {
                out = here + ": attribute " + name + "=\"" + value + "\" added";
                return;
            }
        }
    }
    for (std::size_t i = 0; i < std::max(a.children.size(), b.children.size()); ++i) {
        if (i >= a.children.size() || i >= b.children.size()) {
            out = here + ": " + std::to_string(a.children.size()) + " children against " +
                  std::to_string(b.children.size());
            return;
        }
        const auto& x = a.children[i];
        const auto& y = b.children[i];
        if (x.index() != y.index()) {
            out = here + ": child " + std::to_string(i) + " is text on one side only";
            return;
        }
        if (const auto* text = std::get_if<std::string>(&x)) {
            if (*text != std::get<std::string>(y)) {
                out = here + ": text \"" + *text + "\" against \"" + std::get<std::string>(y) +
                      "\"";
                return;
            }
        } else {
            compare(std::get<Flat>(x), std::get<Flat>(y), here, out);
        }
    }
}

}  // namespace

std::string DTDDocumentGenerator::differences(const std::string& a, const std::string& b) const {
    auto parse = [](const std::string& xml) {
        return std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>(
            xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "document.fcpxml", nullptr,
                          XML_PARSE_NONET),
            &xmlFreeDoc);
    };
    auto first = parse(a);
    auto second = parse(b);
    if (!first || !second) return "not well-formed";
    std::string out;
    compare(flatten(xmlDocGetRootElement(first.get()), state_->dtd),
            flatten(xmlDocGetRootElement(second.get()), state_->dtd), "", out);
    return out;
}

const DTDDocumentGenerator& dtdDocumentGenerator(FCPXMLVersion version) {
    static std::mutex mutex;
    static std::map<FCPXMLVersion, std::unique_ptr<DTDDocumentGenerator>> generators;
    std::lock_guard lock(mutex);
    auto& generator = generators[version];
    if (!generator) generator = std::make_unique<DTDDocumentGenerator>(version);
    return *generator;
}

}  // namespace zephrane::testing
