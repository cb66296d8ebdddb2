#pragma once
// Fontconfig's match for a pattern that names a font file, found among the faces of that file.
// Qt asks fontconfig for a face's render settings (hinting, antialiasing, subpixel order) each
// time it makes a font engine: a pattern of the family, the face's file and the pixel size,
// matched against every installed face, each scored on some twenty properties. The seven engines
// of the first page spent 8.5 million instructions of the main thread that way, most of it on
// faces that could not win: the file comes first among the properties, so a face of another file
// always scores worse than one of the file named. Scoring only the faces of that file, in their order, gives
// fontconfig's own answer (the same face, values and bindings), found by fontconfig's own match.
// The executable routes fontconfig's FcFontMatch through matchNamedFace (main.cpp).
#include <fontconfig/fontconfig.h>

namespace korvel::app {

using FontMatch = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

// What FcFontMatch answers. A pattern that names exactly one file, a face of which is installed,
// is matched among that file's faces; any other is handed to `match` (fontconfig's own).
FcPattern* matchNamedFace(FcConfig* config, FcPattern* pattern, FcResult* result, FontMatch match);

// Whether two patterns hold the same objects with the same values, each of the same type, in the
// same order and with the same binding: what matching a pattern sees of it.
bool sameFontPattern(const FcPattern* a, const FcPattern* b);

}  // namespace korvel::app
