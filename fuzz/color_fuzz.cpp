// The colour-text reader: every text it accepts gives a value whose written
// form reads back as the same value; every 32-bit value round-trips.
#include "fuzz/fuzz_check.h"
#include "settings/colortext.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace settings = lexor::settings;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto value = settings::colorFromText(text)) {
        const std::string written = settings::colorToText(*value);
        FUZZ_CHECK(settings::colorFromText(written) == value);
        FUZZ_CHECK(settings::colorToText(*value) == written);
    }
    if (size >= 4) {
        std::int32_t raw;
        std::memcpy(&raw, data, sizeof raw);
        FUZZ_CHECK(settings::colorFromText(settings::colorToText(raw)) == raw);
        (void)settings::describeColor(raw);
    }
    return 0;
}
