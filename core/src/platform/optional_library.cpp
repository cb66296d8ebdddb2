#include "platform/optional_library.h"

#include <dlfcn.h>

namespace korvel::lazy {

LibraryFiles::LibraryFiles(std::string feature, std::vector<std::vector<std::string>> files)
    : feature_(std::move(feature)), files_(std::move(files)) {}

std::string LibraryFiles::open() {
    std::vector<void*> handles;
    for (const auto& alternatives : files_) {
        void* handle = nullptr;
        std::string reasons;
        for (const auto& file : alternatives) {
            handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
            if (const char* reason = dlerror()) reasons = reason;
        }
        if (!handle) {
            // The files that did open stay loaded, unused: their initialisers may have set up
            // state that unloading would strand, and a later try finds them loaded already.
            return reasons.empty() ? alternatives.front() + " could not be opened" : reasons;
        }
        handles.push_back(handle);
    }
    handles_ = std::move(handles);
    return "";
}

void* LibraryFiles::find(const char* name) const {
    for (void* handle : handles_) {
        if (void* found = dlsym(handle, name)) return found;
    }
    return nullptr;
}

}  // namespace korvel::lazy
