#include "about/core/updatecheck.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cerrno>

#include "fileio/wholefile.h"
#include "text/core/text.h"
#include "version/version.h"

namespace lexor::about {

namespace {

// Qt Network also serves file:, qrc: and data: addresses; a version file
// comes over the web or not at all, also after a redirect.
bool webScheme(const QUrl& url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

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

bool httpGet(const std::string& url, std::string& body, const HttpOptions& options)
{
    body.clear();
    const QUrl address(QString::fromStdString(url));
    if (!address.isValid() || !webScheme(address))
        return false;

    // The desktop's proxy settings (http_proxy and the like) apply, as they
    // do for other programs.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(options.userAgent));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(static_cast<int>(options.maxRedirects));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer connectTimer, totalTimer;
    connectTimer.setSingleShot(true);
    totalTimer.setSingleShot(true);
    bool cut = false, refused = false;

    const auto readSome = [&] {
        const std::size_t room = options.maxBodyBytes - body.size();
        const QByteArray chunk = reply->read(static_cast<qint64>(room) + 1);
        if (static_cast<std::size_t>(chunk.size()) > room) {
            // Keep what fits, then stop: a version file is tiny, and a broken
            // or hostile server must not fill memory.
            body.append(chunk.constData(), room);
            cut = true;
            reply->abort();
            return;
        }
        body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        connectTimer.stop();
        if (!cut)
            readSome();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        if (!webScheme(to)) {
            refused = true;
            reply->abort();
            return;
        }
        body.clear();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&connectTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(&totalTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    connectTimer.start(static_cast<int>(options.connectTimeoutSeconds * 1000));
    totalTimer.start(static_cast<int>(options.totalTimeoutSeconds * 1000));

    // The rest of the program stays usable meanwhile (the tray menu, "Выход").
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        // The program is ending: the loop was told to stop from outside.
        reply->abort();
        body.clear();
        delete reply;
        return false;
    }
    if (!cut && !refused && reply->error() == QNetworkReply::NoError)
        readSome();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = !refused && (cut || reply->error() == QNetworkReply::NoError);
    delete reply;
    // Only a successful answer is a version file: an error page is no answer.
    if (!ok || status < 200 || status > 299) {
        body.clear();
        return false;
    }
    return true;
}

CheckResult checkForUpdate(const std::string& url, const std::string& tempPath, const HttpOptions& options)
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
        const int err = errno;
        result.status = CheckStatus::TempFileFailed;
        result.message = "Не удалось создать файл \"" + tempPath + "\": "
                         + (err ? fileio::russianSystemReason(err) : file.errorString().toStdString()) + ".";
        return result;
    }
    std::string body;
    // A write error is ignored: the check goes on with what the file holds.
    if (httpGet(url, body, options) && !body.empty())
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

std::string defaultUserAgent() { return LEXOR_USER_AGENT; }

}  // namespace lexor::about
