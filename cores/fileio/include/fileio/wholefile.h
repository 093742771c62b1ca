// The one way the program and its tools read and replace whole files: only
// regular files, at most a given size, replaced atomically. Paths are
// QString; they become the system's bytes (QFile::encodeName, or UTF-16 on
// Windows) only where the system is called. Bytes are never translated:
// a file saved on one system reads the same on the other.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QString>

namespace lexor::fileio {

enum class Status {
    Ok,
    Missing,     // no such file (ENOENT, or a path below a file)
    OpenFailed,  // the system refused to open it
    NotRegular,  // a folder, FIFO, device or socket: refused without opening it for long
    TooLarge,    // a regular file over the caller's limit
    ReadFailed,
    WriteFailed,
    ForeignLink,  // a symbolic link to write through whose owner is not its target's
    NoBackup,     // a write in place refused: the old content could not be kept first
};

struct Result {
    Status status = Status::Ok;
    std::string reason;  // the system's reason, or why the file was refused
    int error = 0;       // the system's error number behind it, if any
    bool ok() const { return status == Status::Ok; }
};

// The reason of a failure in Russian, for the program's messages: the
// common system reasons in words of their own, the rest as the system
// gives them.
std::string russianReason(const Result& result);
std::string russianSystemReason(int error);

// Asks the system to back a large, not yet touched buffer with huge pages:
// far fewer page faults when it is first written.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// An allocator whose resize() leaves new elements uninitialised: a buffer
// about to be overwritten (a file read into it, text decoded into it) costs
// no pass that fills it with zeros first.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        T* p = std::allocator<T>::allocate(n);
        adviseHugePages(p, n * sizeof(T));
        return p;
    }
    template <typename U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A file's bytes, read without filling the buffer first.
using Bytes = std::vector<char, UninitialisedAllocator<char>>;

inline std::string_view view(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

// Reads the whole of `path` into `bytes`. Anything but a regular file (a
// folder, FIFO, device, socket) is refused as NotRegular without waiting on
// it; a file over `limit` bytes, or one that grows past it while being
// read, is refused as TooLarge. On failure `bytes` is left empty.
Result readWhole(const QString& path, std::string& bytes, std::size_t limit);

// Reads `path` piece by piece through one small buffer, for a reader that
// decodes as it goes and keeps no copy of the file: same refusals as
// readWhole. `begin` gets the size the system reports (a hint only: files
// in /proc report 0, files may grow) before the first piece; `piece` gets
// each piece read and returns false when the rest is not needed. A read
// error or the limit can come after some pieces have been taken.
Result readPieces(const QString& path, std::size_t limit, const std::function<void(std::size_t sizeHint)>& begin,
                  const std::function<bool(std::string_view piece)>& piece);

// Replaces `path` by `bytes`, or creates it: a temporary file beside it,
// named "NAME.XXXXXX", is written and renamed over it, so a failure leaves
// the old file as it was. The file keeps its mode, and its owner and group
// where the process may set them. Such temporary files that a killed save
// left behind are removed on the next save of the same file.
// Refuses a target that exists and is no regular file (device, FIFO, folder)
// as NotRegular, a symbolic link loop as OpenFailed, and a symbolic link
// (or chain of them) whose owner is not the owner of the file it leads to as
// ForeignLink, as the kernel's protected-symlinks rule does in shared folders.
// On POSIX a write past the file size limit (ulimit -f) fails with EFBIG: the first
// save sets SIGXFSZ to be ignored where it was left at its default.
// When the folder does not let a temporary file be made but the file itself
// is writable, the file is written in place instead, its old content kept
// in the user's state folder until the new one is in (see inplace_posix.cpp).
// On Windows: links are followed without comparing owners, a read-only file
// is replaced and stays read-only, a file that another program holds open
// fails with EBUSY, and there is no write in place (the save fails).
Result writeWhole(const QString& path, std::string_view bytes);

// Settles every write in place that a killed process left unfinished: the
// file gets back its old content, unless the new one was already in whole.
// Called once at start; reading or writing such a file settles it as well.
void finishInterruptedWrites();

// The steps of a replace, for tests that end the process at each of them.
enum class Step {
    TempCreated,     // the temporary file exists, still empty
    TempWritten,     // it holds the new content, not yet renamed
    Replaced,        // renamed over the file
    JournalStarted,  // in place: the copy of the old content begun, not yet whole
    JournalMade,     // in place: the old content is kept, nothing written yet
    InPlacePiece,    // in place: one more piece of the new content written
    InPlaceWritten,  // in place: all written, the old content still kept
};
void setStepHookForTests(void (*hook)(Step));

// "1 MiB", "1 GiB": a limit as the messages name it.
std::string sizeText(std::size_t bytes);

}  // namespace lexor::fileio
