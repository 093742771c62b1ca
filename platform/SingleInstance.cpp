#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace lexor::platform {

namespace {
QString lockDirectory()
{
    // Outside the program's folder, which may be read-only and must stay as
    // the user keeps it.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), key_(keyFor(folder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyFor(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(
        (canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lexor-") + QString::fromLatin1(hash.toHex().left(16));
}

bool SingleInstance::acquire()
{
    lock_ = std::make_unique<QLockFile>(QDir(lockDirectory()).filePath(key_ + QStringLiteral(".lock")));
    // Only a lock whose process is gone counts as stale, however old it is.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        if (lock_->error() == QLockFile::LockFailedError) {
            QLocalSocket socket;
            socket.connectToServer(key_);
            if (socket.waitForConnected(2000)) {
                socket.write("started\n");
                socket.waitForBytesWritten(2000);
                socket.disconnectFromServer();
            }
            return false;
        }
        // The lock cannot be written at all: run without the guard rather
        // than not at all.
        return true;
    }
    // A socket left by a copy that died would block listen().
    QLocalServer::removeServer(key_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            emit anotherStarted();
        }
    });
    server_->listen(key_);
    return true;
}

}  // namespace lexor::platform
