#include "platform/lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace korvel::lazy {

LazyLibrary::LazyLibrary(std::string feature, std::vector<std::vector<std::string>> files,
                         std::span<const Symbol> symbols)
    : feature_(std::move(feature)), files_(std::move(files)), symbols_(symbols) {}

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
        loaded_ = true;
    });
    return loaded_;
}

const std::string& LazyLibrary::problem() const { return problem_; }

void LazyLibrary::require() const {
    if (!load()) throw LibraryUnavailable(feature_ + " is not available: " + problem_);
}

void unresolved(const char* name) {
    std::fprintf(stderr, "korvelsync: internal error: %s was called before its library was loaded\n",
                 name);
    std::abort();
}

}  // namespace korvel::lazy
