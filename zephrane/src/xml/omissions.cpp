#include "zephrane/xml/omissions.h"

#include <utility>
#include <vector>

#include "xml/omission_places.h"
#include "zephrane/xml/omission_places.h"
#include "zephrane/xml/xml_node.h"

namespace zephrane {

namespace {

thread_local OmissionRecording* activeRecording = nullptr;

/// The places met by each active recording, innermost last (recordings nest as scopes do).
struct LeftOutPlacesOfRecording {
    const OmissionRecording* recording;
    std::vector<LeftOutPlace> places;
    std::map<std::string, std::size_t> kept;  // places kept per kind
};
thread_local std::vector<LeftOutPlacesOfRecording> leftOutPlacesOfRecordings;

/// An element being written: its name, its position among its siblings of that name, and
/// how many children of each name it has begun so far.
struct OpenWritePlace {
    std::string name;
    std::size_t position;
    std::map<std::string, std::size_t, std::less<>> begun;
};
thread_local std::vector<OpenWritePlace> openWritePlaces;

std::string openWritePath() {
    std::string path;
    for (const OpenWritePlace& open : openWritePlaces) {
        path += '/';
        path += open.name;
        path += '[' + std::to_string(open.position) + ']';
    }
    return path;
}

void keepLeftOutPlace(const std::string& what, std::string where) {
    if (leftOutPlacesOfRecordings.empty()) return;
    LeftOutPlacesOfRecording& recorded = leftOutPlacesOfRecordings.back();
    std::size_t& kept = recorded.kept[what];
    if (kept >= leftOutPlacesKept) return;
    ++kept;
    recorded.places.push_back({what, std::move(where)});
}

// Set while a count is made whose place is noted by its caller.
thread_local bool leftOutPlacedByCaller = false;

void countLeftOut(const std::string& what, std::size_t number) {
    leftOutPlacedByCaller = true;
    noteOmission(what, number);
    leftOutPlacedByCaller = false;
}

/// The place of the child most recently begun under the open element with this name, moved
/// back by `before` positions; its parent's place when there is none.
std::string leftOutChildPlace(const std::string& name, std::size_t before = 0) {
    std::string where = openWritePath() + '/' + name;
    if (openWritePlaces.empty()) return where;
    const auto& begun = openWritePlaces.back().begun;
    const auto found = begun.find(name);
    if (found != begun.end() && found->second > before)
        where += '[' + std::to_string(found->second - before) + ']';
    return where;
}

}  // namespace

OmissionRecording::OmissionRecording() : outer_(activeRecording) {
    activeRecording = this;
    leftOutPlacesOfRecordings.push_back({this, {}, {}});
}
OmissionRecording::~OmissionRecording() {
    activeRecording = outer_;
    leftOutPlacesOfRecordings.pop_back();
}

bool recordingOmissions() { return activeRecording != nullptr; }

void noteOmission(const std::string& what, std::size_t count) {
    if (!activeRecording || count == 0) return;
    activeRecording->counts_[what] += count;
    if (leftOutPlacedByCaller) return;
    // An attribute lies in the element being written; elements counted here (copies of one
    // kind, left out together) are named in it without a position.
    if (what.find('@') != std::string::npos) {
        keepLeftOutPlace(what, openWritePath());
    } else {
        keepLeftOutPlace(what, openWritePath() + '/' + what);
    }
}

void noteLeftOutItem(const XMLNode* node) {
    if (!activeRecording || !node || !node->isElement()) return;
    const std::string name = node->name().value_or("");
    countLeftOut(name, 1);
    keepLeftOutPlace(name, openWritePlaces.empty() ? node->xPath().value_or("") : leftOutChildPlace(name));
}

std::vector<LeftOutPlace> leftOutPlaces(const OmissionRecording& recording) {
    for (auto at = leftOutPlacesOfRecordings.rbegin(); at != leftOutPlacesOfRecordings.rend(); ++at)
        if (at->recording == &recording) return at->places;
    return {};
}

namespace detail {

WritePlace::WritePlace(std::string_view elementName) : entered_(activeRecording != nullptr) {
    if (!entered_) return;
    std::size_t position = 1;
    if (!openWritePlaces.empty()) {
        auto& begun = openWritePlaces.back().begun;
        auto found = begun.find(elementName);
        if (found == begun.end()) found = begun.emplace(std::string(elementName), 0).first;
        position = ++found->second;
    }
    openWritePlaces.push_back({std::string(elementName), position, {}});
}

WritePlace::~WritePlace() {
    if (entered_) openWritePlaces.pop_back();
}

void noteLeftOutChildren(const XMLNode& probe) {
    if (!activeRecording) return;
    std::map<std::string, std::size_t> total;
    for (const XMLNodePtr& child : probe.children())
        if (child->isElement()) ++total[child->name().value_or("")];
    std::map<std::string, std::size_t> seen;
    for (const XMLNodePtr& child : probe.children()) {
        if (!child->isElement()) continue;
        const std::string name = child->name().value_or("");
        countLeftOut(name, 1);
        keepLeftOutPlace(name, leftOutChildPlace(name, total[name] - ++seen[name]));
    }
}

void noteLeftOutNode(const XMLNode& element) {
    if (!activeRecording || !element.isElement()) return;
    const std::string name = element.name().value_or("");
    countLeftOut(name, 1);
    keepLeftOutPlace(name, element.xPath().value_or(""));
}

void noteLeftOutAttribute(const XMLNode& element, std::string_view attribute) {
    if (!activeRecording) return;
    const std::string what = element.name().value_or("") + "@" + std::string(attribute);
    countLeftOut(what, 1);
    keepLeftOutPlace(what, element.xPath().value_or(""));
}

void noteOmissionInWritten(const XMLNode& element, const std::string& what, std::size_t count) {
    if (!activeRecording || count == 0) return;
    countLeftOut(what, count);
    std::string where = leftOutChildPlace(element.name().value_or(""));
    if (what.find('@') == std::string::npos) where += '/' + what;
    keepLeftOutPlace(what, std::move(where));
}

void noteOmissions(const std::map<std::string, std::size_t>& counts,
                   const std::vector<LeftOutPlace>& places) {
    if (!activeRecording) return;
    for (const auto& [what, number] : counts) countLeftOut(what, number);
    for (const LeftOutPlace& place : places) keepLeftOutPlace(place.what, place.where);
}

}  // namespace detail

}  // namespace zephrane
