// One running copy per folder: a second start hands over to the first and ends.
#pragma once

#include <QObject>
#include <QString>

namespace lexor::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: the folder that holds "lexor.ini".
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy for the folder (a copy that died holds
    // no lock). False when another copy runs; it has then been told that
    // this one was started, or standard error says that it did not answer.
    bool acquire();

    // False when no lock could be taken for the folder (a file system
    // without locks, a folder that cannot be listed and holds no lexor.ini):
    // this copy then runs unguarded, and the program says so.
    bool guarded() const { return lock_ != -1; }

    // Where a running copy listens. On Unix: a socket in the folder itself,
    // or, where the folder takes none (read-only, or too long a path for a
    // socket), a name of the folder's own in the system's abstract socket
    // namespace. Neither depends on the environment (TMPDIR,
    // XDG_RUNTIME_DIR). On Windows: a semaphore named after keyFor(), which
    // also names the lock.
    static QString socketPathFor(const QString& folder);
    static QString keyFor(const QString& folder);

signals:
    void anotherStarted();

private:
    QString folder_;
    // Held while this copy runs: a locked descriptor on Unix, a mutex's
    // handle on Windows; -1 for none.
    qintptr lock_ = -1;
    // The socket file this copy made (Unix), removed when it ends.
    QString socketFile_;
};

}  // namespace lexor::platform
