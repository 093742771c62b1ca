// The update check's rules: the version file fetched into a temporary file,
// read back and compared with this build. The transport comes from the
// caller, so this core speaks no network itself.
#pragma once

#include <functional>
#include <string>

#include "update/versionfile.h"

namespace lexor::update {

// One GET of `url`: true with `body` set when a successful answer arrived,
// false when none did. The program passes its HTTP client; tests may pass
// anything.
using Fetch = std::function<bool(const std::string& url, std::string& body)>;

enum class CheckStatus {
    NoUpdate,         // build <= 170, empty body, no network
    UpdateAvailable,  // build > 170: versionText is set
    TempFileFailed,   // the temporary file could not be created; nothing was sent
    BadVersionFile    // the first item is no integer: message is set
};
struct CheckResult {
    CheckStatus status = CheckStatus::NoUpdate;
    std::string versionText;
    std::string message;  // Russian text for the general error report
};

// Creates `tempPath` anew before the request (a stale file or link of that
// name is removed, never followed), fetches `url` with `fetch`, writes the
// body into the file, reads it back as a version file and removes it in
// every case.
CheckResult checkForUpdate(const std::string& url, const std::string& tempPath, const Fetch& fetch);

}  // namespace lexor::update
