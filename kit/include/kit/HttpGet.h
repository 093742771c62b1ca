// One HTTP GET, for the update check: plain http only, every byte a server
// sends bounded, one deadline for the whole exchange. The request runs in a
// local event loop, so a QCoreApplication must exist; the rest of the
// program stays usable meanwhile.
#pragma once

#include <cstddef>
#include <string>

namespace lexor::kit {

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
// http, also for redirects. A body over maxBodyBytes is cut to that size and
// still counts as received.
bool httpGet(const std::string& url, std::string& body, const HttpOptions& options = {});

}  // namespace lexor::kit
