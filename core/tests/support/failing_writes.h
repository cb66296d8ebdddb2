#pragma once
// A disk that refuses a write, for the whole process while the object lives: the `nth` write
// of the file layer from now on takes half its bytes and fails with `error`; with `lasting`,
// every later write fails too, as a disk that stays full.
#include <cstdint>

#include "core/platform/file_writes.h"

namespace korvel::testing {

class FailingWrites {
  public:
    FailingWrites(uint64_t nth, int error, bool lasting = false) {
        write_faults::failNthWrite(nth, error, lasting);
    }
    ~FailingWrites() { write_faults::failNthWrite(0, 0); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
};

}  // namespace korvel::testing
