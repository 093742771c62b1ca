#include "dict/dictcodec.h"

#include "fileio/wholefile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>

namespace lexor::dict {

namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

constexpr unsigned char stored(unsigned char text) { return static_cast<unsigned char>(text + kShift); }
constexpr unsigned char text(unsigned char stored) { return static_cast<unsigned char>(stored - kShift); }

constexpr std::size_t kMaxTextBytes = UINT32_MAX;
constexpr std::size_t kMaxEntries = INT_MAX;

std::size_t dataEnd(std::string_view stored)
{
    const void* hit = std::memchr(stored.data(), kStoredEnd, stored.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - stored.data()) : stored.size();
}

// Eight bytes in one machine word, for the word list's loader.
constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The bytes of `word` equal to `b`, as their high bits; exact, with no
// carries from one byte into the next.
constexpr std::uint64_t bytesEqual(std::uint64_t word, unsigned char b)
{
    const std::uint64_t t = word ^ (kEachByte * b);
    return ~(((t & ~kHighBits) + ~kHighBits) | t) & kHighBits;
}

// Subtracts kShift from every byte of `word` (mod 256), with no borrows
// from one byte into the next.
constexpr std::uint64_t unshiftWord(std::uint64_t word)
{
    constexpr std::uint64_t s = kEachByte * kShift;
    return ((word | kHighBits) - s) ^ ((word ^ ~s) & kHighBits);
}
static_assert(unshiftWord(0x00'1A'1B'FF'80'7F'27'24ULL) == 0xE6'00'01'E5'66'65'0D'0AULL);
static_assert(bytesEqual(0x27'00'27'28'26'01'00'27ULL, 0x27) == 0x80'00'80'00'00'00'00'80ULL);

std::size_t countLineEnds(std::string_view storedPiece)
{
    std::size_t n = 0;
    const char* p = storedPiece.data();
    const char* const stop = p + storedPiece.size();
    for (; stop - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        n += static_cast<std::size_t>(std::popcount(bytesEqual(word, stored(kCR))));
    }
    for (; p < stop; ++p)
        n += static_cast<unsigned char>(*p) == stored(kCR);
    return n;
}

// Reads line 1 and, when it passes, lines 2 and 3.
bool readHeader(LineReader& reader)
{
    std::string line;
    reader.readLine(line);
    if (!headerAccepted(line))
        return false;
    reader.readLine(line);
    reader.readLine(line);
    return true;
}

}  // namespace

std::string shift(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(stored(static_cast<unsigned char>(c)));
    return out;
}

std::string unshift(std::string_view storedBytes)
{
    std::string out(storedBytes);
    for (char& c : out)
        c = static_cast<char>(text(static_cast<unsigned char>(c)));
    return out;
}

bool headerAccepted(std::string_view line1)
{
    const std::size_t n = std::min(line1.size(), kSignature.size());
    const int cmp = n ? std::memcmp(line1.data(), kSignature.data(), n) : 0;  // memcmp compares unsigned
    if (cmp != 0)
        return cmp < 0;
    return line1.size() <= kSignature.size();
}

// --- LineReader -------------------------------------------------------------

LineReader::LineReader(std::string_view stored) : data_(stored), end_(dataEnd(stored)) {}

bool LineReader::atEnd() const { return pos_ >= end_; }

void LineReader::readLine(std::string& line)
{
    line.clear();
    unsigned char c = 0;
    while (c != kCR && pos_ < end_) {
        c = text(static_cast<unsigned char>(data_[pos_++]));
        if (c != kCR && c != kLF)
            line += static_cast<char>(c);
    }
}

// --- WordList ---------------------------------------------------------------

int WordList::total() const { return static_cast<int>(ends_.size()); }

std::string_view WordList::entry(int index) const
{
    if (index < 1 || index > total())
        return {};
    const std::size_t i = static_cast<std::size_t>(index) - 1;
    const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_.data() + begin, ends_[i] - begin);
}

void WordList::clear()
{
    decltype(text_)().swap(text_);
    decltype(ends_)().swap(ends_);
}

std::size_t WordList::memoryBytes() const { return text_.capacity() + ends_.capacity() * sizeof(std::uint32_t); }

// --- WordListDecoder --------------------------------------------------------

WordListDecoder::WordListDecoder(WordList& list, std::size_t sizeHint) : list_(list), sizeHint_(sizeHint)
{
    list_.clear();
}

bool WordListDecoder::feed(std::string_view storedPiece)
{
    if (refused_ || ended_)
        return false;
    if (const void* mark = std::memchr(storedPiece.data(), kStoredEnd, storedPiece.size())) {
        storedPiece = storedPiece.substr(0,
                                         static_cast<std::size_t>(static_cast<const char*>(mark) - storedPiece.data()));
        ended_ = true;
    }
    if (headerLine_ < 3)
        feedHeader(storedPiece);
    if (!refused_ && headerLine_ == 3 && !storedPiece.empty())
        feedBody(storedPiece);
    return !refused_ && !ended_;
}

void WordListDecoder::feedHeader(std::string_view& storedPiece)
{
    // Enough of line 1 to compare it with the signature: one byte more tells
    // a longer line.
    const std::size_t keep = kSignature.size() + 1;
    std::size_t i = 0;
    for (; i < storedPiece.size() && headerLine_ < 3; ++i) {
        const unsigned char c = text(static_cast<unsigned char>(storedPiece[i]));
        if (c == kCR) {
            if (headerLine_ == 0 && !headerAccepted(line1_)) {
                refused_ = true;
                return;
            }
            ++headerLine_;
        } else if (headerLine_ == 0 && c != kLF && line1_.size() < keep) {
            line1_ += static_cast<char>(c);
        }
    }
    storedPiece.remove_prefix(i);
    if (headerLine_ == 3) {
        list_.ends_.reserve(1);
        list_.ends_.push_back(0);  // entry 1: empty
    }
}

void WordListDecoder::reserveEnds(std::size_t lines, std::size_t pieceSize)
{
    auto& ends = list_.ends_;
    const std::size_t needed = ends.size() + lines + 1;
    if (needed <= ends.capacity())
        return;
    std::size_t wanted = std::max(needed, ends.capacity() * 2);
    if (ends.size() <= 1 && sizeHint_ > pieceSize) {
        // First piece of the body: guess the whole file's lines from it, a
        // little over, so that the list is allocated once.
        const double perByte = static_cast<double>(lines + 1) / static_cast<double>(pieceSize);
        wanted = std::max(needed, static_cast<std::size_t>(perByte * static_cast<double>(sizeHint_) * 1.05) + 16);
    }
    ends.reserve(wanted);
}

void WordListDecoder::feedBody(std::string_view storedPiece)
{
    auto& textBuffer = list_.text_;
    auto& ends = list_.ends_;
    // Every offset must fit 32 bits and every index an int: a line end
    // costs at least one byte, so bounding the bytes taken bounds both.
    const std::size_t room = std::min(kMaxTextBytes - textBuffer.size(), kMaxEntries - ends.size());
    if (storedPiece.size() > room) {
        storedPiece = storedPiece.substr(0, room);
        ended_ = true;
    }
    if (storedPiece.empty())
        return;
    // The text never grows longer than the stored bytes, so with the size
    // hint the buffer is allocated once.
    // Eight bytes of room past the end: a word is always copied whole.
    const std::size_t needed = textBuffer.size() + storedPiece.size();
    if (needed + 8 > textBuffer.capacity())
        textBuffer.reserve(std::max({needed + 8, textBuffer.capacity() * 2, sizeHint_ + 8}));
    const std::size_t lines = countLineEnds(storedPiece);
    reserveEnds(lines, storedPiece.size());

    const std::size_t oldSize = textBuffer.size();
    textBuffer.resize(needed + 8);  // not zero-filled; cut back below
    char* const base = textBuffer.data();
    char* out = base + oldSize;
    const std::size_t oldEnds = ends.size();
    ends.resize(oldEnds + lines);  // exactly the line ends in this piece
    std::uint32_t* end = ends.data() + oldEnds;
    bool open = openLine_;
    const auto takeByte = [&](unsigned char b) {
        const char c = static_cast<char>(text(b));
        if (c == static_cast<char>(kCR)) {
            *end++ = static_cast<std::uint32_t>(out - base);
            open = false;
            return;
        }
        *out = c;
        out += c != static_cast<char>(kLF);
        open = true;
    };
    // Eight bytes at a time: most words hold neither a line end nor a line
    // feed and are only unshifted and copied.
    const char* p = storedPiece.data();
    const char* const stop = p + storedPiece.size();
    for (; stop - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t lineEnds = bytesEqual(word, stored(kCR));
        std::uint64_t specials = lineEnds | bytesEqual(word, stored(kLF));
        const std::uint64_t plain = unshiftWord(word);
        if (specials == 0) {
            std::memcpy(out, &plain, 8);
            out += 8;
            open = true;
            continue;
        }
        if constexpr (std::endian::native != std::endian::little) {
            for (int k = 0; k < 8; ++k)
                takeByte(static_cast<unsigned char>(p[k]));
            continue;
        }
        // The bytes between the specials go out, the specials do not.
        unsigned char bytes[16] = {};
        std::memcpy(bytes, &plain, 8);
        int from = 0;
        while (specials != 0) {
            const int k = std::countr_zero(specials) / 8;
            std::memcpy(out, bytes + from, 8);
            out += k - from;
            if ((lineEnds >> (8 * k)) & 0x80) {
                *end++ = static_cast<std::uint32_t>(out - base);
                open = false;
            } else {
                open = true;
            }
            from = k + 1;
            specials &= specials - 1;
        }
        std::memcpy(out, bytes + from, 8);
        out += 8 - from;
        open = open || from < 8;
    }
    for (; p < stop; ++p)
        takeByte(static_cast<unsigned char>(*p));
    openLine_ = open;
    textBuffer.resize(static_cast<std::size_t>(out - base));
}

LoadResult WordListDecoder::finish()
{
    if (!refused_ && headerLine_ == 0 && !headerAccepted(line1_))
        refused_ = true;
    if (refused_) {
        list_.clear();
        return LoadResult::BadHeader;
    }
    auto& ends = list_.ends_;
    if (ends.empty())
        ends.push_back(0);  // a header cut short: no lines, still a dictionary
    // A last line without its line end still counts, also one of line
    // feeds only.
    if (openLine_)
        ends.push_back(static_cast<std::uint32_t>(list_.text_.size()));
    // A guess well over the lines there were gives the rest back.
    if (ends.capacity() - ends.size() > ends.size() / 4 + 16)
        ends.shrink_to_fit();
    return LoadResult::Ok;
}

LoadResult decodeWordList(std::string_view storedBytes, WordList& list)
{
    WordListDecoder decoder(list, storedBytes.size());
    decoder.feed(storedBytes);
    return decoder.finish();
}

namespace {

// Appends the text bytes of stored [from, to) to `out`, line feeds left out.
void appendText(std::string& out, const char* from, const char* to)
{
    const std::size_t old = out.size();
    out.resize(old + static_cast<std::size_t>(to - from));
    char* o = out.data() + old;
    for (; from < to; ++from) {
        const char c = static_cast<char>(text(static_cast<unsigned char>(*from)));
        *o = c;
        o += c != static_cast<char>(kLF);
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

}  // namespace

LoadResult decodeRows(std::string_view storedBytes, std::vector<Row>& rows)
{
    return decodeRows(storedBytes, rows, {});
}

LoadResult decodeRows(std::string_view storedBytes, std::vector<Row>& rows,
                      const std::function<bool(std::size_t rowsDone)>& progress)
{
    LineReader reader(storedBytes);
    if (!readHeader(reader))
        return LoadResult::BadHeader;

    // Line by line with memchr, into rows reserved up front: a million-line
    // file opens in the editor without the grid standing still for long.
    const char* p = storedBytes.data() + reader.position();
    const char* const end = storedBytes.data() + reader.endOffset();
    std::vector<Row> result;
    result.reserve(static_cast<std::size_t>(std::count(p, end, static_cast<char>(stored(kCR)))) + 1);
    while (p < end) {
        const auto* cr = static_cast<const char*>(std::memchr(p, stored(kCR), static_cast<std::size_t>(end - p)));
        const char* lineEnd = cr ? cr : end;
        // Text after the first '#' is the translation, further '#' included.
        const auto* hash = static_cast<const char*>(std::memchr(p, stored('#'), static_cast<std::size_t>(lineEnd - p)));
        // Every line becomes a row, also one cut off right after its '#':
        // dropping it would lose the word on the next save.
        Row& row = result.emplace_back();
        appendText(row.word, p, hash ? hash : lineEnd);
        if (hash)
            appendText(row.translation, hash + 1, lineEnd);
        p = cr ? cr + 1 : end;
        if (progress && result.size() % 65536 == 0 && !progress(result.size()))
            return LoadResult::Ok;
    }
    rows = std::move(result);
    return LoadResult::Ok;
}

std::string encodeRows(const std::vector<Row>& rows, std::string_view secondLine, std::string_view thirdLeft,
                       std::string_view thirdRight)
{
    return encodeRows(rows, secondLine, thirdLeft, thirdRight, {});
}

std::string encodeRows(const std::vector<Row>& rows, std::string_view secondLine, std::string_view thirdLeft,
                       std::string_view thirdRight, const std::function<bool(std::size_t rowsDone)>& progress)
{
    std::size_t size = kSignature.size() + secondLine.size() + thirdLeft.size() + 1 + thirdRight.size() + 6;
    for (const Row& r : rows)
        size += r.word.size() + 1 + r.translation.size() + 2;

    std::string out;
    out.reserve(size);
    auto endLine = [&out] {
        out += static_cast<char>(kLF);
        out += static_cast<char>(kCR);
    };
    out += kSignature;
    endLine();
    out += secondLine;
    endLine();
    out += thirdLeft;
    out += '$';
    out += thirdRight;
    endLine();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out += r.word;
        out += '#';
        out += r.translation;
        endLine();
        if (progress && (i + 1) % 65536 == 0 && !progress(i + 1))
            return {};
    }
    for (char& c : out)
        c = static_cast<char>(stored(static_cast<unsigned char>(c)));
    return out;
}

// --- Files ------------------------------------------------------------------

namespace {

// The message is the program's (Russian); the reason alone stays the
// system's, for the command-line tool.
FileResult failure(FileStatus status, const char* what, const QString& path, const fileio::Result& r)
{
    const std::string russian = fileio::russianReason(r);
    return {status, std::string(what) + " " + path.toStdString() + ": " + russian, r.reason, russian};
}

}  // namespace

namespace {

FileResult readResult(const fileio::Result& r, const QString& path)
{
    switch (r.status) {
    case fileio::Status::Ok:
        return {};
    case fileio::Status::Missing:
    case fileio::Status::OpenFailed:
    case fileio::Status::NotRegular:
        return failure(FileStatus::OpenFailed, "Ошибка открытия файла", path, r);
    default:
        return failure(FileStatus::ReadFailed, "Ошибка чтения файла", path, r);
    }
}

}  // namespace

FileResult readFile(const QString& path, std::string& bytes)
{
    return readResult(fileio::readWhole(path, bytes, kDictionaryLimit), path);
}

WordListLoad loadWordList(const QString& path, WordList& list, const std::function<bool()>& cancelled)
{
    std::optional<WordListDecoder> decoder;
    WordListLoad result;
    const fileio::Result r = fileio::readPieces(
        path, kDictionaryLimit, [&](std::size_t sizeHint) { decoder.emplace(list, sizeHint); },
        [&](std::string_view piece) {
            if (cancelled && cancelled()) {
                result.cancelled = true;
                return false;
            }
            return decoder->feed(piece);
        });
    result.file = readResult(r, path);
    if (result.file.status != FileStatus::Ok || result.cancelled) {
        list.clear();
        return result;
    }
    result.load = decoder->finish();
    return result;
}

FileResult writeFileAtomic(const QString& path, std::string_view bytes)
{
    const fileio::Result r = fileio::writeWhole(path, bytes);
    if (r.ok())
        return {};
    if (r.status == fileio::Status::WriteFailed)
        return failure(FileStatus::WriteFailed, "Ошибка записи файла", path, r);
    return failure(FileStatus::OpenFailed, "Ошибка сохранения файла", path, r);
}

}  // namespace lexor::dict
