// The one-copy lock on Unix: flock() on the settings folder, and a local
// socket beside it for the notice, on the system's own socket calls.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace lexor::platform {

namespace {

#ifdef Q_OS_LINUX
constexpr bool kAbstractNames = true;
#else
constexpr bool kAbstractNames = false;
#endif

// What a later start sends before it hangs up. The running copy reads no
// more than that a start connected.
constexpr char kNotice[] = "started\n";
// How long a start waits for the running copy to take its notice.
constexpr time_t kTellSeconds = 2;

// The socket address of `name`: a path, or a name in the abstract namespace
// (a NUL, then the name, its length telling where it ends). False when it
// does not fit, with room kept for both NULs where names may be abstract.
bool addressOf(const QByteArray& name, bool abstract, sockaddr_un& addr, socklen_t& size)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const auto n = static_cast<std::size_t>(name.size());
    if (n == 0 || n + (kAbstractNames ? 2 : 1) > sizeof addr.sun_path)
        return false;
    if (abstract) {
        std::memcpy(addr.sun_path + 1, name.constData(), n);
        size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    } else {
        std::memcpy(addr.sun_path, name.constData(), n);
        size = static_cast<socklen_t>(sizeof addr);
    }
    return true;
}

// Leaves this start's notice with the copy listening at `name`; false when
// no copy takes it within kTellSeconds.
bool tell(const QString& name, bool abstract)
{
    sockaddr_un addr;
    socklen_t size = 0;
    if (!addressOf(QFile::encodeName(name), abstract, addr, size))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Bounds the wait for a copy whose queue of connections is full, and the
    // write.
    const timeval limit{kTellSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const auto length = static_cast<ssize_t>(sizeof kNotice - 1);
    const bool told = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), size) == 0
                      && ::send(fd, kNotice, sizeof kNotice - 1, MSG_NOSIGNAL) == length;
    ::close(fd);
    return told;
}

// A listening socket at `name`, or -1. A socket file is bound in a folder
// of its own beside its place, given the user's rights alone and then
// renamed into place, so that it never exists with anyone else's rights.
int listenAt(const QString& name, bool abstract)
{
    QByteArray bound = QFile::encodeName(name);
    std::optional<QTemporaryDir> folder;
    if (!abstract) {
        folder.emplace(QFileInfo(name).absolutePath() + QStringLiteral("/.XXXXXX"));
        if (!folder->isValid())
            return -1;
        bound = QFile::encodeName(folder->filePath(QStringLiteral("s")));
    }
    sockaddr_un addr;
    socklen_t size = 0;
    if (!addressOf(QFile::encodeName(name), abstract, addr, size) || !addressOf(bound, abstract, addr, size))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const bool listening = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), size) == 0
                           && ::listen(fd, SOMAXCONN) == 0
                           && (abstract
                               || (::chmod(bound.constData(), S_IRWXU) == 0
                                   && ::rename(bound.constData(), QFile::encodeName(name).constData()) == 0));
    if (!listening) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every start that connects is one notice. Its connection is kept until it
// hangs up, so that what it sends always finds a reader.
void watch(SingleInstance* instance, int listening)
{
    auto* server = new QSocketNotifier(listening, QSocketNotifier::Read, instance);
    QObject::connect(server, &QSocketNotifier::activated, instance, [instance, server, listening] {
        for (;;) {
            const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                // Out of descriptors and the like: the socket would stay
                // readable and wake the loop for ever; later starts then
                // find no answer.
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    server->setEnabled(false);
                return;
            }
            auto* peer = new QSocketNotifier(fd, QSocketNotifier::Read, instance);
            QObject::connect(peer, &QSocketNotifier::activated, instance, [peer, fd] {
                char buffer[64];
                ssize_t n;
                while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                    return;
                // Hung up: the notifier goes before its descriptor.
                peer->setEnabled(false);
                peer->setParent(nullptr);
                peer->deleteLater();
                ::close(fd);
            });
            emit instance->anotherStarted();
        }
    });
}

}  // namespace

SingleInstance::~SingleInstance()
{
    // The sockets after their notifiers, and the socket file before the
    // lock: the copy that takes the lock next makes a file of its own, which
    // this one must not remove.
    for (QSocketNotifier* n : findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
        const auto fd = static_cast<int>(n->socket());
        delete n;
        ::close(fd);
    }
    if (!socketFile_.isEmpty())
        QFile::remove(socketFile_);
    if (lock_ >= 0)
        ::close(int(lock_));
}

bool SingleInstance::acquire()
{
    // The lock is the folder itself, not a file named somewhere: every copy
    // started from the folder finds it whatever its environment (a lock
    // under XDG_RUNTIME_DIR let two copies run that saw different ones), it
    // needs no write access to the folder, which may be read-only, and the
    // system drops it when the copy ends, however it ends.
    const QByteArray folder = QFile::encodeName(folder_);
    int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        // A folder that can be entered but not listed (mode 711) cannot be
        // opened: its lexor.ini is the lock then. The folder refuses new
        // files, so the file is written in place and stays the same file.
        fd = ::open(QFile::encodeName(QDir(folder_).filePath(QStringLiteral("lexor.ini"))).constData(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            ::close(fd);
            const bool told = tell(socketPathFor(folder_), false) || (kAbstractNames && tell(keyFor(folder_), true));
            if (!told)
                std::fprintf(stderr, "lexor: программа уже запущена для папки настроек %s, но не отвечает.\n",
                             folder.constData());
            return false;
        }
        ::close(fd);
        fd = -1;  // a file system without locks: run unguarded, and say so
    }
    lock_ = fd;

    // Beside the lock: in the folder, where it fits. A socket left there by
    // a copy that died is removed by the lock's holder.
    const QString path = socketPathFor(folder_);
    if (QFile::encodeName(path).size() < static_cast<qsizetype>(sizeof(sockaddr_un::sun_path))) {
        if (guarded())
            QFile::remove(path);
        const int listening = listenAt(path, false);
        if (listening >= 0) {
            socketFile_ = path;
            watch(this, listening);
            return true;
        }
    }
    if (kAbstractNames) {
        const int listening = listenAt(keyFor(folder_), true);
        if (listening >= 0)
            watch(this, listening);
    }
    return true;
}

}  // namespace lexor::platform
