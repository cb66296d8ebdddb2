#pragma once

// Libraries that only some features use (video decoding, HTTP, the keyring, text recognition)
// are opened when such a feature first runs, not when the program starts: most runs never reach
// them, and loading them (and the dozens of libraries they bring) costs more than a short command
// does in total. Every other library is linked as usual.
//
// Each such library has a plain table of typed function pointers, one per function the program
// calls. A feature calls `load()` or `require()` before its first call, which opens the library
// and fills the whole table; the program calls through the table and never under the library's
// own names, so a call that is not in the table fails to link instead of reaching nowhere.

#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace korvel::lazy {

// A library that is not there when its feature runs.
class LibraryUnavailable : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

// Opens a set of shared libraries once and looks names up in them.
class LibraryFiles {
   public:
    // `feature` names what needs the libraries in messages ("video decoding (FFmpeg)"); `files`
    // holds, per library, the file names to try in order (the first that opens is used).
    LibraryFiles(std::string feature, std::vector<std::vector<std::string>> files);
    LibraryFiles(const LibraryFiles&) = delete;
    LibraryFiles& operator=(const LibraryFiles&) = delete;

    // Opens every library, or none; the problem when one cannot be opened, "" when all are.
    // Kept open for the life of the process: the tables point into them.
    std::string open();
    // The address of `name` in the opened libraries, or null.
    void* find(const char* name) const;
    const std::string& feature() const { return feature_; }

   private:
    std::string feature_;
    std::vector<std::vector<std::string>> files_;
    std::vector<void*> handles_;
};

// One library's table, filled on the first `load()`. `Table` is a struct of function pointers
// with a `forEachEntry(visit)` that calls `visit(pointer, "name")` for every one of them.
template <class Table>
class OptionalLibrary {
   public:
    OptionalLibrary(std::string feature, std::vector<std::vector<std::string>> files)
        : files_(std::move(feature), std::move(files)) {}

    // Opens the library and fills every entry of the table, once; all or nothing (a library
    // that lacks one name leaves the table empty). Safe from any thread.
    bool load() const {
        std::call_once(once_, [this] {
            problem_ = files_.open();
            if (!problem_.empty()) return;
            Table filled;
            std::string missing;
            filled.forEachEntry([&](auto& pointer, const char* name) {
                void* address = files_.find(name);
                if (address == nullptr && missing.empty()) missing = name;
                pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
            });
            if (!missing.empty()) {
                problem_ = "the installed library has no " + missing;
                return;
            }
            table_ = filled;
            loaded_ = true;
        });
        return loaded_;
    }
    // The filled table, or LibraryUnavailable naming the feature, the library and why.
    const Table& require() const {
        if (!load()) throw LibraryUnavailable(files_.feature() + " is not available: " + problem_);
        return table_;
    }
    // Why loading failed ("" once loaded).
    const std::string& problem() const { return problem_; }
    const std::string& feature() const { return files_.feature(); }
    // The table: every entry null until `load()` succeeded.
    const Table& functions() const { return table_; }
    // The address of any other symbol of the loaded library (a variable, say), or null.
    void* address(const char* name) const { return load() ? files_.find(name) : nullptr; }

   private:
    mutable LibraryFiles files_;
    mutable Table table_{};
    mutable std::once_flag once_;
    mutable bool loaded_ = false;
    mutable std::string problem_;
};

}  // namespace korvel::lazy

// Table entries from a list macro of names: `KORVEL_LIBRARY_TABLE(LIST)` declares a pointer of
// each function's own type under its own name, and `forEachEntry`, which hands each pointer with
// its name to `visit` (to fill them by name, or to read them).
#define KORVEL_LIBRARY_ENTRY(name) decltype(&::name) name = nullptr;
#define KORVEL_LIBRARY_VISIT(name) visit(name, #name);
#define KORVEL_LIBRARY_TABLE(LIST)             \
    LIST(KORVEL_LIBRARY_ENTRY)                 \
    template <class Visit>                     \
    void forEachEntry(Visit&& visit) {         \
        LIST(KORVEL_LIBRARY_VISIT)             \
    }                                          \
    template <class Visit>                     \
    void forEachEntry(Visit&& visit) const {   \
        LIST(KORVEL_LIBRARY_VISIT)             \
    }
