#pragma once

// Records formatted straight to pretty JSON text, without building a JSON tree first: the text is
// byte for byte what the record's tree gives when dumped with an indent of 2 (keys in sorted
// order, texts that are not valid UTF-8 with U+FFFD in their place), placed where an object that
// opens `indent` spaces in stands. A large scan result is mostly such records.

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/media_asset.h"
#include "core/models/record_field.h"
#include "core/models/wild_track.h"
#include "core/platform/json_coding.h"
#include "models/record_json.h"

namespace korvel {

// A JSON string: quotes around the text, escaped as the tree's dump escapes it.
void appendJsonText(std::string& out, std::string_view text);
// A finite number as the tree's dump writes it: shortest round-trip digits, ".0" on whole values.
void appendJsonNumber(std::string& out, double value);
void appendJsonInteger(std::string& out, int64_t value);
void appendJsonInteger(std::string& out, uint64_t value);

// Collects the members of one object as `forEachField` hands them over, formatted in turn, and
// appends the object with its members in key order. Fails at the same field, with the same error,
// as building the record's tree does.
class RecordJsonTextWriter {
  public:
    // An object whose opening brace stands `indent` spaces in.
    explicit RecordJsonTextWriter(unsigned indent, JsonDateForm dateForm = JsonDateForm::iso8601)
        : indent_(indent), dateForm_(dateForm) {}

    // Starts again with no members, keeping the room already taken.
    void reset(unsigned indent, JsonDateForm dateForm = JsonDateForm::iso8601);

    void operator()(RecordField f, const Uuid& id);
    void operator()(RecordField f, const std::filesystem::path& url);
    void operator()(RecordField f, AssetKind kind);
    void operator()(RecordField f, const std::string& text);
    void operator()(RecordField f, bool value);
    void operator()(RecordField f, double value);
    void operator()(RecordField f, const std::optional<std::string>& text);
    void operator()(RecordField f, const std::optional<int64_t>& value);
    void operator()(RecordField f, const std::optional<uint64_t>& value);
    void operator()(RecordField f, const std::optional<double>& value);
    void operator()(RecordField f, const std::optional<Date>& date);
    void operator()(RecordField f, const std::optional<SourceRateDomain>& value);
    void operator()(RecordField f, const std::optional<IXMLData>& value);
    void operator()(RecordField f, const std::optional<StartTimecode>& start);
    // Any other field: its members as the tree's writer makes them, each dumped in its place.
    template <typename T>
    void operator()(RecordField f, const T& value) {
        JsonObjectWriter tree(dateForm_);
        RecordJsonWriter{tree}(f, value);
        addTree(tree.take());
    }

    // The members gathered, appended as one object; "{}" when there are none.
    void appendTo(std::string& out);

    // A member whose value the caller appends to the returned text straight away, written
    // `indent() + 2` spaces in.
    std::string& member(std::string_view key);
    unsigned indent() const { return indent_; }

  private:
    struct Member {
        std::string_view key;
        size_t begin;
        size_t end;
    };

    void number(std::string_view key, double value);
    void rate(std::string_view key, const std::optional<double>& value);
    void addTree(const nlohmann::json& members);

    unsigned indent_;
    JsonDateForm dateForm_;
    std::string values_;
    std::vector<Member> members_;
    std::deque<std::string> ownedKeys_;
    // A member whose tree held a number that is not finite: the whole record fails once all its
    // fields are gathered, as dumping the whole tree fails.
    bool holdsNonFinite_ = false;
};

// The record as its `toJson()` tree dumps, an object opening `indent` spaces in.
void appendMediaAssetJson(std::string& out, const MediaAsset& asset, unsigned indent);
// The wild track as its `toJson()` tree dumps. `audioText`, when not empty, is its recording
// already formatted two spaces less far in, used in place of formatting it again.
void appendWildTrackJson(std::string& out, const WildTrack& track, unsigned indent,
                         std::string_view audioText = {});

}  // namespace korvel
