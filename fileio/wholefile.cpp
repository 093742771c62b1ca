#include "fileio/wholefile.h"

#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexor::fileio {

namespace {

std::string systemReason(int error) { return std::strerror(error); }

Result failed(Status status, std::string reason, int error = 0) { return {status, std::move(reason), error}; }

Result systemFailure(Status status, int error) { return failed(status, systemReason(error), error); }

// A path below a file names no file either.
Result openError(int error)
{
    return systemFailure(error == ENOENT || error == ENOTDIR ? Status::Missing : Status::OpenFailed, error);
}

// What a path that exists but is no regular file is refused with.
Result notRegular(mode_t mode)
{
    if (S_ISDIR(mode))
        return systemFailure(Status::NotRegular, EISDIR);
    return failed(Status::NotRegular, "not a regular file");
}

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Opens without waiting: O_NONBLOCK keeps a FIFO without a writer from
// blocking the open, and the checks after it never read from one.
// `stat` first, so that a device is not even opened; fstat again on what was
// opened, since the path may have changed in between.
Result openRegular(const std::string& path, int flags, Descriptor& d, struct stat& st)
{
    if (::stat(path.c_str(), &st) != 0)
        return openError(errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    d.fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (d.fd < 0)
        return openError(errno);
    if (::fstat(d.fd, &st) != 0)
        return systemFailure(Status::OpenFailed, errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(st.st_mode);
    return {};
}

bool writeAllAt(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

Result readOpened(int fd, std::size_t sizeHint, std::string& bytes, std::size_t limit)
{
    // The size is a hint only: files in /proc report 0, and files may grow.
    std::size_t have = 0;
    bytes.resize(sizeHint > 0 ? sizeHint + 1 : std::min<std::size_t>(64 * 1024, limit + 1));
    for (;;) {
        if (have == bytes.size()) {
            if (have > limit)
                break;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            bytes.clear();
            return systemFailure(Status::ReadFailed, error);
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    if (have > limit) {
        bytes.clear();
        return failed(Status::TooLarge, "larger than " + sizeText(limit));
    }
    bytes.resize(have);
    return {};
}

std::string folderOf(const std::string& path)
{
    // The temporary file goes beside the file a symbolic link leads to.
    std::string real = path;
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        real = resolved;
        std::free(resolved);
    }
    const std::size_t slash = real.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : real.substr(0, slash);
}

// The one case where no atomic replace is possible: the file may be written
// but its folder may not, so no temporary file can be made beside it (a
// lexor.ini or dictionary in a folder the user was given only the file of).
// Refusing would lose every save there. The old content is read first and
// the file is not truncated before the new content is in: should the write
// fail, the old content goes back into the blocks it still owns.
Result writeInPlace(const std::string& path, std::string_view bytes)
{
    Descriptor d;
    struct stat st {};
    if (Result r = openRegular(path, O_RDWR, d, st); !r.ok())
        return r;
    std::string old;
    if (Result r = readOpened(d.fd, static_cast<std::size_t>(st.st_size), old, SIZE_MAX - 1); !r.ok())
        return failed(Status::WriteFailed, r.reason, r.error);
    if (writeAllAt(d.fd, bytes) && ::ftruncate(d.fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(d.fd) == 0)
        return {};
    const int error = errno;
    // Best effort: the error that counts is the one of the new content.
    if (writeAllAt(d.fd, old) && ::ftruncate(d.fd, static_cast<off_t>(old.size())) == 0)
        ::fsync(d.fd);
    return systemFailure(Status::WriteFailed, error);
}

}  // namespace

std::string russianSystemReason(int error)
{
    switch (error) {
    case ENOENT:
        return "нет такого файла или папки";
    case EACCES:
    case EPERM:
        return "доступ запрещён";
    case EISDIR:
        return "это папка";
    case ENOTDIR:
        return "часть пути не является папкой";
    case ENOSPC:
    case EDQUOT:
        return "на диске нет места";
    case EROFS:
        return "файловая система доступна только для чтения";
    case EFBIG:
        return "файл слишком велик";
    default:
        return systemReason(error);
    }
}

std::string russianReason(const Result& result)
{
    if (result.error != 0)
        return russianSystemReason(result.error);
    if (result.status == Status::NotRegular)
        return "это не обычный файл";
    if (result.status == Status::TooLarge) {
        const std::string english = "larger than ";
        return "файл больше " + result.reason.substr(result.reason.rfind(english, 0) == 0 ? english.size() : 0);
    }
    return result.reason;
}

void adviseHugePages(void* data, std::size_t bytes) noexcept
{
    // Only the whole huge pages inside the buffer; small buffers not at all.
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (bytes < 2 * kHuge)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    constexpr std::size_t kGiB = std::size_t(1) << 30;
    if (bytes >= kGiB && bytes % kGiB == 0)
        return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

namespace {

// A regular file opened for reading, refused when the system says it is
// larger than `limit`.
Result openForReading(const std::string& path, std::size_t limit, Descriptor& d, struct stat& st)
{
    if (Result r = openRegular(path, O_RDONLY, d, st); !r.ok())
        return r;
    if (static_cast<unsigned long long>(st.st_size) > limit)
        return failed(Status::TooLarge, "larger than " + sizeText(limit));
    return {};
}

}  // namespace

Result readWhole(const std::string& path, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    Descriptor d;
    struct stat st {};
    if (Result r = openForReading(path, limit, d, st); !r.ok())
        return r;
    return readOpened(d.fd, static_cast<std::size_t>(st.st_size), bytes, limit);
}

Result readPieces(const std::string& path, std::size_t limit, const std::function<void(std::size_t)>& begin,
                  const std::function<bool(std::string_view)>& piece)
{
    Descriptor d;
    struct stat st {};
    if (Result r = openForReading(path, limit, d, st); !r.ok())
        return r;
    begin(static_cast<std::size_t>(st.st_size));
    // Small enough to stay in the cache between the read and the decoding.
    constexpr std::size_t kPiece = 64 * 1024;
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(d.fd, buffer.get(), kPiece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return systemFailure(Status::ReadFailed, errno);
        if (got == 0)
            return {};
        total += static_cast<std::size_t>(got);
        if (total > limit)
            return failed(Status::TooLarge, "larger than " + sizeText(limit));
        if (!piece(std::string_view(buffer.get(), static_cast<std::size_t>(got))))
            return {};
    }
}

Result writeWhole(const std::string& path, std::string_view bytes)
{
    // Renaming over a device, FIFO or folder would replace the node itself.
    struct stat st {};
    bool exists = false;
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return notRegular(st.st_mode);
        exists = true;
    } else if (errno != ENOENT) {
        return systemFailure(Status::OpenFailed, errno);  // a link loop, a file as folder
    }

    QSaveFile file(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    // Unbuffered: a buffered small file is only written by commit(), which
    // misses a failed flush (disk full) and renames a truncated file into place.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int error = errno;
        const std::string reason = file.errorString().toStdString();
        if (exists && ::access(folderOf(path).c_str(), W_OK) != 0 && errno == EACCES)
            return writeInPlace(path, bytes);
        return failed(Status::OpenFailed, reason, error);
    }
    const auto size = static_cast<qint64>(bytes.size());
    qint64 done = 0;
    errno = 0;
    while (done < size) {
        const qint64 put = file.write(bytes.data() + done, size - done);
        if (put <= 0)
            break;
        done += put;
    }
    if (done != size) {
        const int error = errno;
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return failed(Status::WriteFailed, reason, error);
    }
    errno = 0;
    if (!file.commit())
        return failed(Status::WriteFailed, file.errorString().toStdString(), errno);
    return {};
}

}  // namespace lexor::fileio
