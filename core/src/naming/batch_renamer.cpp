#include "core/naming/batch_renamer.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <map>
#include <memory>

#include "core/naming/clip_names.h"
#include "utilities/utf16_text.h"

namespace korvel {

bool BatchRenameFields::hasOperation() const {
    return !find.empty() || padDigits > 0 || !prefix.empty() || !suffix.empty();
}

std::string BatchRenameFields::transform(std::string_view name) const {
    std::string text;
    if (find.empty()) {
        text = name;
    } else {
        std::size_t from = 0;
        for (std::size_t at = name.find(find); at != std::string_view::npos;
             at = name.find(find, from)) {
            text.append(name.substr(from, at - from)).append(replace);
            from = at + find.size();
        }
        text.append(name.substr(from));
    }
    if (padDigits > 0) text = padNumericSegments(text, padDigits);
    return prefix + text + suffix;
}

std::string padNumericSegments(std::string_view text, int minimumLength) {
    const std::u16string unicode = utf16::fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> characters(
        ubrk_open(UBRK_CHARACTER, "", unicode.data(), static_cast<int32_t>(unicode.size()),
                  &status),
        &ubrk_close);
    if (U_FAILURE(status)) return std::string(text);

    std::u16string output;
    std::u16string run;
    int32_t runLength = 0;  // in user-perceived characters
    auto endRun = [&] {
        if (runLength == 0) return;
        for (int32_t i = runLength; i < minimumLength; ++i) output += u'0';
        output += run;
        run.clear();
        runLength = 0;
    };
    for (int32_t start = ubrk_first(characters.get()), end = ubrk_next(characters.get());
         end != UBRK_DONE; start = end, end = ubrk_next(characters.get())) {
        const std::u16string_view character(unicode.data() + start,
                                            static_cast<size_t>(end - start));
        UChar32 first = 0;
        int32_t at = 0;
        U16_NEXT(character.data(), at, static_cast<int32_t>(character.size()), first);
        if (u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
            run += character;
            ++runLength;
        } else {
            endRun();
            output += character;
        }
    }
    endRun();
    return utf16::toUtf8(output);
}

std::vector<BatchRenamer::Current> BatchRenamer::currentNames(const std::vector<SyncGroup>& groups) const {
    // A clip without a manual name goes by its name by source, its counter numbered among the
    // session's clips as the export numbers them.
    const std::map<Uuid, std::string> bySource = ClipNames::sourceNames(groups, settings_);
    std::vector<Current> result;
    result.reserve(groups.size());
    for (const SyncGroup& group : groups) {
        Current current;
        current.name = group.manualClipName && !group.manualClipName->empty() ? *group.manualClipName
                                                                              : bySource.at(group.id);
        current.untouched =
            current.name == GroupNaming::baseName(group, GroupNaming::Source::video, std::nullopt, "-");
        result.push_back(std::move(current));
    }
    return result;
}

namespace {

// A name as the controller stores it (ImportController::renameClips): trimmed of spaces and
// tabs, and no manual name at all when nothing is left.
std::optional<std::string> storedName(std::string_view name) {
    std::string trimmed = GroupNaming::trimSpacesAndTabs(name);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

}  // namespace

BatchRenamePreview BatchRenamer::preview(const std::vector<SyncGroup>& groups,
                                         const BatchRenameFields& fields) const {
    std::vector<std::size_t> order(groups.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    return preview(groups, order, fields);
}

BatchRenamePreview BatchRenamer::preview(const std::vector<SyncGroup>& groups, const std::vector<std::size_t>& order,
                                         const BatchRenameFields& fields) const {
    // Both columns name every clip among the whole session, as the views name it: before, and
    // once "Apply" has stored its names as the controller stores them.
    std::vector<SyncGroup> renamed = groups;
    const std::vector<Current> current = currentNames(groups);
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (!current[i].untouched)
            renamed[i].manualClipName = storedName(fields.transform(current[i].name));
    const std::map<Uuid, std::string> before = ClipNames::names(groups, settings_);
    const std::map<Uuid, std::string> after = ClipNames::names(renamed, settings_);

    BatchRenamePreview preview;
    for (const std::size_t at : order) {
        if (preview.lines.size() == BatchRenamePreview::maxLines) break;
        const SyncGroup& group = groups.at(at);
        preview.lines.push_back({GroupNaming::appendingOffspeedTag(before.at(group.id), group),
                                 GroupNaming::appendingOffspeedTag(after.at(group.id), group)});
    }
    preview.moreCount = groups.size() - preview.lines.size();
    return preview;
}

std::vector<std::pair<Uuid, std::optional<std::string>>> BatchRenamer::renames(
    const std::vector<SyncGroup>& groups, const BatchRenameFields& fields) const {
    std::vector<std::pair<Uuid, std::optional<std::string>>> result;
    const std::vector<Current> current = currentNames(groups);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (current[i].untouched) continue;
        result.emplace_back(groups[i].id, fields.transform(current[i].name));
    }
    return result;
}

}  // namespace korvel
