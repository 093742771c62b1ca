// Inside the file library on POSIX systems: the journal that makes a write
// in place recoverable, and the small pieces the reader and the writer share.
#pragma once

#include "shared.h"

#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace lexor::fileio::detail {

struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();
};

// Opens a regular file without waiting on it (see the source).
Result openRegular(const std::string& path, int flags, Descriptor& d, struct stat& st);
Result readOpened(int fd, std::size_t sizeHint, std::string& bytes, std::size_t limit);

// Writes all of `bytes` at `offset`, in pieces; each piece is a step of
// the in-place write for the test hook when `inPlace`.
bool writeAllAt(int fd, std::string_view bytes, off_t offset = 0, bool inPlace = false);

// Makes a rename or a new name in `folder` last through a crash.
void syncFolder(const std::string& folder);

// Where the journals of writes in place are kept; nullopt when the user has
// no folder of their own.
std::optional<std::string> stateFolder();

// Writes `bytes` in place over the regular file `path` (opened as `d`,
// holding `old`), keeping `old` in a journal until the new content is safe.
Result writeInPlaceJournalled(const std::string& path, Descriptor& d, const struct stat& st, const std::string& old,
                              std::string_view bytes);

// Puts back the old content of `path`, or drops its journal when the new
// content had been written whole, should a write in place of it have been
// interrupted. A journal held by a copy still writing is left alone.
Result recoverInPlace(const std::string& path);

}  // namespace lexor::fileio::detail
