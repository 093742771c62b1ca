// Reading and replacing whole files with the wide-character Win32 calls:
// paths go to the system as UTF-16, so any user or folder name works, and
// bytes go through unchanged (no text mode, no line ends translated).
#include "fileio/wholefile.h"

#include "shared.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace lexor::fileio {

namespace {

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle) : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (valid())
            ::CloseHandle(h);
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE && h != nullptr; }
};

// The path as the wide-character calls take it. One too long for them (a
// folder deep in a synchronised tree) is made absolute and given the "\\?\"
// prefix that lifts the limit, as Qt's own file classes do.
std::wstring widePath(const QString& path)
{
    QString native = QDir::toNativeSeparators(path);
    if (native.size() < MAX_PATH - 12 || native.startsWith(QLatin1String("\\\\?\\")))
        return native.toStdWString();
    native = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    if (native.startsWith(QLatin1String("\\\\")))
        native = QLatin1String("\\\\?\\UNC\\") + native.mid(2);
    else
        native.prepend(QLatin1String("\\\\?\\"));
    return native.toStdWString();
}

std::wstring wide(const std::string& utf8) { return QString::fromStdString(utf8).toStdWString(); }
std::string utf8(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

// The system's message for a Win32 error, in the user's language.
std::string messageOf(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                         | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (n == 0 || !text)
        return "error " + std::to_string(code);
    QString message = QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed();
    ::LocalFree(text);
    if (message.endsWith(u'.'))
        message.chop(1);
    return message.toStdString();
}

// Callers compare errno values, as on POSIX. A Win32 error without an errno
// counterpart is kept negated, so that it meets no errno value and its
// message can still be looked up.
int errnoOf(DWORD code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANNOT_MAKE:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
        return EIO;
    default:
        return -static_cast<int>(code);
    }
}

Result win32Failure(Status status, DWORD code) { return detail::failed(status, messageOf(code), errnoOf(code)); }

// A path below a file names no file either (Windows says the path is not
// found there).
Result openError(DWORD code)
{
    return win32Failure(errnoOf(code) == ENOENT ? Status::Missing : Status::OpenFailed, code);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a regular file for reading without waiting on it: a folder is
// refused by its attributes before any open, and what was opened is checked
// to be a file on a disk before anything is read from it, so a device (NUL,
// CON, COM1) or a pipe is refused too. Shared for writing and deleting, so
// that a reader never keeps a save from replacing the file.
Result openRegular(const std::wstring& path, Handle& h)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        if (errnoOf(code) == ENOENT)
            return openError(code);
        // Devices may have no attributes to give: the open below decides.
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return detail::systemFailure(Status::NotRegular, EISDIR);
    }
    h.h = ::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (!h.valid())
        return openError(::GetLastError());
    if (::GetFileType(h.h) != FILE_TYPE_DISK)
        return detail::failed(Status::NotRegular, "not a regular file");
    return {};
}

// Reads at most `size` bytes into `data`; false on an error.
bool readSome(HANDLE h, char* data, std::size_t size, std::size_t& got)
{
    DWORD n = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, DWORD(1) << 30));
    if (!::ReadFile(h, data, ask, &n, nullptr))
        return false;
    got = n;
    return true;
}

Result readOpened(HANDLE h, std::size_t sizeHint, std::string& bytes, std::size_t limit)
{
    return detail::readToEnd(sizeHint, bytes, limit, [h](char* into, std::size_t room, std::size_t& got) -> Result {
        if (!readSome(h, into, room, got))
            return win32Failure(Status::ReadFailed, ::GetLastError());
        return {};
    });
}

Result openForReading(const QString& path, std::size_t limit, Handle& h, std::size_t& size)
{
    if (Result r = openRegular(widePath(path), h); !r.ok())
        return r;
    LARGE_INTEGER s{};
    if (!::GetFileSizeEx(h.h, &s))
        return win32Failure(Status::OpenFailed, ::GetLastError());
    if (static_cast<unsigned long long>(s.QuadPart) > limit)
        return detail::tooLarge(limit);
    size = static_cast<std::size_t>(s.QuadPart);
    return {};
}

}  // namespace

namespace detail {

std::string systemReason(int error) { return error < 0 ? messageOf(static_cast<DWORD>(-error)) : std::strerror(error); }

std::string ownRussianReason(int error)
{
    // Windows keeps a file open in another program from being replaced.
    if (error == EBUSY)
        return "файл открыт в другой программе";
    switch (-error) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return "недопустимое имя файла или папки";
    case ERROR_NOT_READY:
        return "устройство не готово";
    case ERROR_DELETE_PENDING:
        return "файл удаляется";
    default:
        return {};
    }
}

}  // namespace detail

// Windows gives large pages only to a process holding a privilege that
// ordinary users lack.
void adviseHugePages(void*, std::size_t) noexcept {}

Result readWhole(const QString& path, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    Handle h;
    std::size_t size = 0;
    if (Result r = openForReading(path, limit, h, size); !r.ok())
        return r;
    return readOpened(h.h, size, bytes, limit);
}

Result readPieces(const QString& path, std::size_t limit, const std::function<void(std::size_t)>& begin,
                  const std::function<bool(std::string_view)>& piece)
{
    Handle h;
    std::size_t size = 0;
    if (Result r = openForReading(path, limit, h, size); !r.ok())
        return r;
    begin(size);
    // Small enough to stay in the cache between the read and the decoding.
    constexpr std::size_t kPiece = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    std::size_t total = 0;
    for (;;) {
        std::size_t got = 0;
        if (!readSome(h.h, buffer.get(), kPiece, got))
            return win32Failure(Status::ReadFailed, ::GetLastError());
        if (got == 0)
            return {};
        total += got;
        if (total > limit)
            return detail::tooLarge(limit);
        if (!piece(std::string_view(buffer.get(), got)))
            return {};
    }
}

namespace {

// What a path to be written leads to. A symbolic link is written through:
// the file it leads to is replaced and the link stays, as on POSIX. (Making
// links on Windows takes a privilege or the developer mode, so no owners are
// compared; a link to no file is refused rather than replaced by a file.)
struct Target {
    std::wstring path;
    bool exists = false;
    DWORD attributes = 0;
};

Result resolveForWriting(const std::wstring& path, Target& t)
{
    t.path = path;
    const DWORD own = ::GetFileAttributesW(path.c_str());
    if (own == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = ::GetLastError();
        // No file yet: made new. A folder on the way that is missing fails
        // when the temporary file is made.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return {};
        return win32Failure(Status::OpenFailed, code);
    }
    if (own & FILE_ATTRIBUTE_DIRECTORY)
        return detail::systemFailure(Status::NotRegular, EISDIR);
    // Opened for its attributes only, which no other program's sharing
    // refuses; through links, to what they lead to.
    Handle h(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid())
        return win32Failure(Status::OpenFailed, ::GetLastError());
    if (::GetFileType(h.h) != FILE_TYPE_DISK)
        return detail::failed(Status::NotRegular, "not a regular file");
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h.h, &info))
        return win32Failure(Status::OpenFailed, ::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return detail::systemFailure(Status::NotRegular, EISDIR);
    t.exists = true;
    t.attributes = info.dwFileAttributes;
    if (own & FILE_ATTRIBUTE_REPARSE_POINT) {
        std::wstring final(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = ::GetFinalPathNameByHandleW(h.h, final.data(), static_cast<DWORD>(final.size()),
                                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
            if (n == 0)
                return win32Failure(Status::OpenFailed, ::GetLastError());
            if (n < final.size()) {
                final.resize(n);
                break;
            }
            final.resize(n);
        }
        t.path = final;
    }
    return {};
}

// A save holds this byte of its temporary file locked from making it to
// renaming it, so that another save of the same file leaves it alone. The
// system drops the lock when the process dies. Far past any content.
constexpr unsigned long long kLiveByte = 1ull << 40;

bool lockLiveByte(HANDLE h)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(kLiveByte & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(kLiveByte >> 32);
    return ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// Sets the attributes of an open file; the times stay as they are.
bool setAttributes(HANDLE h, DWORD attributes)
{
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Deletes an open file once it is closed; a read-only one loses that first,
// as Windows deletes no read-only file.
void deleteOnClose(HANDLE h, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        setAttributes(h, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;
    ::SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
}

// Removes what a killed save of `name` left in `folder`: our own names only,
// only plain files (no folder, no link, no second name of another file), and
// none that a save running now holds.
void removeLeftovers(const std::wstring& folder, const std::string& name)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE find = ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                           nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return;  // a folder that cannot be listed keeps them
    std::vector<std::wstring> found;
    do {
        if (!(entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            && detail::isOurTempName(name, utf8(entry.cFileName)))
            found.emplace_back(entry.cFileName);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    for (const std::wstring& leftover : found) {
        Handle h(::CreateFileW((folder + leftover).c_str(), GENERIC_READ | FILE_WRITE_ATTRIBUTES | DELETE, kShareAll,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info{};
        if (!h.valid() || ::GetFileType(h.h) != FILE_TYPE_DISK || !::GetFileInformationByHandle(h.h, &info)
            || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            || info.nNumberOfLinks != 1 || !lockLiveByte(h.h))
            continue;
        deleteOnClose(h.h, info.dwFileAttributes);
    }
}

bool writeAll(HANDLE h, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const DWORD size = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t(1) << 24));
        DWORD put = 0;
        if (!::WriteFile(h, bytes.data() + done, size, &put, nullptr))
            return false;
        if (put == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += put;
    }
    return true;
}

// Whether another program holds `path` open without letting it be
// replaced, which Windows may report as a plain "access denied".
bool heldOpen(const std::wstring& path)
{
    Handle h(
        ::CreateFileW(path.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !h.valid() && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Renames the temporary file over the target. A virus scanner or an indexer
// that opened either file a moment ago refuses the rename for that moment:
// it is tried again a few times within about a third of a second.
bool renameOver(const std::wstring& from, const std::wstring& to)
{
    for (const DWORD wait : {20, 50, 100, 200}) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD code = ::GetLastError();
        if (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)
            return false;
        ::Sleep(wait);
    }
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The attributes a replaced file keeps, as it keeps its mode on POSIX.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                                  | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

}  // namespace

// The temporary file is renamed over the old one with MoveFileExW rather
// than swapped in with ReplaceFileW: the rename is one step that either
// happens or not, while ReplaceFileW can fail half-way with the old file
// moved aside; the attributes it would carry over are carried here instead.
//
// A read-only file in a folder the user may write is replaced and stays
// read-only, as a file of mode 0444 is on POSIX: the attribute guards the
// file against changes by mistake, and saving it in Lexor is no mistake.
//
// There is no write in place on Windows: when the folder refuses the
// temporary file, the save fails and the old file stays.
Result writeWhole(const QString& path, std::string_view bytes)
{
    Target target;
    if (Result r = resolveForWriting(widePath(path), target); !r.ok())
        return r;
    const std::size_t cut = target.path.find_last_of(L"\\:");
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : target.path.substr(0, cut + 1);
    const std::string name = utf8(target.path.substr(cut == std::wstring::npos ? 0 : cut + 1));
    removeLeftovers(folder, name);

    std::mt19937_64 random(std::random_device{}());
    Handle temp;
    std::wstring tempPath;
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && !temp.valid(); ++attempt) {
        tempPath = folder + wide(detail::tempName(name, random));
        // Not shared for writing: nobody writes into it half made. Shared
        // for deleting, which the rename below needs with the file open.
        temp.h = ::CreateFileW(tempPath.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (!temp.valid() && (error = ::GetLastError()) != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (!temp.valid()) {
        if (target.exists && errnoOf(error) == EACCES)
            return detail::failed(Status::OpenFailed, std::string(detail::kNoTemporaryFile), EACCES);
        return win32Failure(Status::OpenFailed, error);
    }
    lockLiveByte(temp.h);
    detail::step(Step::TempCreated);
    DWORD tempAttributes = FILE_ATTRIBUTE_NORMAL;
    const auto fail = [&](DWORD code) {
        deleteOnClose(temp.h, tempAttributes);
        return win32Failure(Status::WriteFailed, code);
    };
    if (!writeAll(temp.h, bytes) || !::FlushFileBuffers(temp.h))
        return fail(::GetLastError());
    detail::step(Step::TempWritten);
    const DWORD kept = target.attributes & kKeptAttributes;
    if (target.exists && kept != 0) {
        if (!setAttributes(temp.h, kept))
            return fail(::GetLastError());
        tempAttributes = kept;
    }
    // Windows replaces no read-only file: the old one loses the attribute
    // for the rename, and gets it back should the rename fail.
    const bool readOnly = target.exists && (target.attributes & FILE_ATTRIBUTE_READONLY);
    if (readOnly && !::SetFileAttributesW(target.path.c_str(), target.attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        return fail(::GetLastError());
    if (!renameOver(tempPath, target.path)) {
        DWORD code = ::GetLastError();
        if (readOnly)
            ::SetFileAttributesW(target.path.c_str(), target.attributes);
        if ((code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) && heldOpen(target.path))
            code = ERROR_SHARING_VIOLATION;
        return fail(code);
    }
    detail::step(Step::Replaced);
    return {};
}

// Nothing to finish: no write in place is ever begun on Windows.
void finishInterruptedWrites() {}

}  // namespace lexor::fileio
