#pragma once

#include <string>

#include "core/platform/json_file.h"

namespace korvel {

// A file that could not be written because the system refused a step (the folder was gone, the
// disk full, the folder read-only): the message names the file and the cause, and the system's
// error number comes with it, for what the user is told to do about it.
class FileWriteError : public JsonFileError {
  public:
    FileWriteError(const std::string& message, int systemError)
        : JsonFileError(message), systemError_(systemError) {}
    // The system's error number of the cause (errno).
    int systemError() const { return systemError_; }

  private:
    int systemError_;
};

}  // namespace korvel
