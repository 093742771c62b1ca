#include "about/core/updatecheck.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <curl/curl.h>

#include "text/core/text.h"
#include "version/version.h"

namespace lexor::about {

namespace {

bool curlReady()
{
    // Once per process; a function-local static makes the first call race-free.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

struct BodySink {
    std::string* body;
    std::size_t limit;
    bool cut = false;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const std::size_t len = size * count;
    const std::size_t room = sink->limit - sink->body->size();
    if (len > room) {
        // Keep what fits, then stop: a version file is tiny, and a broken or
        // hostile server must not fill memory or the disk.
        sink->body->append(data, room);
        sink->cut = true;
        return 0;  // makes curl abort with CURLE_WRITE_ERROR
    }
    sink->body->append(data, len);
    return len;
}

struct EasyHandle {
    CURL* h = curl_easy_init();
    ~EasyHandle() { curl_easy_cleanup(h); }
};

// The item may be a whole line of a minified web page; keep the report short
// without splitting a UTF-8 sequence.
std::string shortened(const std::string& item)
{
    constexpr std::size_t kMax = 60;
    if (item.size() <= kMax)
        return item;
    return std::string(text::utf8Prefix(item, kMax)) + "…";
}

std::string readAll(std::FILE* f)
{
    std::string data;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    return data;
}

}  // namespace

bool httpGet(const std::string& url, std::string& body, const HttpOptions& options)
{
    body.clear();
    if (!curlReady())
        return false;
    EasyHandle easy;
    if (!easy.h)
        return false;
    CURL* h = easy.h;

    BodySink sink{&body, options.maxBodyBytes};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.maxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, options.totalTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_USERAGENT, options.userAgent.c_str());
    // No signals: the time-outs must not rely on SIGALRM in a GUI process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(h);
    // Any HTTP status counts as a response; a body cut at the limit does too.
    if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && sink.cut))
        return true;
    body.clear();
    return false;
}

CheckResult checkForUpdate(const std::string& url, const std::string& tempPath,
                           const HttpOptions& options)
{
    CheckResult result;

    // The file is made before the request; without it nothing is sent.
    std::FILE* out = std::fopen(tempPath.c_str(), "wb");
    if (!out) {
        const int err = errno;
        result.status = CheckStatus::TempFileFailed;
        result.message = "Не удалось создать файл \"" + tempPath + "\": "
            + std::generic_category().message(err) + ".";
        return result;
    }
    std::string body;
    if (httpGet(url, body, options) && !body.empty()) {
        // A write error is ignored: the check goes on with what the file holds.
        (void)std::fwrite(body.data(), 1, body.size(), out);
    }
    std::fclose(out);

    std::FILE* in = std::fopen(tempPath.c_str(), "rb");
    if (!in) {
        std::remove(tempPath.c_str());
        return result;  // ends quietly
    }
    const std::string stored = readAll(in);
    std::fclose(in);
    // Removed on every path, a bad version file included, so no stray file
    // is left in the user's folder.
    std::remove(tempPath.c_str());

    const VersionFile version = parseVersionFile(stored);
    if (!version.ok) {
        result.status = CheckStatus::BadVersionFile;
        result.message = "Неверный номер версии \"" + shortened(version.badItem)
            + "\" в файле версии.";
    } else if (version.build > lexor::version::kBuildNumber) {
        result.status = CheckStatus::UpdateAvailable;
        result.versionText = version.text;
    }
    return result;
}

std::string defaultUserAgent() { return LEXOR_USER_AGENT; }

}  // namespace lexor::about
