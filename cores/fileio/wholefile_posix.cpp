// Reading and replacing whole files with POSIX calls.
#include "fileio/wholefile.h"

#include "posix.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lexor::fileio {

namespace detail {

std::string systemReason(int error) { return std::strerror(error); }

std::string ownRussianReason(int error)
{
    switch (error) {
    case EDQUOT:
        return "на диске нет места";
    case EBUSY:
    case ETXTBSY:
        return "файл занят";
    case ESTALE:
        return "устаревший дескриптор сетевого файла";
    default:
        return {};
    }
}

Descriptor::~Descriptor()
{
    if (fd >= 0)
        ::close(fd);
}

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

bool writeAllAt(int fd, std::string_view bytes, off_t offset, bool inPlace)
{
    // Pieces of 1 MiB: a kill between two of them is a step the tests take.
    constexpr std::size_t kPiece = std::size_t(1) << 20;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t size = std::min(kPiece, bytes.size() - done);
        const ssize_t put = ::pwrite(fd, bytes.data() + done, size, offset + static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
        if (inPlace)
            step(Step::InPlacePiece);
    }
    return true;
}

Result readOpened(int fd, std::size_t sizeHint, std::string& bytes, std::size_t limit)
{
    return readToEnd(sizeHint, bytes, limit, [fd](char* into, std::size_t room, std::size_t& got) -> Result {
        for (;;) {
            const ssize_t n = ::read(fd, into, room);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return systemFailure(Status::ReadFailed, errno);
            got = static_cast<std::size_t>(n);
            return {};
        }
    });
}

void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace detail

using namespace detail;

namespace {

// Old content of a file written in place, read before it is overwritten.
Result writeInPlace(const std::string& path, std::string_view bytes)
{
    Descriptor d;
    struct stat st {};
    if (Result r = openRegular(path, O_RDWR | O_NOFOLLOW, d, st); !r.ok())
        return r;
    std::string old;
    if (Result r = readOpened(d.fd, static_cast<std::size_t>(st.st_size), old, SIZE_MAX - 1); !r.ok())
        return failed(Status::WriteFailed, r.reason, r.error);
    return writeInPlaceJournalled(path, d, st, old, bytes);
}

}  // namespace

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

namespace {

// A regular file opened for reading, refused when the system says it is
// larger than `limit`.
// The path as the system calls take it; everything below works on these bytes.
std::string systemName(const QString& path) { return QFile::encodeName(path).toStdString(); }

Result openForReading(const std::string& path, std::size_t limit, Descriptor& d, struct stat& st)
{
    // A write in place that was cut short is settled before anyone reads
    // the file: it then holds its old content or its new one.
    if (Result r = recoverInPlace(path); !r.ok())
        return failed(Status::OpenFailed, r.reason, r.error);
    if (Result r = openRegular(path, O_RDONLY, d, st); !r.ok())
        return r;
    if (static_cast<unsigned long long>(st.st_size) > limit)
        return tooLarge(limit);
    return {};
}

}  // namespace

Result readWhole(const QString& path, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    Descriptor d;
    struct stat st {};
    if (Result r = openForReading(systemName(path), limit, d, st); !r.ok())
        return r;
    return readOpened(d.fd, static_cast<std::size_t>(st.st_size), bytes, limit);
}

Result readPieces(const QString& path, std::size_t limit, const std::function<void(std::size_t)>& begin,
                  const std::function<bool(std::string_view)>& piece)
{
    Descriptor d;
    struct stat st {};
    if (Result r = openForReading(systemName(path), limit, d, st); !r.ok())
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
            return tooLarge(limit);
        if (!piece(std::string_view(buffer.get(), static_cast<std::size_t>(got))))
            return {};
    }
}

namespace {

// A write past the file size limit (ulimit -f) is an error to report, like
// a full disk, not a signal that ends the process in the middle of it.
// Looked at on every save: cheap, and it holds however the signal was set
// since.
void ignoreFileSizeSignal()
{
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGXFSZ, SIG_IGN);
}

std::string folderPart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string namePart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What a path to be written leads to: the file at the end of its symbolic
// links, if any. A link is followed only when its owner is the owner of that
// file (for a link to no file yet: the process's own user), so nobody is
// led to write a file of another user through a link planted for it.
struct Target {
    std::string path;
    bool exists = false;
    struct stat st {};
};

Result resolveForWriting(const std::string& path, Target& t)
{
    std::vector<uid_t> linkOwners;
    t.path = path;
    for (;;) {
        struct stat ls {};
        if (::lstat(t.path.c_str(), &ls) != 0) {
            if (errno != ENOENT)
                return systemFailure(Status::OpenFailed, errno);  // a file as folder, no access
            break;
        }
        if (!S_ISLNK(ls.st_mode)) {
            t.exists = true;
            t.st = ls;
            break;
        }
        if (linkOwners.size() >= 40)
            return systemFailure(Status::OpenFailed, ELOOP);
        linkOwners.push_back(ls.st_uid);
        std::string target(static_cast<std::size_t>(std::max<off_t>(ls.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(t.path.c_str(), target.data(), target.size());
        if (n < 0)
            return systemFailure(Status::OpenFailed, errno);
        if (static_cast<std::size_t>(n) >= target.size())
            return systemFailure(Status::OpenFailed, ENAMETOOLONG);
        target.resize(static_cast<std::size_t>(n));
        t.path = target.front() == '/' ? target : folderPart(t.path) + "/" + target;
    }
    if (t.exists && !S_ISREG(t.st.st_mode))
        return notRegular(t.st.st_mode);
    const uid_t owner = t.exists ? t.st.st_uid : ::geteuid();
    for (const uid_t linkOwner : linkOwners)
        if (linkOwner != owner)
            return failed(Status::ForeignLink, "a symbolic link to a file of another owner");
    return {};
}

// Removes what a killed save of `name` left in `folder`: our own names only,
// only regular files of this user, and none that a save running now holds.
void removeLeftovers(const std::string& folder, const std::string& name)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;  // a folder that cannot be listed keeps them
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(dir))
        if (isOurTempName(name, e->d_name))
            found.emplace_back(e->d_name);
    ::closedir(dir);
    for (const std::string& entry : found) {
        const std::string path = folder + "/" + entry;
        Descriptor d;
        d.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st {};
        if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1
            || ::flock(d.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlink(path.c_str());
    }
}

// The new file takes the old one's owner and group where the process may
// give them (root, or a group the user is in), then its mode: chown clears
// set-user-ID bits, and the mode is never wider than the old file's.
void keepOwnerAndMode(int fd, const struct stat& old)
{
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
        // Failing both keeps the user's own ownership, which is all an
        // unprivileged process can give.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        }
    }
    ::fchmod(fd, old.st_mode & 0777);
}

}  // namespace

Result writeWhole(const QString& path, std::string_view bytes)
{
    ignoreFileSizeSignal();
    Target target;
    if (Result r = resolveForWriting(systemName(path), target); !r.ok())
        return r;
    if (target.exists) {
        if (Result r = recoverInPlace(target.path); !r.ok())
            return failed(Status::OpenFailed, r.reason, r.error);
    }
    const std::string folder = folderPart(target.path);
    const std::string name = namePart(target.path);
    removeLeftovers(folder, name);

    // Made private and locked: a save of the same file running in another
    // copy leaves it alone, and nobody reads it half written.
    std::mt19937_64 random(std::random_device{}());
    Descriptor d;
    std::string temp;
    for (int attempt = 0; attempt < 100 && d.fd < 0; ++attempt) {
        temp = folder + "/" + tempName(name, random);
        // A new file is made as any would be (0666 less the umask); a file
        // replaced gets the old one's mode once its owner is set.
        d.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      target.exists ? 0600 : 0666);
        if (d.fd < 0 && errno != EEXIST)
            break;
    }
    if (d.fd < 0) {
        const int error = errno;
        // The folder refuses a new file but the file itself may be writable.
        if (target.exists && (error == EACCES || error == EPERM))
            return writeInPlace(target.path, bytes);
        return systemFailure(Status::OpenFailed, error);
    }
    ::flock(d.fd, LOCK_EX | LOCK_NB);
    step(Step::TempCreated);
    if (target.exists)
        keepOwnerAndMode(d.fd, target.st);
    const bool written = writeAllAt(d.fd, bytes) && ::fsync(d.fd) == 0;
    if (!written) {
        const int error = errno;
        ::unlink(temp.c_str());
        return systemFailure(Status::WriteFailed, error);
    }
    step(Step::TempWritten);
    if (::rename(temp.c_str(), target.path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return systemFailure(Status::WriteFailed, error);
    }
    step(Step::Replaced);
    syncFolder(folder);
    return {};
}

}  // namespace lexor::fileio
