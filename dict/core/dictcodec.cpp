#include "dict/core/dictcodec.h"

#include "fileio/wholefile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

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

// What the word list makes of each stored byte, so that its loop needs no
// branch: the display bytes (a line end gives the closing space and the next
// line's opening one), how many of them count, and whether a line ends.
struct DisplayTables {
    std::array<std::array<char, 4>, 256> bytes{};
    std::array<unsigned char, 256> length{};
    std::array<unsigned char, 256> lineEnd{};
};

constexpr DisplayTables makeDisplayTables()
{
    DisplayTables t;
    for (int b = 0; b < 256; ++b) {
        const unsigned char c = text(static_cast<unsigned char>(b));
        if (c == kCR) {
            t.bytes[b] = {' ', ' '};
            t.length[b] = 2;
            t.lineEnd[b] = 1;
        } else if (c == '#') {
            t.bytes[b] = {' ', '-', ' '};
            t.length[b] = 3;
        } else if (c != kLF) {
            t.bytes[b] = {static_cast<char>(c)};
            t.length[b] = 1;
        }
    }
    return t;
}

constexpr DisplayTables kDisplayTables = makeDisplayTables();
constexpr const auto& kDisplayBytes = kDisplayTables.bytes;
constexpr const auto& kDisplayLength = kDisplayTables.length;
constexpr const auto& kIsLineEnd = kDisplayTables.lineEnd;

// Counts stored line ends, line feeds and '#'. Byte-sized counters over
// blocks of 255 bytes let the compiler compare many bytes at once.
void countSpecials(std::string_view body, std::size_t& crs, std::size_t& lfs, std::size_t& hashes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    std::size_t n = body.size();
    while (n > 0) {
        const std::size_t block = std::min<std::size_t>(n, 255);
        unsigned char cr = 0, lf = 0, hash = 0;
        for (std::size_t i = 0; i < block; ++i) {
            cr += p[i] == stored(kCR);
            lf += p[i] == stored(kLF);
            hash += p[i] == stored('#');
        }
        crs += cr;
        lfs += lf;
        hashes += hash;
        p += block;
        n -= block;
    }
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

void appendDisplayForm(std::string& out, std::string_view line)
{
    out += ' ';
    for (char c : line) {
        if (c == '#')
            out += " - ";
        else
            out += c;
    }
    out += ' ';
}

std::string displayForm(std::string_view line)
{
    std::string out;
    out.reserve(line.size() + 2);
    appendDisplayForm(out, line);
    return out;
}

// --- LineReader -------------------------------------------------------------

LineReader::LineReader(std::string_view stored) : data_(stored), end_(dataEnd(stored)) {}

bool LineReader::atEnd() const
{
    return pos_ >= end_;
}

void LineReader::readLine(std::string& line)
{
    line.clear();
    last_ = 0;
    while (last_ != kCR && pos_ < end_) {
        last_ = text(static_cast<unsigned char>(data_[pos_++]));
        if (last_ != kCR && last_ != kLF)
            line += static_cast<char>(last_);
    }
}

// --- WordList ---------------------------------------------------------------

int WordList::total() const
{
    return static_cast<int>(ends_.size());
}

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

void WordList::beginLoad()
{
    clear();
    ends_.push_back(0);
}

void WordList::appendDisplayLine(std::string_view line)
{
    std::size_t hashes = 0;
    for (char c : line)
        hashes += c == '#';
    if (text_.size() + line.size() + 2 * hashes + 2 > kMaxTextBytes || ends_.size() >= kMaxEntries)
        return;
    text_.push_back(' ');
    for (char c : line) {
        if (c == '#')
            text_.insert(text_.end(), {' ', '-', ' '});
        else
            text_.push_back(c);
    }
    text_.push_back(' ');
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

void WordList::reserveBytes(std::size_t bytes)
{
    text_.reserve(bytes);
}

std::size_t WordList::memoryBytes() const
{
    return text_.capacity() + ends_.capacity() * sizeof(std::uint32_t);
}

// --- Readers ----------------------------------------------------------------

LoadResult decodeWordList(std::string_view storedBytes, WordList& list)
{
    list.clear();
    LineReader reader(storedBytes);
    if (!readHeader(reader))
        return LoadResult::BadHeader;
    list.beginLoad();

    const std::string_view body = storedBytes.substr(reader.position(), reader.endOffset() - reader.position());
    if (body.empty())
        return LoadResult::Ok;

    // Count first so that both buffers are allocated once, at their exact size.
    std::size_t crs = 0, lfs = 0, hashes = 0;
    countSpecials(body, crs, lfs, hashes);
    const std::size_t entries = crs + (static_cast<unsigned char>(body.back()) != stored(kCR) ? 1 : 0);
    const std::size_t textBytes = (body.size() - crs - lfs) + 2 * hashes + 2 * entries;

    if (textBytes > kMaxTextBytes || entries + 1 > kMaxEntries) {
        // Beyond what 32-bit offsets hold: take lines one by one until full.
        std::string line;
        while (!reader.atEnd()) {
            reader.readLine(line);
            list.appendDisplayLine(line);
        }
        return LoadResult::Ok;
    }

    // One spare byte of offsets and four of text: the loop below stores
    // without testing what the byte was. Neither buffer is zero-filled: the
    // loop writes every byte that is kept.
    list.text_.resize(textBytes + 4);
    list.ends_.resize(entries + 2);
    char* const base = list.text_.data();
    char* out = base;
    std::uint32_t* end = list.ends_.data() + 1;
    *out++ = ' ';
    for (const char ch : body) {
        const auto b = static_cast<unsigned char>(ch);
        std::memcpy(out, kDisplayBytes[b].data(), 4);
        // A line end writes the closing and the next opening space; its
        // offset is kept only when the byte was one.
        *end = static_cast<std::uint32_t>(out - base + 1);
        end += kIsLineEnd[b];
        out += kDisplayLength[b];
    }
    if (static_cast<unsigned char>(body.back()) == stored(kCR)) {
        --out;  // no line follows the last line end
    } else {
        *out++ = ' ';
        *end++ = static_cast<std::uint32_t>(out - base);
    }
    list.text_.resize(textBytes);
    list.ends_.resize(entries + 1);
    return LoadResult::Ok;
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
        const auto* hash =
            static_cast<const char*>(std::memchr(p, stored('#'), static_cast<std::size_t>(lineEnd - p)));
        // Every line becomes a row, also one cut off right after its '#':
        // dropping it would lose the word on the next save.
        Row& row = result.emplace_back();
        appendText(row.word, p, hash ? hash : lineEnd);
        if (hash)
            appendText(row.translation, hash + 1, lineEnd);
        p = cr ? cr + 1 : end;
    }
    rows = std::move(result);
    return LoadResult::Ok;
}

std::string encodeRows(const std::vector<Row>& rows, std::string_view secondLine, std::string_view thirdLeft,
                       std::string_view thirdRight)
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
    for (const Row& r : rows) {
        out += r.word;
        out += '#';
        out += r.translation;
        endLine();
    }
    for (char& c : out)
        c = static_cast<char>(stored(static_cast<unsigned char>(c)));
    return out;
}

// --- Files ------------------------------------------------------------------

namespace {

// The message is the program's (Russian); the reason alone stays the
// system's, for the command-line tool.
FileResult failure(FileStatus status, const char* what, const std::string& path, const fileio::Result& r)
{
    return {status, std::string(what) + " " + path + ": " + fileio::russianReason(r), r.reason};
}

}  // namespace

namespace {

FileResult readResult(const fileio::Result& r, const std::string& path)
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

FileResult readFile(const std::string& path, std::string& bytes)
{
    return readResult(fileio::readWhole(path, bytes, kDictionaryLimit), path);
}

FileResult readFile(const std::string& path, fileio::Bytes& bytes)
{
    return readResult(fileio::readWhole(path, bytes, kDictionaryLimit), path);
}

FileResult writeFileAtomic(const std::string& path, std::string_view bytes)
{
    const fileio::Result r = fileio::writeWhole(path, bytes);
    if (r.ok())
        return {};
    if (r.status == fileio::Status::WriteFailed)
        return failure(FileStatus::WriteFailed, "Ошибка записи файла", path, r);
    return failure(FileStatus::OpenFailed, "Ошибка сохранения файла", path, r);
}

}  // namespace lexor::dict
