// Both dictionary readers on arbitrary stored bytes. Besides not crashing:
// both agree, line by line, with the simple line reader, and what the editor
// reads is written back and read again unchanged.
#include "dict/dictcodec.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dict = lexor::dict;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view stored(reinterpret_cast<const char*>(data), size);

    dict::WordList list;
    const dict::LoadResult listResult = dict::decodeWordList(stored, list);

    std::vector<dict::Row> rows{{"untouched", "row"}};
    const std::vector<dict::Row> before = rows;
    const dict::LoadResult rowsResult = dict::decodeRows(stored, rows);
    FUZZ_CHECK(listResult == rowsResult);

    if (listResult == dict::LoadResult::BadHeader) {
        FUZZ_CHECK(list.total() == 0);
        FUZZ_CHECK(rows == before);
        return 0;
    }

    // Reference: line by line through LineReader.
    dict::LineReader reader(stored);
    std::string line;
    for (int i = 0; i < 3; ++i)
        reader.readLine(line);
    FUZZ_CHECK(list.total() >= 1 && list.entry(1).empty());
    int index = 1;
    while (!reader.atEnd()) {
        reader.readLine(line);
        ++index;
        FUZZ_CHECK(index <= list.total());
        FUZZ_CHECK(list.entry(index) == line);
        // The editor's row: the word up to the first '#', the rest after it.
        const std::size_t hash = line.find('#');
        FUZZ_CHECK(static_cast<std::size_t>(index) - 2 < rows.size());
        const dict::Row& row = rows[static_cast<std::size_t>(index) - 2];
        FUZZ_CHECK(row.word == line.substr(0, hash));
        FUZZ_CHECK(row.translation == (hash == std::string::npos ? std::string() : line.substr(hash + 1)));
    }
    FUZZ_CHECK(index == list.total());
    FUZZ_CHECK(static_cast<std::size_t>(list.total()) == rows.size() + 1);
    FUZZ_CHECK(list.entry(0).empty() && list.entry(list.total() + 1).empty());

    // A file's pieces, cut where the input's last byte says: the same list.
    dict::WordList pieces;
    dict::WordListDecoder decoder(pieces, stored.size());
    const std::size_t step = 1 + (stored.empty() ? 0 : static_cast<unsigned char>(stored.back()) % 64);
    for (std::size_t at = 0; at < stored.size(); at += step)
        decoder.feed(stored.substr(at, step));
    FUZZ_CHECK(decoder.finish() == dict::LoadResult::Ok);
    FUZZ_CHECK(pieces.total() == list.total());
    for (int i = 1; i <= list.total(); ++i)
        FUZZ_CHECK(pieces.entry(i) == list.entry(i));

    // The editor's round trip: save what was read, read it back.
    const std::string saved = dict::encodeRows(rows);
    std::vector<dict::Row> again;
    FUZZ_CHECK(dict::decodeRows(saved, again) == dict::LoadResult::Ok);
    FUZZ_CHECK(again == rows);
    dict::WordList reloaded;
    FUZZ_CHECK(dict::decodeWordList(saved, reloaded) == dict::LoadResult::Ok);
    FUZZ_CHECK(static_cast<std::size_t>(reloaded.total()) == rows.size() + 1);
    return 0;
}
