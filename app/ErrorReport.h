// The application's general error report, and the guard that keeps any
// exception from crossing the event loop.
#pragma once

#include <QString>
#include <exception>
#include <new>
#include <utility>

namespace lexor::ui {

// Shows a modal box with the error text; the program then goes on.
void ReportError(const QString& text);
// A routine's own message box with an OK button.
void ShowMessage(const QString& text);

// Runs `f`; an exception it throws is reported and goes no further.
template <class F>
void Guarded(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (const std::bad_alloc&) {
        ReportError(QStringLiteral("Недостаточно памяти."));
    } catch (const std::exception& e) {
        ReportError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ReportError(QStringLiteral("Непредвиденная ошибка."));
    }
}

}  // namespace lexor::ui
