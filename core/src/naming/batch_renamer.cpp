#include "core/naming/batch_renamer.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

#include "core/platform/user_defaults.h"

namespace korvel {

NamingSettings NamingSettings::fromDefaults(const UserDefaults& defaults) {
    NamingSettings settings;
    settings.source = sourceFromSetting(defaults.stringValue("clipNamingSource", "sceneTake"));
    settings.customPattern = defaults.stringValue("customNamingPattern", settings.customPattern);
    settings.separator = defaults.stringValue("namingSeparator", settings.separator);
    return settings;
}

GroupNaming::Source NamingSettings::sourceFromSetting(const std::string& stored) {
    return GroupNaming::sourceFromRawValue(stored).value_or(GroupNaming::Source::sceneTake);
}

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
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::string(text);
    characters->setText(unicode);

    icu::UnicodeString output;
    icu::UnicodeString run;
    int32_t runLength = 0;  // in user-perceived characters
    auto endRun = [&] {
        if (runLength == 0) return;
        for (int32_t i = runLength; i < minimumLength; ++i) output.append(u'0');
        output.append(run);
        run.remove();
        runLength = 0;
    };
    for (int32_t start = characters->first(), end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        const icu::UnicodeString character(unicode, start, end - start);
        const UChar32 first = character.char32At(0);
        if (u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
            run.append(character);
            ++runLength;
        } else {
            endRun();
            output.append(character);
        }
    }
    endRun();
    std::string result;
    output.toUTF8String(result);
    return result;
}

std::string BatchRenamer::currentName(const SyncGroup& group) const {
    if (group.manualClipName && !group.manualClipName->empty()) return *group.manualClipName;
    return GroupNaming::baseName(group, settings_.source, settings_.customPattern, settings_.separator);
}

bool BatchRenamer::isUntouched(const SyncGroup& group) const {
    return currentName(group) ==
           GroupNaming::baseName(group, GroupNaming::Source::video, std::nullopt, "-");
}

BatchRenamePreview BatchRenamer::preview(const std::vector<SyncGroup>& groups,
                                         const BatchRenameFields& fields) const {
    BatchRenamePreview preview;
    const std::size_t shown = std::min(groups.size(), BatchRenamePreview::maxLines);
    for (std::size_t i = 0; i < shown; ++i) {
        std::string before = currentName(groups[i]);
        std::string after = isUntouched(groups[i]) ? before : fields.transform(before);
        preview.lines.push_back({std::move(before), std::move(after)});
    }
    preview.moreCount = groups.size() - shown;
    return preview;
}

std::vector<std::pair<Uuid, std::optional<std::string>>> BatchRenamer::renames(
    const std::vector<SyncGroup>& groups, const BatchRenameFields& fields) const {
    std::vector<std::pair<Uuid, std::optional<std::string>>> result;
    for (const SyncGroup& group : groups) {
        if (isUntouched(group)) continue;
        result.emplace_back(group.id, fields.transform(currentName(group)));
    }
    return result;
}

}  // namespace korvel
