// The progress store as a module: the program loads Qt SQL only when
// learning adapts.
#include "progress/progressabi.h"
#include "progress/store.h"

extern "C" Q_DECL_EXPORT void lexorOpenProgress(const QString* file, const QString* dictionary,
                                                lexor::progress::OpenResult* result)
{
    try {
        *result = lexor::progress::openStore(*file, *dictionary, true, true);
    } catch (...) {
        // Nothing may cross into the program's event loop.
        *result = {};
        result->error = QStringLiteral("непредвиденная ошибка");
    }
}
