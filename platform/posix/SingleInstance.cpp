// The one-copy lock on Unix: flock() on the settings folder, and a local
// socket beside it for the notice.
#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace lexor::platform {

namespace {

#ifdef Q_OS_LINUX
constexpr bool kAbstractNames = true;
#else
constexpr bool kAbstractNames = false;
#endif

}  // namespace

SingleInstance::~SingleInstance()
{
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
