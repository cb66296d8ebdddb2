#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

// The one way the system's writes reach a file, and what it needs beside the atomic writers of
// json_file.h: cache files, the leftovers of killed writers, and failing writes for tests.
namespace korvel {

// Writes all `size` bytes at `data` to the open file `fd`, going on after short writes and
// interruptions. False, with errno saying why, when the file system takes no more (a full disk:
// ENOSPC, a failing one: EIO, a used-up quota: EDQUOT). Every file of the user's work and of the
// caches is written through here.
bool writeAllTo(int fd, const void* data, size_t size);

// The system's words for `error` (an errno), as the messages of failed reads and writes give it.
std::string systemReason(int error);

// A new file for a writer to fill beside `target`, to be renamed onto it once complete: named
// "<target>.partial-<pid>-<n>", unique per process and call (so concurrent writers of one target
// never share one), opened for reading and writing after what killed writers of `target` left is
// removed. `fd` is -1 when it cannot be made, with errno saying why.
struct PartialWrite {
    int fd = -1;
    std::filesystem::path path;
};
PartialWrite openPartialWrite(const std::filesystem::path& target);

// As writeFileAtomically, for a cache file, in pieces that stay where they are, and without
// waiting for the disk to hold it: a file that a crash loses or leaves empty is made again, as
// the cache checks what it reads. Throws JsonFileError, leaving the earlier file and no
// temporary one.
void writeCacheFileAtomically(const std::filesystem::path& file, std::span<const std::string_view> pieces);

// Removes from `folder` what writers that no longer run left there: the temporary files of the
// atomic writers (".<name>.tmp-<pid>-…") and the "<name>.partial-<pid>-<n>" files of the sound
// file and cache writers. A living writer's files stay. For a folder of many files (a cache) as
// it is opened; errors are ignored.
void removeAbandonedWrites(const std::filesystem::path& folder);

// Writes that fail on purpose, for tests: a full or failing disk met at a chosen write.
namespace write_faults {
// From now on the `nth` call of writeAllTo (1: the next one) writes half of its bytes and then
// fails with `error`; with `lasting`, every later call fails too, as a disk that stays full.
// `nth` 0 takes the fault back. A test can also start a program with one, in the environment:
// KORVEL_FAIL_WRITE="<nth>:<errno name>", with a "+" after the count for a lasting one
// ("1+:ENOSPC", "3:EIO"; the names ENOSPC, EIO, EDQUOT, EFBIG and EROFS).
void failNthWrite(uint64_t nth, int error, bool lasting = false);
}  // namespace write_faults

}  // namespace korvel
