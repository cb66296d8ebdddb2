#include "core/services/metadata/lockit_network_client.h"

#include <nlohmann/json.hpp>

#include "services/metadata/metadata_text.h"

namespace korvel {

namespace {

nlohmann::json parseBody(const std::string& body) {
    try {
        return nlohmann::json::parse(body);
    } catch (const nlohmann::json::parse_error& error) {
        throw LockitDecodeError(std::string("response: not JSON (") + error.what() + ")");
    }
}

}  // namespace

LockitError LockitError::httpError(long statusCode) {
    return LockitError(Kind::httpError, statusCode,
                       "LockitNetwork HTTP error: " + std::to_string(statusCode));
}

LockitError LockitError::invalidResponse() {
    return LockitError(Kind::invalidResponse, 0, "Invalid response from LockitNetwork");
}

LockitError LockitError::unauthorized() {
    return LockitError(Kind::unauthorized, 401, "Lockit access token rejected — sign in again");
}

LockitNetworkClient::LockitNetworkClient(std::string baseURL, BearerProvider bearerProvider,
                                         HttpClient http)
    : baseURL_(std::move(baseURL)), bearerProvider_(std::move(bearerProvider)), http_(http) {}

std::string LockitNetworkClient::encodePathSegment(std::string_view segment) {
    if (segment == "." || segment == "..") return segment == "." ? "%2E" : "%2E%2E";
    return metadata_text::percentEncoded(segment, [](unsigned char c) {
        return metadata_text::isAsciiAlphanumeric(c) || c == '-' || c == '.' || c == '_' ||
               c == '~';
    });
}

std::string LockitNetworkClient::url(const std::vector<std::string_view>& segments) const {
    std::string out = baseURL_;
    while (out.ends_with('/')) out.pop_back();
    for (const std::string_view segment : segments) out += "/" + encodePathSegment(segment);
    return out;
}

std::string LockitNetworkClient::send(HttpRequest request) const {
    const std::string token = bearerProvider_();
    request.headers.emplace_back("Authorization", "Bearer " + token);
    request.headers.emplace_back("Accept", "application/json");
    // Project and day lists and the matches of a whole day's clips; far below this.
    request.maxResponseBytes = 32 * 1024 * 1024;
    const HttpResponse response = http_.send(request);
    if (response.status < 100) throw LockitError::invalidResponse();
    if (response.status == 401) throw LockitError::unauthorized();
    if (response.status < 200 || response.status > 299) {
        throw LockitError::httpError(response.status);
    }
    return response.body;
}

std::vector<LockitProject> LockitNetworkClient::listProjects() const {
    return LockitProject::listFromJson(parseBody(send({"GET", url({"projects"}), {}, {}})));
}

std::vector<LockitShootingDay> LockitNetworkClient::listShootingDays(
    const std::string& projectID) const {
    const std::string path = url({"projects", projectID, "projectdays"});
    return LockitShootingDay::listFromJson(parseBody(send({"GET", path, {}, {}})));
}

ClipMatchResponse LockitNetworkClient::matchClips(const std::string& projectID,
                                                  const std::string& shootingDayID,
                                                  const std::vector<std::string>& filenames) const {
    HttpRequest request{"POST",
                        url({"projects", projectID, "projectdays", shootingDayID, "matchClips"}),
                        {{"Content-Type", "application/json"}},
                        nlohmann::json(filenames).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
    return ClipMatchResponse::fromJson(parseBody(send(std::move(request))));
}

LockitUser LockitNetworkClient::currentUser() const {
    return LockitUser::fromJson(parseBody(send({"GET", url({"user"}), {}, {}})));
}

}  // namespace korvel
