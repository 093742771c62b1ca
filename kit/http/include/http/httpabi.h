// The one entry point of the update check's HTTP module (lexor-http), which
// the program loads only when the About window checks for an update: the
// program itself links no network library.
#pragma once

#include <cstddef>
#include <string>

#include "version/version.h"

namespace lexor::http {

// What one GET may take.
struct Options {
    long connectTimeoutSeconds = 5;
    long totalTimeoutSeconds = 10;
    long maxRedirects = 3;
    std::size_t maxBodyBytes = 64 * 1024;  // a larger body is cut there
    // Status line, header lines, interim answers and trailers together; an
    // answer whose head grows beyond it fails.
    std::size_t maxHeadBytes = 16 * 1024;
    // "Lexor/1.7beta (build 170)": the program's name, version and build.
    std::string userAgent = LEXOR_USER_AGENT;
};

}  // namespace lexor::http

// bool lexorHttpGet(const std::string* url, std::string* body,
//                   const lexor::http::Options* options):
// kit/HttpGet.h's httpGet, which says what it returns. Call from the GUI
// thread; it runs a local event loop.
using LexorHttpGetFunction = bool (*)(const std::string* url, std::string* body, const lexor::http::Options* options);
inline constexpr const char* kHttpGetSymbol = "lexorHttpGet";
// Name of the module, without the system's suffix (kit/Modules.h's
// ModuleFileName).
inline constexpr const char* kHttpModuleFile = "lexor-http";
