// The one-copy lock on Windows: a named mutex of the settings folder, which
// the system releases when the copy ends however it ends, and a named
// semaphore beside it for the notice: each later start raises its count by
// one, and the running copy waits on it.
#include "platform/SingleInstance.h"

#include <QWinEventNotifier>

#include <climits>
#include <cstdio>

#include <windows.h>

namespace lexor::platform {

SingleInstance::~SingleInstance()
{
    // The wait ends before its handle is closed.
    for (QWinEventNotifier* n : findChildren<QWinEventNotifier*>(Qt::FindDirectChildrenOnly)) {
        const HANDLE notice = n->handle();
        delete n;
        ::CloseHandle(notice);
    }
    if (lock_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
}

bool SingleInstance::acquire()
{
    // Local\: one per logon session, as a user's copies are. Both objects
    // carry the user's default rights, so another user's copy reaches
    // neither, and the system removes each with its last handle.
    const QString name = QStringLiteral("Local\\") + keyFor(folder_);
    // The semaphore first: a start that finds the lock taken finds the
    // semaphore too, however close together the two started, and a notice
    // left before the running copy waits on it is counted all the same.
    const QString noticeName = name + QStringLiteral("-started");
    HANDLE notice = ::CreateSemaphoreW(nullptr, 0, LONG_MAX, reinterpret_cast<const wchar_t*>(noticeName.utf16()));
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
    const DWORD error = ::GetLastError();
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        const bool told = notice && ::ReleaseSemaphore(notice, 1, nullptr);
        if (notice)
            ::CloseHandle(notice);
        if (!told)
            std::fprintf(stderr, "lexor: программа уже запущена для папки настроек %s, но не отвечает.\n",
                         folder_.toUtf8().constData());
        return false;
    }
    // No mutex at all (ERROR_ACCESS_DENIED when another user's copy holds
    // the name): run unguarded, and say so.
    lock_ = mutex ? reinterpret_cast<qintptr>(mutex) : -1;
    if (notice) {
        // A wait on a semaphore takes one from its count: one signal a start.
        auto* waiter = new QWinEventNotifier(notice, this);
        connect(waiter, &QWinEventNotifier::activated, this, &SingleInstance::anotherStarted);
    }
    return true;
}

}  // namespace lexor::platform
