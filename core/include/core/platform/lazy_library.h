#pragma once

// Libraries that only some features use (video decoding, HTTP, the keyring, text recognition)
// are opened when such a feature first runs, not when the program starts: loading them all
// costs more than a short command does in total.
//
// Each of their functions the program calls is defined here as a two-instruction trampoline
// under the library's own name, so calling code stays as written. The trampoline jumps through
// a slot that `LazyLibrary::load` fills from the real library. A feature calls `load` (or
// `require`) before its first call; a slot used before that stops the program with the
// function's name rather than jumping to nowhere.
//
// Libraries that many places call, and most runs never (sound files, spectra, hashing), are
// opened by their first call instead (KORVEL_LAZY_SYMBOL_BOUND_ON_CALL): until then the slot
// points at a binder that keeps every argument register, opens the library, fills the slots and
// goes on into the real function, as the dynamic loader's lazy binding does. A library that
// cannot be opened then ends the program with a message naming the feature; callers that can go
// on without it call `load` or `require` first.

#include <initializer_list>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::lazy {

struct Symbol {
    const char* name;
    void** slot;
};

// A library that is not there when its feature runs.
class LibraryUnavailable : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
};

class LazyLibrary {
   public:
    // `feature` names what needs the library in messages ("video decoding"); `files` holds,
    // per library, the file names to try in order (the first that opens is used).
    LazyLibrary(std::string feature, std::vector<std::vector<std::string>> files,
                std::span<const Symbol> symbols);
    ~LazyLibrary();
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Opens the libraries and fills every slot, once; all or nothing. Safe from any thread.
    bool load() const;
    // Why the last load failed ("" after a successful one).
    const std::string& problem() const;
    // load(), or LibraryUnavailable naming the feature and the reason.
    void require() const;
    // The address of a symbol of the loaded libraries (a variable, say), or null.
    void* address(const char* name) const;
    // Whether `slot` is one of this library's slots.
    bool holds(void* const* slot) const;
    const std::string& feature() const { return feature_; }

   private:
    std::string feature_;
    std::vector<std::vector<std::string>> files_;
    std::span<const Symbol> symbols_;
    mutable std::vector<void*> handles_;
    mutable std::once_flag once_;
    mutable bool loaded_ = false;
    mutable std::string problem_;
};

[[noreturn]] void unresolved(const char* name);

// The library holding `slot` (null if none does): the program's own libraries (defined with
// them, so that each exists before its first call), or any other library in existence.
const LazyLibrary* libraryHolding(void* const* slot);
const LazyLibrary* registeredLibraryHolding(void* const* slot);

}  // namespace korvel::lazy

// Called by the binder with the slot of the function called first: loads its library and
// returns the function's address, or ends the program saying what is missing.
extern "C" __attribute__((visibility("hidden"))) void* korvel_lazy_bind(void** slot);

#if defined(__x86_64__)
#define KORVEL_LAZY_JUMP(name) "jmp *korvel_slot_" #name "(%rip)\n"
#elif defined(__aarch64__)
#define KORVEL_LAZY_JUMP(name)                     \
    "adrp x16, korvel_slot_" #name "\n"            \
    "ldr x16, [x16, :lo12:korvel_slot_" #name "]\n" \
    "br x16\n"
#else
#error "lazily loaded libraries need a trampoline for this processor"
#endif

// Defines `name` (with C linkage, hidden outside this library) as a jump through its slot, and
// the slot, which until loading points at a stop naming the function. Jumping leaves every
// argument register as the caller set it, so variadic functions pass through unchanged.
#define KORVEL_LAZY_SYMBOL(name)                                                            \
    extern "C" {                                                                            \
    [[noreturn]] static void korvel_missing_##name() { ::korvel::lazy::unresolved(#name); } \
    __attribute__((visibility("hidden"), used)) void* korvel_slot_##name =                  \
        reinterpret_cast<void*>(&korvel_missing_##name);                                    \
    }                                                                                       \
    __asm__(".text\n.globl " #name "\n.hidden " #name "\n.type " #name                      \
            ",@function\n.p2align 4\n" #name ":\n" KORVEL_LAZY_JUMP(name) ".size " #name     \
            ", .-" #name "\n");

// The slot goes to the binder on the stack: the dynamic loader may bind the jump to the binder
// on its way, and that uses the scratch registers.
#if defined(__x86_64__)
#define KORVEL_LAZY_TO_BINDER(name)                  \
    "leaq korvel_slot_" #name "(%rip), %r11\n"       \
    "pushq %r11\n"                                   \
    "jmp korvel_lazy_binder@PLT\n"
#elif defined(__aarch64__)
#define KORVEL_LAZY_TO_BINDER(name)                  \
    "adrp x16, korvel_slot_" #name "\n"              \
    "add x16, x16, :lo12:korvel_slot_" #name "\n"    \
    "str x16, [sp, #-16]!\n"                         \
    "b korvel_lazy_binder\n"
#endif

// As KORVEL_LAZY_SYMBOL, but the slot starts at a binder that opens the library on the first
// call and then makes the call.
#define KORVEL_LAZY_SYMBOL_BOUND_ON_CALL(name)                                                 \
    extern "C" {                                                                              \
    __attribute__((visibility("hidden"))) void korvel_bind_##name();                           \
    __attribute__((visibility("hidden"), used)) void* korvel_slot_##name =                    \
        reinterpret_cast<void*>(&korvel_bind_##name);                                         \
    }                                                                                         \
    __asm__(".text\n.globl " #name "\n.hidden " #name "\n.type " #name                        \
            ",@function\n.p2align 4\n" #name ":\n" KORVEL_LAZY_JUMP(name) ".size " #name         \
            ", .-" #name "\n.globl korvel_bind_" #name "\n.hidden korvel_bind_" #name           \
            "\n.type korvel_bind_" #name ",@function\nkorvel_bind_" #name                        \
            ":\n" KORVEL_LAZY_TO_BINDER(name) ".size korvel_bind_" #name ", .-korvel_bind_" #name \
            "\n");

#define KORVEL_LAZY_ENTRY(name) ::korvel::lazy::Symbol{#name, &korvel_slot_##name},
