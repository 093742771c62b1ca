// Long work off the window's thread: the one way a window waits for it while
// its own events, the tray menu and the other windows go on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace lexor::kit {

// What the calling thread does while the work runs; both are optional.
struct OffThreadWait {
    // Made on the calling thread once the worker has started and deleted when
    // the wait ends, before the worker is waited for: what the user sees
    // meanwhile (a progress dialog with what drives it).
    std::function<std::unique_ptr<QObject>()> indicator = {};
    // The wait was ended from outside before the work finished: the program
    // quits, which ends every running event loop. Called on the calling
    // thread to tell the work to stop; the work is then waited for all the
    // same, since it may use what the caller holds.
    std::function<void()> interrupted = {};
};

namespace detail {
void RunOffThread(const std::function<void()>& work, const OffThreadWait& wait);
}  // namespace detail

// Runs `work` on a worker thread while a local event loop runs on the calling
// thread, and returns what it returns once the worker has ended. What `work`
// throws is thrown again here, on the calling thread and after the worker has
// ended, so it never crosses the event loop and the caller's handler (within
// Guarded) reports it. Runs may nest: a run started from the events of
// another returns first.
template <class Work>
std::invoke_result_t<Work&> RunOffThread(Work&& work, const OffThreadWait& wait = {})
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        detail::RunOffThread(std::function<void()>(std::ref(work)), wait);
    } else {
        std::optional<Result> result;
        detail::RunOffThread([&] { result.emplace(work()); }, wait);
        return std::move(*result);
    }
}

}  // namespace lexor::kit
