// The text import (tab- and comma-separated, "word - translation" lines)
// on arbitrary bytes, in all three forms, and the test that tells a
// dictionary from text. Besides not crashing: a refusal leaves no rows and
// names a line; what is accepted holds nothing a dictionary line cannot,
// survives a save and a load unchanged, and comes back the same through the
// text export.
#include "dict/dictcodec.h"
#include "dict/texttable.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dict = lexor::dict;

namespace {

bool fitsALine(std::string_view cell)
{
    return cell.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos
           && dict::invalidUtf8(cell) == std::string_view::npos;
}

void checkForm(std::string_view text, dict::TableFormat format)
{
    std::vector<dict::Row> rows{{"stale", "row"}};
    std::string error;
    if (!dict::parseTable(text, format, rows, error)) {
        FUZZ_CHECK(rows.empty());
        FUZZ_CHECK(error.rfind("line ", 0) == 0);
        return;
    }
    for (const dict::Row& r : rows) {
        FUZZ_CHECK(r.word.find('#') == std::string::npos);
        FUZZ_CHECK(fitsALine(r.word) && fitsALine(r.translation));
    }

    // Into a dictionary and out again.
    std::vector<dict::Row> again;
    FUZZ_CHECK(dict::decodeRows(dict::encodeRows(rows), again) == dict::LoadResult::Ok);
    FUZZ_CHECK(again == rows);

    // Export, then import as tab-separated text: the same rows, unless a
    // word holds a tab, which export refuses.
    std::string exported;
    if (!dict::formatTsv(rows, exported, error)) {
        bool tab = false;
        for (const dict::Row& r : rows)
            tab = tab || r.word.find('\t') != std::string::npos;
        FUZZ_CHECK(tab);
        return;
    }
    std::vector<dict::Row> imported;
    FUZZ_CHECK(dict::parseTable(exported, dict::TableFormat::Tsv, imported, error));
    FUZZ_CHECK(imported == rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkForm(text, dict::TableFormat::Tsv);
    checkForm(text, dict::TableFormat::Csv);
    checkForm(text, dict::TableFormat::Lines);
    (void)dict::classifyFile("words.txt", text);
    return 0;
}
