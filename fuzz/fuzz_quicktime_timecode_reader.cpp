// Feeds arbitrary bytes to the QuickTime timecode reader as a whole movie file (atom walk, timecode
// sample description, chunk offset and first sample), and checks what it reports for consistency.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/services/probe/quicktime_timecode_reader.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFile scratch;
    const auto result = korvel::QuickTimeTimecodeReader::read(scratch.write(data, size));
    if (result) {
        // A rate is given with its timecode rate, and only within (0, 240] frames per second.
        if (result->timecode.empty() ||
            result->projectFrameRate.has_value() != result->timecodeRate.has_value() ||
            (result->projectFrameRate &&
             (*result->projectFrameRate <= 0 || *result->projectFrameRate > 240))) {
            std::abort();
        }
    }
    return 0;
}
