// One running copy per folder: a second start hands over to the first and ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace lexor::platform {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `folder`: the folder that holds "lexor.ini".
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy for the folder (a copy that died holds
    // no lock). False when another copy runs; it has then
    // been told that this one was started.
    bool acquire();

    // Name of the local socket of one folder.
    static QString keyFor(const QString& folder);

signals:
    void anotherStarted();

private:
    QString folder_;
    QString key_;
    int folderFd_ = -1;  // open and locked while this copy runs
    QLocalServer* server_ = nullptr;
};

}  // namespace lexor::platform
