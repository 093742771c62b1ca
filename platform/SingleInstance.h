// One running copy per folder: a second start hands over to the first and ends.
#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace lexor::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: the folder that holds "lexor.ini".
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy for the folder (a lock left by a copy
    // that died is taken over). False when another copy runs; it has then
    // been told that this one was started.
    bool acquire();

    // Name shared by the lock and the local socket of one folder.
    static QString keyFor(const QString& folder);

signals:
    void anotherStarted();

private:
    QString key_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

}  // namespace lexor::platform
