// The update check: one GET of the version file through a temporary file.
// The request runs in a local event loop, so a QCoreApplication must exist;
// the rest of the program stays usable meanwhile.
#pragma once

#include <cstddef>
#include <string>

#include "about/core/versionfile.h"

namespace lexor::about {

// "Lexor/1.7beta (build 170)": the program's name, version and build.
std::string defaultUserAgent();

struct HttpOptions {
    long connectTimeoutSeconds = 5;
    long totalTimeoutSeconds = 10;
    long maxRedirects = 3;
    std::size_t maxBodyBytes = 64 * 1024;  // a larger body is cut there
    // Status line, header lines, interim answers and trailers together; an
    // answer whose head grows beyond it fails.
    std::size_t maxHeadBytes = 16 * 1024;
    std::string userAgent = defaultUserAgent();
};

// One GET that returns when it is done. Returns true when a successful (2xx)
// response arrived, false when the connection or exchange failed, the
// status was not a success, or the program began to end meanwhile. Only
// http and https, also for redirects. A body over maxBodyBytes is cut to
// that size and still counts as received.
bool httpGet(const std::string& url, std::string& body, const HttpOptions& options = {});

enum class CheckStatus {
    NoUpdate,        // build <= 170, empty body, no network
    UpdateAvailable, // build > 170: versionText is set
    TempFileFailed,  // the temporary file could not be created; nothing was sent
    BadVersionFile   // the first item is no integer: message is set
};
struct CheckResult {
    CheckStatus status = CheckStatus::NoUpdate;
    std::string versionText;
    std::string message;  // Russian text for the general error report
};

// Creates `tempPath` anew before the request (a stale file or link of that
// name is removed, never followed), writes the body into it, reads it back
// as a version file and removes it in every case.
CheckResult checkForUpdate(const std::string& url, const std::string& tempPath,
                           const HttpOptions& options = {});

}  // namespace lexor::about
