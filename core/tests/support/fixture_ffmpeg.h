#pragma once

// The media a test makes with ffmpeg comes out the same on every machine: the tests run ffmpeg
// through scripts/fixture-ffmpeg.sh (one thread, bit-exact muxers and codecs; see there), which
// takes ffmpeg's own arguments with the output file last.

#include <string>

namespace korvel::testing {

// The script, for a process started with bash and an argument list.
inline constexpr const char* kFixtureFfmpegScript = KORVEL_SOURCE_DIR "/scripts/fixture-ffmpeg.sh";

// The shell command that runs the script with `arguments` (already quoted for the shell, the
// output file last), for std::system and popen.
inline std::string fixtureFfmpeg(const std::string& arguments) {
    return std::string("bash '") + kFixtureFfmpegScript + "' " + arguments;
}

}  // namespace korvel::testing
