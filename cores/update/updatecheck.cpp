#include "update/updatecheck.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include "fileio/wholefile.h"
#include "text/text.h"
#include "version/version.h"

namespace lexor::update {

namespace {

// The item may be a whole line of a minified web page; keep the report short
// without splitting a UTF-8 sequence.
std::string shortened(const std::string& item)
{
    constexpr std::size_t kMax = 60;
    if (item.size() <= kMax)
        return item;
    return std::string(text::utf8Prefix(item, kMax)) + "…";
}

}  // namespace

CheckResult checkForUpdate(const std::string& url, const std::string& tempPath, const Fetch& fetch)
{
    CheckResult result;
    const QString path = QString::fromStdString(tempPath);

    // A stale file of this name goes first; the new one is then created
    // exclusively, so that a link planted under the name is never followed
    // and its target never written. Made before the request: without it
    // nothing is sent.
    if (QFileInfo(path).isSymLink() || QFileInfo(path).isFile())
        QFile::remove(path);
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) {
        int err = errno;
        // Windows' file calls leave errno alone: a name still there is the
        // common reason, and has words of its own.
        if (!err && QFileInfo::exists(path))
            err = EEXIST;
        result.status = CheckStatus::TempFileFailed;
        result.message = "Не удалось создать файл \"" + tempPath
                         + "\": " + (err ? fileio::russianSystemReason(err) : file.errorString().toStdString()) + ".";
        return result;
    }
    std::string body;
    // A write error is ignored: the check goes on with what the file holds.
    if (fetch(url, body) && !body.empty())
        (void)file.write(body.data(), static_cast<qint64>(body.size()));
    file.flush();
    // Read back through the same handle, not by name again.
    file.seek(0);
    const QByteArray stored = file.readAll();
    file.close();
    // Removed on every path, a bad version file included, so no stray file
    // is left in the user's folder.
    file.remove();

    const VersionFile version = parseVersionFile(stored.toStdString());
    if (!version.ok) {
        result.status = CheckStatus::BadVersionFile;
        result.message = "Неверный номер версии \"" + shortened(version.badItem) + "\" в файле версии.";
    } else if (version.build > lexor::version::kBuildNumber) {
        result.status = CheckStatus::UpdateAvailable;
        result.versionText = version.text;
    }
    return result;
}

}  // namespace lexor::update
