// Feeds arbitrary bytes, as the link a browser (or anyone) opens with the sign-in's callback
// scheme, to the parser that takes the state and the authorization code from it. A value it
// finds must survive being form-encoded and read back from a link of its own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/services/metadata/lockit_oauth_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using korvel::LockitOAuthService;
    const std::string link(reinterpret_cast<const char*>(data), size);
    for (const char* name : {"code", "state", "error"}) {
        const std::optional<std::string> value = LockitOAuthService::queryParam(link, name);
        if (!value) continue;
        if (link.find('?') == std::string::npos) std::abort();
        const std::string own = std::string(LockitOAuthService::kRedirectURI) + "?" +
                                LockitOAuthService::formEncode({{name, *value}});
        // Form encoding writes a blank as "+", which a query keeps as it is.
        const std::optional<std::string> back = LockitOAuthService::queryParam(own, name);
        if (!back) std::abort();
        std::string expected = *value;
        for (char& c : expected)
            if (c == ' ') c = '+';
        if (*back != expected) std::abort();
    }
    return 0;
}
