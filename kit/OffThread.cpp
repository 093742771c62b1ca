#include "kit/OffThread.h"

#include <QEventLoop>
#include <QObject>
#include <QScopeGuard>
#include <atomic>
#include <exception>
#include <thread>

namespace lexor::kit::detail {

void RunOffThread(const std::function<void()>& work, const OffThreadWait& wait)
{
    std::atomic<bool> finished{false};
    std::exception_ptr error;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        // The worker uses the caller's things: it is waited for however the
        // wait ends, also when the indicator or the notice throws.
        const auto join = qScopeGuard([&worker] { worker.join(); });
        {
            const std::unique_ptr<QObject> shown = wait.indicator ? wait.indicator() : nullptr;
            if (!finished)
                loop.exec();
        }
        if (!finished && wait.interrupted)
            wait.interrupted();
    }
    if (error)
        std::rethrow_exception(error);
}

}  // namespace lexor::kit::detail
