#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lexor::platform {

namespace {

QString canonical(const QString& folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(folder).absoluteFilePath() : c;
}

#ifdef Q_OS_LINUX
constexpr bool kAbstractNames = true;
#else
constexpr bool kAbstractNames = false;
#endif

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent) : QObject(parent), folder_(folder) {}

SingleInstance::~SingleInstance()
{
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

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

bool SingleInstance::acquire()
{
    // The lock is the folder itself, not a file named somewhere: every copy
    // started from the folder finds it whatever its environment (a lock
    // under XDG_RUNTIME_DIR let two copies run that saw different ones), it
    // needs no write access to the folder, which may be read-only, and the
    // system drops it when the copy ends, however it ends.
    const QByteArray folder = QFile::encodeName(folder_);
    lockFd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lockFd_ < 0) {
        // A folder that can be entered but not listed (mode 711) cannot be
        // opened: its lexor.ini is the lock then. The folder refuses new
        // files, so the file is written in place and stays the same file.
        lockFd_ = ::open(QFile::encodeName(QDir(folder_).filePath(QStringLiteral("lexor.ini"))).constData(),
                         O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        if (lockFd_ >= 0 && (::fstat(lockFd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(lockFd_);
            lockFd_ = -1;
        }
    }
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            const bool told = tell(socketPathFor(folder_), false) || (kAbstractNames && tell(keyFor(folder_), true));
            if (!told)
                std::fprintf(stderr, "lexor: программа уже запущена для папки настроек %s, но не отвечает.\n",
                             folder.constData());
            return false;
        }
        ::close(lockFd_);
        lockFd_ = -1;  // a file system without locks: run unguarded, and say so
    }

    // Beside the lock: in the folder, where it fits. A socket left there by
    // a copy that died would block listen(); only the lock's holder removes it.
    const QString path = socketPathFor(folder_);
    if (QFile::encodeName(path).size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        if (guarded())
            QLocalServer::removeServer(path);
        if (listen(path, false))
            return true;
    }
    if (kAbstractNames)
        listen(keyFor(folder_), true);
    return true;
}

}  // namespace lexor::platform
