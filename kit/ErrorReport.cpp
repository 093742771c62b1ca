#include "kit/ErrorReport.h"

#include "kit/Quit.h"
#include "kit/Seams.h"

#include <cstdio>

namespace lexor::kit {

void ReportError(const QString& text)
{
    // Ending on a signal or with the session: a box would hold the end up
    // until someone clicks it, and may never be seen.
    if (LexorQuittingUnattended()) {
        std::fprintf(stderr, "lexor: %s\n", text.toLocal8Bit().constData());
        return;
    }
    // A failing box must not take the program down with it.
    try {
        seams().errorReport(text);
    } catch (...) {
    }
}

void ShowMessage(const QString& text)
{
    // Once the program is ending, a routine's notice would only hold it up.
    if (LexorQuitting())
        return;
    try {
        seams().message(text);
    } catch (...) {
    }
}

}  // namespace lexor::kit
