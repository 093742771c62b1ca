#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

// The lock and where copies meet depend on the system: posix/ and windows/
// hold acquire() and the destructor, each on what its system offers, so that
// the program loads no network library to find its other copy.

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

}  // namespace lexor::platform
