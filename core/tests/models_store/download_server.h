#pragma once

// A minimal HTTP/1.0 server on 127.0.0.1 for download tests: one thread, one connection at a
// time, every wait bounded. Routes answer with a status, a body, whether a length is sent and
// a pause between pieces (to hold a transfer open for cancelling), and the places where the body
// stops until the test lets it go on (to hold a transfer at a known share of its length).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace korvel::testing {

class DownloadServer {
  public:
    struct Route {
        int status = 200;
        std::string body;
        bool sendLength = true;
        int pieceBytes = 0;      // 0: the body in one write
        int pauseMilliseconds = 0;  // between pieces
        // Byte offsets, rising, at which the body stops until `goOn()` is called once for each
        // stop reached (at most a minute each).
        std::vector<size_t> stops = {};
    };

    explicit DownloadServer(std::map<std::string, Route> routes) : routes_(std::move(routes)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~DownloadServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Responses begun (their head sent), and sent to their last byte.
    int begunResponses() const { return begun_; }
    int completedResponses() const { return completed_; }
    // The stops the body has reached so far; each one stays until `goOn()` lets it go on.
    int stopsReached() const { return reached_; }
    void goOn() { ++released_; }

  private:
    void serve() {
        while (!stop_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            answer(client);
            ::close(client);
        }
    }

    void answer(int client) {
        std::string request;
        char buffer[1024];
        for (int reads = 0; reads < 100 && request.find("\r\n\r\n") == std::string::npos; ++reads) {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 10000) <= 0) return;
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.append(buffer, static_cast<size_t>(got));
        }
        const size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        const auto found = routes_.find(path);
        const Route route = found != routes_.end() ? found->second : Route{404, "not found"};
        std::string head = "HTTP/1.0 " + std::to_string(route.status) + " Status\r\n";
        if (route.sendLength) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
        head += "\r\n";
        if (!sendAll(client, head)) return;
        ++begun_;
        const size_t piece = route.pieceBytes > 0 ? static_cast<size_t>(route.pieceBytes) : route.body.size();
        size_t nextStop = 0;
        for (size_t offset = 0; offset < route.body.size();) {
            size_t end = std::min(offset + piece, route.body.size());
            if (nextStop < route.stops.size()) end = std::min(end, route.stops[nextStop]);
            if (stop_ || !sendAll(client, route.body.substr(offset, end - offset))) return;
            offset = end;
            if (nextStop < route.stops.size() && offset == route.stops[nextStop]) {
                ++nextStop;
                ++reached_;
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (!stop_ && released_ < static_cast<int>(nextStop) && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            } else if (route.pauseMilliseconds > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(route.pauseMilliseconds));
            }
        }
        ++completed_;
    }

    static bool sendAll(int client, const std::string& data) {
        size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    std::map<std::string, Route> routes_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> begun_{0};
    std::atomic<int> completed_{0};
    std::atomic<int> reached_{0};
    std::atomic<int> released_{0};
    std::thread thread_;
};

}  // namespace korvel::testing
