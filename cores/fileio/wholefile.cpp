// The parts of the file library that need no system call: the steps for the
// tests, the names of temporary files, the reasons in Russian and the sizes
// as messages name them. Each system's calls are in wholefile_<system>.cpp.
#include "fileio/wholefile.h"

#include "shared.h"

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace lexor::fileio {

namespace {

std::atomic<void (*)(Step)> stepHook{nullptr};

// Three random letters and three that follow from NAME and those, so that a
// leftover of a killed save is told from any other file of such a name.
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// FNV-1a over "NAME.abc", whose value is then written as three base-52 digits, lowest first. The
// result depends on nothing but the arguments, so isOurTempName can compute it again from a folder
// entry alone.
std::string checkLetters(const std::string& name, std::string_view random)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : name + "." + std::string(random))
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    std::string out;
    for (int i = 0; i < 3; ++i, h /= 52)
        out += kLetters[h % 52];
    return out;
}

}  // namespace

void setStepHookForTests(void (*hook)(Step)) { stepHook = hook; }

namespace detail {

void step(Step s)
{
    // Loaded once, so the pointer tested is the one called even if another thread resets the hook
    // in between.
    if (auto hook = stepHook.load())
        hook(s);
}

Result failed(Status status, std::string reason, int error) { return {status, std::move(reason), error}; }

Result systemFailure(Status status, int error) { return failed(status, systemReason(error), error); }

Result tooLarge(std::size_t limit) { return failed(Status::TooLarge, "larger than " + sizeText(limit)); }

// `limit` must be below SIZE_MAX, or limit + 1 wraps to 0. The buffer is sized ahead of the data,
// and `have` counts the bytes really read.
Result readToEnd(std::size_t sizeHint, std::string& bytes, std::size_t limit, const ReadSome& readSome)
{
    std::size_t have = 0;
    // The spare byte lets a file that matches its hint end without a resize: a hint of 100 gives
    // 101 bytes, a read of 100 leaves room for 1, and the next read gets 0.
    bytes.resize(sizeHint > 0 ? sizeHint + 1 : std::min<std::size_t>(64 * 1024, limit + 1));
    for (;;) {
        // Growing comes before reading because a read with no room would get 0 bytes and pass for
        // the end of the file. Here the size is at most `limit`, so the new size is always larger.
        if (have == bytes.size()) {
            if (have > limit)
                break;
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
        }
        std::size_t got = 0;
        if (Result r = readSome(bytes.data() + have, bytes.size() - have, got); !r.ok()) {
            bytes.clear();
            return r;
        }
        if (got == 0)
            break;
        have += got;
    }
    // Tested after the loop because a hint above `limit` makes a buffer that can reach the end of
    // the file without ever being full.
    if (have > limit) {
        bytes.clear();
        return tooLarge(limit);
    }
    bytes.resize(have);
    return {};
}

std::string tempName(const std::string& name, std::mt19937_64& random)
{
    std::string letters;
    for (int i = 0; i < 3; ++i)
        letters += kLetters[random() % 52];
    return name + "." + letters + checkLetters(name, letters);
}

bool isOurTempName(const std::string& name, std::string_view entry)
{
    // The 7 is the dot and six letters: for "a.txt" an entry must have 12 characters. The size
    // test stands first, which keeps the index of the dot within the entry.
    if (entry.size() != name.size() + 7 || entry.substr(0, name.size()) != name || entry[name.size()] != '.')
        return false;
    const std::string_view letters = entry.substr(name.size() + 1);
    if (letters.find_first_not_of(std::string_view(kLetters, 52)) != std::string_view::npos)
        return false;
    return letters.substr(3) == checkLetters(name, letters.substr(0, 3));
}

}  // namespace detail

std::string russianSystemReason(int error)
{
    // The system's own wording goes first, so it can replace a common one below.
    if (std::string own = detail::ownRussianReason(error); !own.empty())
        return own;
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
        return "на диске нет места";
    case EROFS:
        return "файловая система доступна только для чтения";
    case EFBIG:
        return "файл слишком велик";
    case ELOOP:
        return "слишком много уровней символических ссылок (ссылки ведут по кругу)";
    case EIO:
        return "ошибка ввода-вывода";
    case EEXIST:
        return "файл с таким именем уже существует";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    case ENOMEM:
        return "недостаточно памяти";
    case ENXIO:
    case ENODEV:
        return "нет такого устройства";
    case EXDEV:
        return "файлы на разных файловых системах";
    case EINVAL:
        return "недопустимый аргумент";
    case EAGAIN:
        return "ресурс временно недоступен";
    case ENOTEMPTY:
        return "папка не пуста";
    case EOVERFLOW:
        return "файл слишком велик для этой системы";
    default:
        // Any other reason keeps the system's own words, in a Russian frame.
        return "системная ошибка (" + detail::systemReason(error) + ")";
    }
}

std::string russianReason(const Result& result)
{
    // This case and the next also carry an error number, so they must precede the general test of
    // `error`, which would give the system's reason alone.
    if (result.status == Status::NoBackup)
        return "не удалось сохранить копию прежнего содержимого в папке состояния программы ("
               + russianSystemReason(result.error) + ")";
    if (result.reason == detail::kNoTemporaryFile)
        return "в папке нельзя создать временный файл, без которого файл не заменить безопасно ("
               + russianSystemReason(result.error) + ")";
    if (result.error != 0)
        return russianSystemReason(result.error);
    if (result.status == Status::NotRegular)
        return "это не обычный файл";
    if (result.status == Status::ForeignLink)
        return "символическая ссылка ведёт к файлу другого владельца";
    if (result.status == Status::TooLarge) {
        // Must match the text tooLarge writes: "larger than 16 MiB" leaves "16 MiB". A reason that
        // starts otherwise is kept whole.
        const std::string english = "larger than ";
        return "файл больше " + result.reason.substr(result.reason.rfind(english, 0) == 0 ? english.size() : 0);
    }
    return "ошибка (" + result.reason + ")";
}

std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t kMiB = std::size_t(1) << 20;
    constexpr std::size_t kGiB = std::size_t(1) << 30;
    // A unit is used for exact multiples only, so no size is rounded: 1.5 GiB gives "1536 MiB",
    // and one byte over 1 MiB gives "1048577 bytes".
    if (bytes >= kGiB && bytes % kGiB == 0)
        return std::to_string(bytes / kGiB) + " GiB";
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace lexor::fileio
