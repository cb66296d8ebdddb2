#pragma once
// Renaming every clip of a session in one pass: find and replace, padding of digit runs, a
// prefix and a suffix, applied in that order to each clip's current name. Clips still named
// after their camera file are never touched. Pure functions of their arguments; the
// controller applies the result as one undo step (ImportController::renameClips).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/models/sync_group.h"
#include "core/platform/uuid.h"
#include "core/naming/naming_settings.h"

namespace korvel {

// The fields of the batch renamer.
struct BatchRenameFields {
    static constexpr int maxPadDigits = 6;

    std::string find;
    std::string replace;
    int padDigits = 0;  // 0: no padding
    std::string prefix;
    std::string suffix;

    // A replacement alone asks for nothing: without a find text it has no effect.
    bool hasOperation() const;
    // Find/replace (literal, case-sensitive, left to right, not overlapping), then padding,
    // then prefix and suffix, so digits of the prefix and suffix are never padded. Not trimmed.
    std::string transform(std::string_view name) const;
};

// Every run of numeric characters (by the first code point of each user-perceived character:
// ASCII digits, other scripts' digits, fractions, Roman numerals) padded with "0" in front to
// at least `minimumLength` characters; never shortened. "A1_T12" at 3 → "A001_T012".
std::string padNumericSegments(std::string_view text, int minimumLength);

struct BatchRenamePreview {
    struct Line {
        std::string before;
        std::string after;
        bool changed() const { return after != before; }
    };
    static constexpr std::size_t maxLines = 8;

    std::vector<Line> lines;  // at most `maxLines`
    std::size_t moreCount = 0;  // groups after those, counted in the closing line
};

class BatchRenamer {
  public:
    explicit BatchRenamer(NamingSettings settings) : settings_(std::move(settings)) {}

    // Each clip's current name: the manual name when present and not empty, else its name by
    // source among `groups` (counter included); untouched while that is its camera file's name
    // without extension.
    struct Current {
        std::string name;
        bool untouched = false;
    };
    std::vector<Current> currentNames(const std::vector<SyncGroup>& groups) const;

    // The lines of the first `maxLines` clips of `order` (positions into `groups`): each clip's
    // name as the views show it among all of `groups`, and the name they show once `renames`
    // is stored; a clip whose name the pass leaves as it is reads the same on both sides.
    BatchRenamePreview preview(const std::vector<SyncGroup>& groups, const std::vector<std::size_t>& order,
                               const BatchRenameFields& fields) const;
    // The same in session order.
    BatchRenamePreview preview(const std::vector<SyncGroup>& groups,
                               const BatchRenameFields& fields) const;
    // The new name of every group that is not untouched, in session order; also when it
    // equals the current one, so that it is stored as the clip's manual name.
    // The list goes to ImportController::renameClips as it is.
    std::vector<std::pair<Uuid, std::optional<std::string>>> renames(
        const std::vector<SyncGroup>& groups, const BatchRenameFields& fields) const;

  private:
    NamingSettings settings_;
};

}  // namespace korvel
