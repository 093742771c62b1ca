// A tiny HTTP server on 127.0.0.1 for the update check tests: one connection
// at a time, each answered by a handler and then closed.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lexor::test {

// The few calls where Winsock differs from POSIX sockets.
namespace net {
#ifdef _WIN32
using Socket = SOCKET;
inline bool valid(Socket s) { return s != INVALID_SOCKET; }
inline void closeSocket(Socket s) { ::closesocket(s); }
inline bool readable(Socket s, int ms)
{
    WSAPOLLFD p{s, POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, ms) > 0;
}
inline void sendTimeout(Socket s, int seconds)
{
    const DWORD ms = DWORD(seconds) * 1000;
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}
inline void start()
{
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
constexpr int kNoSignal = 0;
constexpr int kShutWrite = SD_SEND;
#else
using Socket = int;
inline bool valid(Socket s) { return s >= 0; }
inline void closeSocket(Socket s) { ::close(s); }
inline bool readable(Socket s, int ms)
{
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}
inline void sendTimeout(Socket s, int seconds)
{
    timeval tv{seconds, 0};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}
inline void start() {}
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutWrite = SHUT_WR;
#endif
}  // namespace net

struct Reply {
    std::string raw;    // sent back byte for byte
    bool hang = false;  // read the request, then never answer
    // Then sent over and over, `every` apart, until the client goes away
    // (for 15 s at most): a server that never ends its answer.
    std::string stream = {};
    std::chrono::milliseconds every{0};
};

inline std::string httpResponse(int status, std::string_view reason, std::string_view body,
                                std::string_view extraHeaders = {})
{
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    r += "Connection: close\r\n";
    r += extraHeaders;
    r += "\r\n";
    r += body;
    return r;
}

inline std::string redirectTo(std::string_view location)
{
    return httpResponse(302, "Found", "", "Location: " + std::string(location) + "\r\n");
}

class TestHttpServer {
public:
    using Handler = std::function<Reply(const std::string& path)>;

    explicit TestHttpServer(Handler handler) : handler_(std::move(handler))
    {
        net::start();
        listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (!net::valid(listenFd_))
            throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0) {
            net::closeSocket(listenFd_);
            throw std::runtime_error("bind/listen");
        }
        socklen_t len = sizeof addr;
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }

    ~TestHttpServer()
    {
        stop_ = true;
        thread_.join();
        net::closeSocket(listenFd_);
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    std::string url(std::string_view path = "/version.txt") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    // Connections accepted, whatever the client said on them.
    int connections() const { return connections_; }
    // Requests whose head was read completely.
    int requests() const { return requests_; }
    std::vector<std::string> heads() const
    {
        std::lock_guard lock(mutex_);
        return heads_;
    }

    // A port on which nothing listens: bound once, then released.
    static int closedPort()
    {
        net::start();
        const net::Socket fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        net::closeSocket(fd);
        return ntohs(addr.sin_port);
    }

private:
    // Waits until `fd` is readable or the server stops.
    bool waitReadable(net::Socket fd)
    {
        while (!stop_) {
            if (net::readable(fd, 20))
                return true;
        }
        return false;
    }

    void run()
    {
        while (waitReadable(listenFd_)) {
            const net::Socket fd = ::accept(listenFd_, nullptr, nullptr);
            if (!net::valid(fd))
                continue;
            ++connections_;
            serve(fd);
            net::closeSocket(fd);
        }
    }

    void serve(net::Socket fd)
    {
        // A client that stops reading must not block the server for good.
        net::sendTimeout(fd, 2);

        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!waitReadable(fd))
                return;
            const auto n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            head.append(buf, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            heads_.push_back(head);
        }
        ++requests_;

        // "GET /path HTTP/1.1"
        const std::size_t a = head.find(' ');
        const std::size_t b = head.find(' ', a + 1);
        const Reply reply = handler_(head.substr(a + 1, b - a - 1));
        if (reply.hang) {
            // Bounded, so that a client without a time-out fails its test
            // instead of hanging it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (!stop_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
        std::size_t sent = 0;
        while (sent < reply.raw.size()) {
            const auto n = ::send(fd, reply.raw.data() + sent, static_cast<int>(reply.raw.size() - sent),
                                  net::kNoSignal);
            if (n <= 0)
                return;  // the client went away, e.g. after cutting a long body
            sent += static_cast<std::size_t>(n);
        }
        if (!reply.stream.empty()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (!stop_ && std::chrono::steady_clock::now() < until
                   && ::send(fd, reply.stream.data(), static_cast<int>(reply.stream.size()), net::kNoSignal) > 0)
                std::this_thread::sleep_for(reply.every);
        }
        ::shutdown(fd, net::kShutWrite);
    }

    Handler handler_;
    net::Socket listenFd_{};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    std::thread thread_;
};

}  // namespace lexor::test
