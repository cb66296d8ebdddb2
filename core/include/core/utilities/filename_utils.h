#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Rules on media file names. Tokens are the upper-cased name without its extension, split at
// "_", "-", " " and ".".
namespace korvel::FilenameUtils {

// Room tone or wild track by name: a token ATMO, AMB, AMBIENCE, AMBIENT, ROOMTONE or
// WILDTRACK, or two neighbouring tokens ROOM TONE or WILD TRACK. Whole tokens only.
bool isAtmo(std::string_view filename);
// Shot without sound: a token MOS.
bool isMOS(std::string_view filename);
// The name without its extension, lower-cased.
std::string normalize(std::string_view filename);
// "A001C003_230101_ABCDEF12" → "A001C003_230101": drops a last "_" piece of at least 8
// hexadecimal digits (full-width forms included) and rejoins the other pieces with "_".
std::string stripMobIDSuffix(std::string_view name);
// Edit distance counted in Unicode code points (insert, delete, substitute each cost 1).
int64_t levenshtein(std::string_view a, std::string_view b);

// The name with its last extension removed ("archive.tar.gz" → "archive.tar"); a leading
// dot (".hidden") or a trailing dot is no extension.
std::string deletingPathExtension(std::string_view filename);

}  // namespace korvel::FilenameUtils
