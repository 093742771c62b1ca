#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lexor::platform {

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), key_(keyFor(folder))
{
}

SingleInstance::~SingleInstance()
{
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

QString SingleInstance::keyFor(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray hash = QCryptographicHash::hash(
        (canonical.isEmpty() ? folder : canonical).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("lexor-") + QString::fromLatin1(hash.toHex().left(16));
}

bool SingleInstance::acquire()
{
    // The lock is the folder itself, not a file named somewhere: every copy
    // started from the folder finds it whatever its environment (a lock
    // under XDG_RUNTIME_DIR let two copies run that saw different ones), it
    // needs no write access to the folder, which may be read-only, and the
    // system drops it when the copy ends, however it ends.
    folderFd_ = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ >= 0 && ::flock(folderFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            QLocalSocket socket;
            socket.connectToServer(key_);
            if (socket.waitForConnected(2000)) {
                socket.write("started\n");
                socket.waitForBytesWritten(2000);
                socket.disconnectFromServer();
            }
            return false;
        }
    }
    // A folder that cannot be opened or locked (some network file systems):
    // run without the guard rather than not at all.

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
