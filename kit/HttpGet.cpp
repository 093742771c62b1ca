#include "kit/HttpGet.h"

#include "kit/Modules.h"

namespace lexor::kit {

bool httpGet(const std::string& url, std::string& body, const HttpOptions& options)
{
    body.clear();
    // Loaded at the first check, and Qt Network with it; it stays loaded.
    static const auto get = reinterpret_cast<LexorHttpGetFunction>(ResolveModule(kHttpModuleFile, kHttpGetSymbol));
    return get && get(&url, &body, &options);
}

}  // namespace lexor::kit
