#include "core/platform/lazy_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace korvel::lazy {
namespace {

// Every library in existence, for the binder to find the one a slot belongs to.
std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::vector<const LazyLibrary*>& registry() {
    static std::vector<const LazyLibrary*> libraries;
    return libraries;
}

}  // namespace

LazyLibrary::LazyLibrary(std::string feature, std::vector<std::vector<std::string>> files,
                         std::span<const Symbol> symbols)
    : feature_(std::move(feature)), files_(std::move(files)), symbols_(symbols) {
    std::lock_guard lock(registryMutex());
    registry().push_back(this);
}

LazyLibrary::~LazyLibrary() {
    std::lock_guard lock(registryMutex());
    std::erase(registry(), this);
}

bool LazyLibrary::load() const {
    std::call_once(once_, [this] {
        std::vector<void*> handles;
        for (const auto& alternatives : files_) {
            void* handle = nullptr;
            std::string reasons;
            for (const auto& file : alternatives) {
                // Kept open for the life of the process: the slots point into it.
                handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
                if (handle) break;
                if (const char* reason = dlerror()) reasons = reason;
            }
            if (!handle) {
                problem_ = reasons.empty() ? alternatives.front() + " could not be opened" : reasons;
                return;
            }
            handles.push_back(handle);
        }
        std::vector<void*> resolved(symbols_.size());
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            for (void* handle : handles) {
                if ((resolved[i] = dlsym(handle, symbols_[i].name))) break;
            }
            if (!resolved[i]) {
                problem_ = std::string("the installed library has no ") + symbols_[i].name;
                return;
            }
        }
        for (std::size_t i = 0; i < symbols_.size(); ++i) {
            __atomic_store_n(symbols_[i].slot, resolved[i], __ATOMIC_RELEASE);
        }
        handles_ = std::move(handles);
        loaded_ = true;
    });
    return loaded_;
}

const std::string& LazyLibrary::problem() const { return problem_; }

void LazyLibrary::require() const {
    if (!load()) throw LibraryUnavailable(feature_ + " is not available: " + problem_);
}

void* LazyLibrary::address(const char* name) const {
    if (!load()) return nullptr;
    for (void* handle : handles_) {
        if (void* found = dlsym(handle, name)) return found;
    }
    return nullptr;
}

bool LazyLibrary::holds(void* const* slot) const {
    for (const Symbol& symbol : symbols_) {
        if (symbol.slot == slot) return true;
    }
    return false;
}

const LazyLibrary* registeredLibraryHolding(void* const* slot) {
    std::lock_guard lock(registryMutex());
    for (const LazyLibrary* library : registry()) {
        if (library->holds(slot)) return library;
    }
    return nullptr;
}

void unresolved(const char* name) {
    std::fprintf(stderr, "korvelsync: internal error: %s was called before its library was loaded\n",
                 name);
    std::abort();
}

}  // namespace korvel::lazy

void* korvel_lazy_bind(void** slot) {
    const korvel::lazy::LazyLibrary* library = korvel::lazy::libraryHolding(slot);
    if (library == nullptr) {
        std::fprintf(stderr, "korvelsync: internal error: a function of no known library was called\n");
        std::abort();
    }
    if (!library->load()) {
        // Nothing to return to: the caller made the call to a function that is not there.
        std::fprintf(stderr, "%s: %s is not available: %s\n", program_invocation_short_name,
                     library->feature().c_str(), library->problem().c_str());
        std::fflush(nullptr);
        std::_Exit(1);
    }
    return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}

// The binder a slot first points at: called in place of the library's function, with that
// function's arguments in their registers and the slot pushed on the stack above the return
// address, it keeps every register that can carry an argument, binds the slot, drops the slot
// from the stack and jumps on with the registers restored. Visible outside this library, for
// slots defined elsewhere (the tests' own).
#if defined(__x86_64__)
__asm__(R"(
.text
.globl korvel_lazy_binder
.type korvel_lazy_binder,@function
.p2align 4
korvel_lazy_binder:
    pushq %rbp
    movq %rsp, %rbp
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax
    subq $128, %rsp
    movdqu %xmm0, 0(%rsp)
    movdqu %xmm1, 16(%rsp)
    movdqu %xmm2, 32(%rsp)
    movdqu %xmm3, 48(%rsp)
    movdqu %xmm4, 64(%rsp)
    movdqu %xmm5, 80(%rsp)
    movdqu %xmm6, 96(%rsp)
    movdqu %xmm7, 112(%rsp)
    movq 8(%rbp), %rdi
    call korvel_lazy_bind
    movq %rax, %r11
    movdqu 0(%rsp), %xmm0
    movdqu 16(%rsp), %xmm1
    movdqu 32(%rsp), %xmm2
    movdqu 48(%rsp), %xmm3
    movdqu 64(%rsp), %xmm4
    movdqu 80(%rsp), %xmm5
    movdqu 96(%rsp), %xmm6
    movdqu 112(%rsp), %xmm7
    addq $128, %rsp
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    popq %rbp
    addq $8, %rsp
    jmp *%r11
.size korvel_lazy_binder, .-korvel_lazy_binder
)");
#elif defined(__aarch64__)
__asm__(R"(
.text
.globl korvel_lazy_binder
.type korvel_lazy_binder,@function
.p2align 4
korvel_lazy_binder:
    stp x29, x30, [sp, #-224]!
    mov x29, sp
    stp x0, x1, [sp, #16]
    stp x2, x3, [sp, #32]
    stp x4, x5, [sp, #48]
    stp x6, x7, [sp, #64]
    str x8, [sp, #80]
    stp q0, q1, [sp, #96]
    stp q2, q3, [sp, #128]
    stp q4, q5, [sp, #160]
    stp q6, q7, [sp, #192]
    ldr x0, [sp, #224]
    bl korvel_lazy_bind
    mov x16, x0
    ldp q6, q7, [sp, #192]
    ldp q4, q5, [sp, #160]
    ldp q2, q3, [sp, #128]
    ldp q0, q1, [sp, #96]
    ldr x8, [sp, #80]
    ldp x6, x7, [sp, #64]
    ldp x4, x5, [sp, #48]
    ldp x2, x3, [sp, #32]
    ldp x0, x1, [sp, #16]
    ldp x29, x30, [sp], #224
    add sp, sp, #16
    br x16
.size korvel_lazy_binder, .-korvel_lazy_binder
)");
#endif
