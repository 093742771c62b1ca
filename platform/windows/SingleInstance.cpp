// The one-copy lock on Windows: a named mutex of the settings folder, which
// the system releases when the copy ends however it ends, and a pipe of the
// same name for the notice.
#include "platform/SingleInstance.h"

#include <cstdio>

#include <windows.h>

namespace lexor::platform {

SingleInstance::~SingleInstance()
{
    if (lock_ != -1)
        ::CloseHandle(reinterpret_cast<HANDLE>(lock_));
}

bool SingleInstance::acquire()
{
    const QString key = keyFor(folder_);
    // Local\: one per logon session, as a user's copies are.
    const QString name = QStringLiteral("Local\\") + key;
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t*>(name.utf16()));
    const DWORD error = ::GetLastError();
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        if (!tell(key, false))
            std::fprintf(stderr, "lexor: программа уже запущена для папки настроек %s, но не отвечает.\n",
                         folder_.toUtf8().constData());
        return false;
    }
    // No mutex at all (ERROR_ACCESS_DENIED when another user's copy holds
    // the name): run unguarded, and say so.
    lock_ = mutex ? reinterpret_cast<qintptr>(mutex) : -1;
    listen(key, false);
    return true;
}

}  // namespace lexor::platform
