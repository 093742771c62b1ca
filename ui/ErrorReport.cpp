#include "ui/ErrorReport.h"

#include "ui/Quit.h"
#include "ui/Seams.h"

namespace lexor::ui {

void ReportError(const QString& text)
{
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

}  // namespace lexor::ui
