// A tiny HTTP server on 127.0.0.1 that answers every request with the same
// canned bytes. It runs on its own thread: the update check is synchronous on
// the GUI thread, so a server driven by the Qt event loop would never answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

namespace aboutbox_test {

// Gives a test a local HTTP endpoint with one fixed answer, and lets it see what was asked. The
// constructor binds and listens before it starts the thread, so base() is usable as soon as the
// object exists. The thread serves one connection at a time: it reads the request head, notes the
// path, counts the request, sends the stored bytes and closes. The stop flag and the counter are
// atomic because both threads use them.
inline QByteArray httpResponse(int status, const QByteArray& reason, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

class CannedHttpServer {
public:
    explicit CannedHttpServer(QByteArray response) : response_(std::move(response))
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Port 0 lets the system pick a free port; getsockname() then writes the real one into
        // addr.
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
            || ::listen(fd_, 4) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("test server: cannot listen");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~CannedHttpServer()
    {
        // run() ends only once it sees the flag, so the flag comes before the join. The listening
        // socket is closed last, when the thread can no longer poll it.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    CannedHttpServer(const CannedHttpServer&) = delete;
    CannedHttpServer& operator=(const CannedHttpServer&) = delete;

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    int requests() const { return requests_; }
    std::string lastPath() const { return lastPath_; }  // read after the check is over

    // An address on which nothing listens: a port bound once, then released.
    static QString deadBase()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(0);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ::close(fd);
        return QStringLiteral("http://127.0.0.1:%1").arg(ntohs(addr.sin_port));
    }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        return addr;
    }

    // Polls in 20 ms slices, so a stop is noticed soon even when nothing arrives. False means the
    // server is stopping.
    bool readable(int fd)
    {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0)
                return true;
        }
        return false;
    }

    void run()
    {
        while (readable(fd_)) {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string head;
            char buf[2048];
            // The head may come in several pieces, so the blank line is sought in all the bytes
            // gathered so far.
            while (head.find("\r\n\r\n") == std::string::npos && readable(client)) {
                const ssize_t n = ::recv(client, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                head.append(buf, static_cast<std::size_t>(n));
            }
            // For "GET /a.txt HTTP/1.1" a is 3 and b is 10, which leaves the 6 characters of
            // "/a.txt".
            const std::size_t a = head.find(' ');
            const std::size_t b = head.find(' ', a + 1);
            if (a != std::string::npos && b != std::string::npos)
                lastPath_ = head.substr(a + 1, b - a - 1);
            // Counted before the answer goes out, so a client that has its answer is already in
            // requests().
            ++requests_;
            ::send(client, response_.constData(), static_cast<std::size_t>(response_.size()),
                   MSG_NOSIGNAL);
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }

    QByteArray response_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::string lastPath_;
    std::thread thread_;
};

}  // namespace aboutbox_test
