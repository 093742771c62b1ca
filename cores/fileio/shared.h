// Inside the file library: what the reader and the writer of every system
// share, and the few things each system's file gives the shared code.
#pragma once

#include "fileio/wholefile.h"

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <string_view>

namespace lexor::fileio::detail {

Result failed(Status status, std::string reason, int error = 0);
Result systemFailure(Status status, int error);
Result tooLarge(std::size_t limit);

// Reads to the end through `readSome`, which puts at most `room` bytes at
// `into` and says how many in `got` (0 at the end), or fails. `bytes` grows
// from `sizeHint`, a hint only (files in /proc report 0, files may grow),
// up to one byte past `limit`: a file that reaches it is TooLarge. On
// failure `bytes` is left empty.
using ReadSome = std::function<Result(char* into, std::size_t room, std::size_t& got)>;
Result readToEnd(std::size_t sizeHint, std::string& bytes, std::size_t limit, const ReadSome& readSome);

void step(Step s);

// Temporary files are named "NAME.XXXXXX"; `name` is the file's name in
// UTF-8, so that a save on either system names them alike.
std::string tempName(const std::string& name, std::mt19937_64& random);
// Whether `entry` is a temporary file that a save of `name` made.
bool isOurTempName(const std::string& name, std::string_view entry);

// Why a file was not replaced when its folder refuses the temporary file a
// safe replace needs, on a system where no write in place stands in for it.
inline constexpr std::string_view kNoTemporaryFile =
    "the folder does not allow the temporary file a safe replace needs";

// Given by each system's file.
// The system's own words for `error`.
std::string systemReason(int error);
// Russian words this system has for `error` of its own (where the common
// ones do not fit, or for errors only it has); empty when it has none.
std::string ownRussianReason(int error);

}  // namespace lexor::fileio::detail
