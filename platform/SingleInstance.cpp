#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

// The lock and where copies meet depend on the system: posix/ and windows/
// hold acquire() and the destructor.

namespace lexor::platform {

namespace {

QString canonical(const QString& folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    QString path = c.isEmpty() ? QFileInfo(folder).absoluteFilePath() : c;
#ifdef Q_OS_WIN
    // C:\Lexor and c:\lexor are one folder there.
    path = path.toLower();
#endif
    return path;
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), folder_(folder) {}

QString SingleInstance::keyFor(const QString& folder)
{
    const QByteArray hash = QCryptographicHash::hash(canonical(folder).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lexor-") + QString::fromLatin1(hash.toHex().left(16));
}

QString SingleInstance::socketPathFor(const QString& folder)
{
    return QDir(canonical(folder)).filePath(QStringLiteral(".lexor-running"));
}

bool SingleInstance::tell(const QString& name, bool abstract) const
{
    QLocalSocket socket;
    if (abstract)
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write("started\n");
    const bool sent = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::listen(const QString& name, bool abstract)
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(abstract ? QLocalServer::AbstractNamespaceOption : QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit anotherStarted();
        }
    });
    return true;
}

}  // namespace lexor::platform
