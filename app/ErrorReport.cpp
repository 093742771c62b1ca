#include "app/ErrorReport.h"

#include "app/Seams.h"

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
    try {
        seams().message(text);
    } catch (...) {
    }
}

}  // namespace lexor::ui
