// The write in place, with its journal, on POSIX systems.
#include "posix.h"

#include <QCryptographicHash>
#include <QStandardPaths>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace lexor::fileio::detail {

namespace {

constexpr std::string_view kMagic = "lexor in-place journal 1\n";
constexpr std::string_view kSuffix = ".journal";

// Not a guard against anyone: tells a file whose new content was written
// whole from one torn on the way.
std::uint64_t contentHash(std::string_view s)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < s.size(); ++i)
        h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001B3ull;
    return h;
}

std::optional<std::string> realPathOf(const std::string& path)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return std::nullopt;
    std::string real = resolved;
    std::free(resolved);
    return real;
}

std::string journalPath(const std::string& folder, const std::string& realPath)
{
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(realPath), QCryptographicHash::Sha256);
    return folder + "/" + hash.toHex().left(32).toStdString() + std::string(kSuffix);
}

// Without the old content kept, a write in place is not begun at all.
Result noBackup(int error)
{
    return failed(Status::NoBackup,
                  std::string("cannot keep the old content in the state folder first: ") + std::strerror(error), error);
}

// The state folder, made private to the user when it is made.
Result makeStateFolder(std::string& folder)
{
    const std::optional<std::string> f = stateFolder();
    if (!f)
        return noBackup(ENOENT);
    folder = *f;
    std::string partial;
    std::size_t from = 1;
    for (;;) {
        const std::size_t slash = folder.find('/', from);
        partial = folder.substr(0, slash);
        if (::mkdir(partial.c_str(), slash == std::string::npos ? 0700 : 0755) != 0 && errno != EEXIST)
            return noBackup(errno);
        if (slash == std::string::npos)
            break;
        from = slash + 1;
    }
    return {};
}

struct Journal {
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint64_t newSize = 0;
    std::uint64_t newHash = 0;
    std::string path;
    std::string_view old;
};

std::string header(const Journal& j, std::size_t oldSize)
{
    char line[160];
    std::snprintf(line, sizeof line, "%ju %ju %zu %" PRIu64 " %" PRIu64 " %zu\n", static_cast<std::uintmax_t>(j.dev),
                  static_cast<std::uintmax_t>(j.ino), oldSize, j.newSize, j.newHash, j.path.size());
    return std::string(kMagic) + line + j.path + "\n";
}

bool parse(const std::string& bytes, Journal& j)
{
    if (bytes.compare(0, kMagic.size(), kMagic) != 0)
        return false;
    const std::size_t lineEnd = bytes.find('\n', kMagic.size());
    if (lineEnd == std::string::npos)
        return false;
    std::uintmax_t dev = 0, ino = 0;
    std::size_t oldSize = 0, pathSize = 0;
    if (std::sscanf(bytes.c_str() + kMagic.size(), "%ju %ju %zu %" SCNu64 " %" SCNu64 " %zu", &dev, &ino, &oldSize,
                    &j.newSize, &j.newHash, &pathSize)
        != 6)
        return false;
    const std::size_t pathAt = lineEnd + 1;
    if (pathSize > bytes.size() - pathAt || bytes.size() - pathAt - pathSize != oldSize + 1)
        return false;
    j.dev = static_cast<dev_t>(dev);
    j.ino = static_cast<ino_t>(ino);
    j.path = bytes.substr(pathAt, pathSize);
    j.old = std::string_view(bytes).substr(pathAt + pathSize + 1);
    return true;
}

// Whether the file holds exactly what the interrupted write was to put there.
bool holdsNewContent(int fd, const struct stat& st, const Journal& j)
{
    if (static_cast<std::uint64_t>(st.st_size) != j.newSize)
        return false;
    std::string now;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !readOpened(fd, static_cast<std::size_t>(st.st_size), now, SIZE_MAX - 1).ok())
        return false;
    return now.size() == j.newSize && contentHash(now) == j.newHash;
}

Result putBack(int fd, std::string_view old)
{
    if (writeAllAt(fd, old) && ::ftruncate(fd, static_cast<off_t>(old.size())) == 0 && ::fsync(fd) == 0)
        return {};
    return systemFailure(Status::WriteFailed, errno);
}

// Settles one journal, already opened as `jd` and locked.
Result settle(const std::string& journal, int jd)
{
    struct stat js {};
    if (::fstat(jd, &js) != 0)
        return systemFailure(Status::ReadFailed, errno);
    std::string bytes;
    if (Result r = readOpened(jd, static_cast<std::size_t>(js.st_size), bytes, SIZE_MAX - 1); !r.ok())
        return r;
    Journal j;
    Descriptor fd;
    struct stat st {};
    // A journal not of this form was never made whole (it is made under
    // another name and linked here once written): nothing to settle.
    if (parse(bytes, j)) {
        const Result opened = openRegular(j.path, O_RDWR | O_NOFOLLOW, fd, st);
        // A file that cannot be written now keeps its journal for later.
        if (!opened.ok() && opened.status != Status::Missing)
            return opened;
        // A file gone or replaced since has nothing left to put back.
        if (opened.ok() && st.st_dev == j.dev && st.st_ino == j.ino && !holdsNewContent(fd.fd, st, j)) {
            if (Result r = putBack(fd.fd, j.old); !r.ok())
                return r;
        }
    }
    ::unlink(journal.c_str());
    syncFolder(journal.substr(0, journal.rfind('/')));
    return {};
}

// Opens and locks the journal at `journal`; -1 when there is none or a live
// writer holds it.
int lockJournal(const std::string& journal)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int jd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (jd < 0)
            return -1;
        if (::flock(jd, LOCK_EX | LOCK_NB) != 0) {
            ::close(jd);
            return -1;
        }
        // The writer may have ended and taken it away between the open and
        // the lock: then it is another file, or none.
        struct stat a = {}, b = {};
        if (::fstat(jd, &a) == 0 && ::stat(journal.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino
            && S_ISREG(a.st_mode))
            return jd;
        ::close(jd);
    }
    return -1;
}

// Journals still being made when their writer was killed: nothing was
// written in place yet, so they are only taken away, unless a writer holds
// one. `prefix`: the name of one file's journal, or empty for all.
void removeUnfinished(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::string> found;
    const std::string marker = std::string(kSuffix) + ".";
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.substr(0, prefix.size()) == prefix && name.find(marker) != std::string_view::npos)
            found.push_back(folder + "/" + std::string(name));
    }
    ::closedir(dir);
    for (const std::string& made : found) {
        Descriptor d;
        d.fd = ::open(made.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (d.fd >= 0 && ::flock(d.fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(made.c_str());
    }
}

}  // namespace

std::optional<std::string> stateFolder()
{
#if defined(__linux__) || defined(__unix__)
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/lexor";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/lexor";
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir) + "/.local/state/lexor";
    return std::nullopt;
#else
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    return data.toStdString() + "/lexor/state";
#endif
}

Result writeInPlaceJournalled(const std::string& path, Descriptor& d, const struct stat& st, const std::string& old,
                              std::string_view bytes)
{
    std::string folder;
    if (Result r = makeStateFolder(folder); !r.ok())
        return r;
    const std::optional<std::string> real = realPathOf(path);
    if (!real)
        return systemFailure(Status::OpenFailed, errno);
    const std::string journal = journalPath(folder, *real);

    // The journal is written under a name of its own and linked into place
    // only once whole, so a journal that exists is always complete. It stays
    // locked while this copy writes: a reader of the file then leaves it be.
    Journal j;
    j.dev = st.st_dev;
    j.ino = st.st_ino;
    j.newSize = bytes.size();
    j.newHash = contentHash(bytes);
    j.path = *real;
    removeUnfinished(folder, journal.substr(folder.size() + 1) + ".");
    Descriptor jd;
    std::string made;
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100 && jd.fd < 0; ++attempt) {
        made = journal + "." + std::to_string(random() % 1000000000);
        jd.fd = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (jd.fd < 0 && errno != EEXIST)
            return noBackup(errno);
    }
    if (jd.fd < 0)
        return noBackup(EEXIST);
    const bool locked = ::flock(jd.fd, LOCK_EX) == 0;
    step(Step::JournalStarted);
    const std::string head = header(j, old.size());
    bool whole = locked && writeAllAt(jd.fd, head) && writeAllAt(jd.fd, old, static_cast<off_t>(head.size()));
    int error = errno;
    if (whole && ::fsync(jd.fd) != 0) {
        error = errno;
        whole = false;
    }
    if (whole && ::link(made.c_str(), journal.c_str()) != 0) {
        // EEXIST: another copy is writing this file in place right now, or
        // an older journal could not be settled.
        error = errno == EEXIST ? EBUSY : errno;
        whole = false;
    }
    ::unlink(made.c_str());
    if (!whole)
        return error == EBUSY ? systemFailure(Status::WriteFailed, error) : noBackup(error);
    syncFolder(folder);
    step(Step::JournalMade);

    if (writeAllAt(d.fd, bytes, 0, true) && ::ftruncate(d.fd, static_cast<off_t>(bytes.size())) == 0
        && ::fsync(d.fd) == 0) {
        step(Step::InPlaceWritten);
        ::unlink(journal.c_str());
        syncFolder(folder);
        return {};
    }
    error = errno;
    // The old content goes back now; should that fail too, the journal
    // stays and the next start or access puts it back.
    if (putBack(d.fd, old).ok()) {
        ::unlink(journal.c_str());
        syncFolder(folder);
    }
    return systemFailure(Status::WriteFailed, error);
}

Result recoverInPlace(const std::string& path)
{
    const std::optional<std::string> folder = stateFolder();
    if (!folder)
        return {};
    const std::optional<std::string> real = realPathOf(path);
    if (!real)
        return {};
    const std::string journal = journalPath(*folder, *real);
    struct stat js {};
    if (::lstat(journal.c_str(), &js) != 0)
        return {};  // the common case: one failed lstat
    const int jd = lockJournal(journal);
    if (jd < 0)
        return {};
    Result r = settle(journal, jd);
    ::close(jd);
    return r;
}

}  // namespace lexor::fileio::detail

namespace lexor::fileio {

void finishInterruptedWrites()
{
    const std::optional<std::string> folder = detail::stateFolder();
    if (!folder)
        return;
    DIR* dir = ::opendir(folder->c_str());
    if (!dir)
        return;
    std::vector<std::string> journals;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name.size() > detail::kSuffix.size()
            && name.substr(name.size() - detail::kSuffix.size()) == detail::kSuffix)
            journals.push_back(*folder + "/" + std::string(name));
    }
    ::closedir(dir);
    detail::removeUnfinished(*folder, "");
    for (const std::string& journal : journals) {
        const int jd = detail::lockJournal(journal);
        if (jd < 0)
            continue;
        (void)detail::settle(journal, jd);
        ::close(jd);
    }
}

}  // namespace lexor::fileio
