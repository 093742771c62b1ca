// The ".lofw" dictionary format: every byte stored shifted by one fixed value,
// three header lines, then one "word#translation" entry per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/wholefile.h"

namespace lexor::dict {

// Fixed for all time: files only move between builds that agree on it.
inline constexpr unsigned char kShift = 26;
inline constexpr std::string_view kSignature = "Lexor higher 1.6";
// A stored byte of this value ends the file for both readers.
inline constexpr unsigned char kStoredEnd = 26;

// Adds kShift to every byte (mod 256); length unchanged.
std::string shift(std::string_view text);
// Subtracts kShift from every byte (mod 256).
std::string unshift(std::string_view stored);

// Line 1 is accepted when it compares (unsigned bytes, shorter prefix smaller)
// less than or equal to the signature.
bool headerAccepted(std::string_view line1);

// Reads text lines out of stored bytes: a line ends at CR, LF is ignored,
// the data ends at its end or at the first stored byte 26.
class LineReader {
public:
    explicit LineReader(std::string_view stored);
    bool atEnd() const;
    // Reads the next line (without its CR) into `line`, replacing its content.
    void readLine(std::string& line);
    // Offset of the next unread stored byte, and of the end of the data
    // (the first stored byte 26, or the size), for readers that scan the rest
    // in one go.
    std::size_t position() const { return pos_; }
    std::size_t endOffset() const { return end_; }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

enum class LoadResult { Ok, BadHeader };

// The dictionary lines the word window cycles through, as the file has them
// (line feeds left out). Index 1 is always the empty entry before the first
// dictionary line; dictionary lines stand at 2..total(). Stored compactly
// (one buffer plus offsets, 4 bytes a line) so that a large dictionary costs
// no more than its file.
class WordList {
public:
    // Highest index in use; 0 when nothing is loaded.
    int total() const;
    // Entry `index` (1-based); an empty view for any index outside 1..total().
    std::string_view entry(int index) const;
    void clear();
    std::size_t memoryBytes() const;  // heap bytes held

private:
    friend class WordListDecoder;

    // Filled piece by piece: no zeros written first.
    fileio::Bytes text_;
    std::vector<std::uint32_t, fileio::UninitialisedAllocator<std::uint32_t>> ends_;  // ends_[i]: end of entry i+1
};

// Decodes stored bytes into a word list as they come, so that a file is
// never held whole: feed the pieces in order, then finish. Offsets are
// 32-bit: data past 4 GiB of text, or past the int range of lines, is
// dropped.
class WordListDecoder {
public:
    // `sizeHint`: the stored size expected, for allocating once.
    explicit WordListDecoder(WordList& list, std::size_t sizeHint = 0);
    // False once the rest cannot change the list (a refused header, the end
    // mark): the caller may stop reading.
    bool feed(std::string_view stored);
    // On BadHeader the list is left cleared (total() == 0).
    LoadResult finish();

private:
    void feedHeader(std::string_view& text);
    void feedBody(std::string_view stored);
    void reserveEnds(std::size_t lines, std::size_t pieceSize);

    WordList& list_;
    std::size_t sizeHint_;
    int headerLine_ = 0;  // header lines ended so far (3: in the body)
    std::string line1_;   // as much of line 1 as the signature test needs
    bool refused_ = false;
    bool ended_ = false;     // the end mark or the offsets' limit was reached
    bool openLine_ = false;  // bytes after the last line end of the body
};

// Decodes stored bytes into `list` as the word window reads a dictionary.
// On BadHeader `list` is left cleared (total() == 0).
LoadResult decodeWordList(std::string_view stored, WordList& list);

struct Row {
    std::string word;
    std::string translation;
    bool operator==(const Row&) const = default;
};

// Decodes stored bytes into editor rows, one per entry line (a last line that
// ends right after a '#' included). Text after the first '#' of a line is the
// translation; further '#' stay in it. Cells are kept whole. On Ok `rows` is
// replaced; on BadHeader it is untouched.
LoadResult decodeRows(std::string_view stored, std::vector<Row>& rows);
// The same, telling `progress` how many rows are done every 65,536 rows;
// when it answers false the decoding stops and `rows` is left untouched.
LoadResult decodeRows(std::string_view stored, std::vector<Row>& rows,
                      const std::function<bool(std::size_t rowsDone)>& progress);

// Encodes rows into stored bytes: signature, secondLine, left + "$" + right,
// then "word#translation" per row; every line ends LF CR.
std::string encodeRows(const std::vector<Row>& rows, std::string_view secondLine = {}, std::string_view thirdLeft = {},
                       std::string_view thirdRight = {});
// The same, telling `progress` how many rows are done every 65,536 rows;
// when it answers false the encoding stops and gives an empty string.
std::string encodeRows(const std::vector<Row>& rows, std::string_view secondLine, std::string_view thirdLeft,
                       std::string_view thirdRight, const std::function<bool(std::size_t rowsDone)>& progress);

// File access shared by the program and the command-line tool.
enum class FileStatus { Ok, OpenFailed, ReadFailed, WriteFailed };
struct FileResult {
    FileStatus status = FileStatus::Ok;
    std::string error;          // readable error text: what failed, the file, the reason
    std::string reason;         // the system's reason alone
    std::string russianReason;  // the reason alone, in the program's words
};
// The largest dictionary file read. The word list keeps the file's text
// plus 4 bytes a line, and the editor about twice that: 1 GiB still loads
// on a small machine, tens of millions of entries are far more than anyone
// keeps, and the list's 32-bit offsets (4 GiB of text) are never reached.
inline constexpr std::size_t kDictionaryLimit = std::size_t(1) << 30;

// Reads the whole file. Anything but a regular file (folder, FIFO, device)
// counts as a file that cannot be opened (OpenFailed); a file over
// kDictionaryLimit as one that cannot be read (ReadFailed). On failure
// `bytes` is left empty.
FileResult readFile(const QString& path, std::string& bytes);
// Reads a dictionary into the word list piece by piece, with readFile's
// refusals and messages. On any failure `list` is left cleared. `cancelled`
// is asked before each piece (the load may run on a worker thread that
// another thread stops); once it answers true the read stops, `list` is
// left cleared and the result says `cancelled`.
struct WordListLoad {
    FileResult file;
    LoadResult load = LoadResult::Ok;
    bool cancelled = false;
};
WordListLoad loadWordList(const QString& path, WordList& list, const std::function<bool()>& cancelled = {});
// Atomic: writes a temporary file beside `path`, then renames it over `path`.
// On failure the previous file is left as it was. A target that is no
// regular file is refused (OpenFailed); in a folder that refuses the
// temporary file a writable file is written in place.
FileResult writeFileAtomic(const QString& path, std::string_view bytes);

}  // namespace lexor::dict
