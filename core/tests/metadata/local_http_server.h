#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace korvel::testing {

// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for client tests. One request per
// connection, each handled on a thread of its own so that concurrent callers meet. It accepts
// a bounded number of connections and stops when destroyed.
class LocalHttpServer {
  public:
    struct Request {
        std::string method;
        std::string target;                         // path and query as sent
        std::map<std::string, std::string> headers;  // names lower-cased
        std::string body;
        std::string path() const { return target.substr(0, target.find('?')); }
    };
    struct Response {
        using Headers = std::vector<std::pair<std::string, std::string>>;
        Response() = default;
        Response(int status, std::string body, Headers headers = {})
            : status(status), body(std::move(body)), headers(std::move(headers)) {}
        int status = 200;
        std::string body;
        Headers headers;
    };
    using Handler = std::function<Response(const Request&)>;

    static constexpr int kMaxConnections = 200;

    explicit LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener_, 64);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LocalHttpServer() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& worker : workers_) worker.join();
        ::close(listener_);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t count(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return std::count_if(requests_.begin(), requests_.end(),
                             [&path](const Request& r) { return r.path() == path; });
    }

  private:
    void acceptLoop() {
        int accepted = 0;
        while (!stopping_ && accepted < kMaxConnections) {
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            ++accepted;
            workers_.emplace_back([this, connection] { serve(connection); });
        }
    }

    void serve(int connection) {
        timeval timeout{5, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        while (headerEnd == std::string::npos) {
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0) return (void)::close(connection);
            data.append(buffer, static_cast<size_t>(n));
            headerEnd = data.find("\r\n\r\n");
        }
        Request request = parseHead(data.substr(0, headerEnd));
        const size_t length = request.headers.count("content-length")
                                  ? std::stoul(request.headers["content-length"])
                                  : 0;
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < length) {
            const ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
            if (n <= 0) break;
            request.body.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        const Response response = handler_(request);
        std::string text = "HTTP/1.1 " + std::to_string(response.status) + " Status\r\n";
        for (const auto& [name, value] : response.headers) text += name + ": " + value + "\r\n";
        text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        text += "Connection: close\r\n\r\n" + response.body;
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        ::close(connection);
    }

    static Request parseHead(const std::string& head) {
        Request request;
        size_t lineEnd = head.find("\r\n");
        const std::string first = head.substr(0, lineEnd);
        const size_t space1 = first.find(' '), space2 = first.rfind(' ');
        request.method = first.substr(0, space1);
        request.target = first.substr(space1 + 1, space2 - space1 - 1);
        while (lineEnd != std::string::npos) {
            const size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            const std::string line = head.substr(start, lineEnd - start);
            const size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        return request;
    }

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
};

// application/x-www-form-urlencoded decoding, written apart from the code under test.
inline std::map<std::string, std::string> decodeForm(const std::string& text) {
    const auto decode = [](const std::string& part) {
        std::string out;
        for (size_t i = 0; i < part.size(); ++i) {
            if (part[i] == '+') {
                out += ' ';
            } else if (part[i] == '%' && i + 2 < part.size()) {
                out += static_cast<char>(std::stoi(part.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += part[i];
            }
        }
        return out;
    };
    std::map<std::string, std::string> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (!pair.empty()) fields[decode(pair.substr(0, equals))] =
            equals == std::string::npos ? "" : decode(pair.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

}  // namespace korvel::testing
