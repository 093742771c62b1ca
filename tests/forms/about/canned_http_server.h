// The About window's view of the test HTTP server: every request gets the
// same canned bytes. The server runs on its own thread, since the update
// check is synchronous on the GUI thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>
#include <string>

#include "test_http_server.h"

namespace about_window_test {

inline QByteArray httpResponse(int status, const QByteArray& reason, const QByteArray& body)
{
    return QByteArray::fromStdString(lexor::test::httpResponse(status, reason.toStdString(), body.toStdString()));
}

class CannedHttpServer {
public:
    explicit CannedHttpServer(const QByteArray& response)
        : server_([this, raw = response.toStdString()](const std::string& path) {
              std::lock_guard lock(mutex_);
              lastPath_ = path;
              return lexor::test::Reply{raw};
          })
    {
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }
    int requests() const { return server_.requests(); }
    std::string lastPath() const
    {
        std::lock_guard lock(mutex_);
        return lastPath_;
    }
    // An address where nothing listens.
    static QString deadBase()
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(lexor::test::TestHttpServer::closedPort());
    }

private:
    mutable std::mutex mutex_;
    std::string lastPath_;
    lexor::test::TestHttpServer server_;  // last: stops before the members it uses
};

}  // namespace about_window_test
