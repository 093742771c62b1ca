// One HTTP GET, for the update check: plain http only, every byte a server
// sends bounded, one deadline for the whole exchange. The client is the
// module lexor-http, loaded at the first request, so that the program maps
// no network library before it. The request runs in a local event loop, so
// a QCoreApplication must exist; the rest of the program stays usable
// meanwhile.
#pragma once

#include <string>

#include "http/httpabi.h"

namespace lexor::kit {

using HttpOptions = http::Options;

// One GET that returns when it is done. Returns true when a successful (2xx)
// response arrived, false when the connection or exchange failed, the
// status was not a success, or the program began to end meanwhile, and
// false, as without a network, when the module cannot be loaded. Only
// http, also for redirects. A body over maxBodyBytes is cut to that size and
// still counts as received.
bool httpGet(const std::string& url, std::string& body, const HttpOptions& options = {});

}  // namespace lexor::kit
