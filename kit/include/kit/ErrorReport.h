// The application's general error report, and the guard that keeps any
// exception from crossing the event loop.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace lexor::kit {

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

// Connects `signal` of `sender` to `handler`, called inside Guarded: the one
// shape of an event handler. `handler` is a member function of `receiver`
// taking no arguments, or any callable taking none; the signal's arguments
// are not passed on. The connection ends with `receiver`.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver, Handler handler)
{
    return QObject::connect(sender, signal, receiver, [receiver, handler] {
        Guarded([&] {
            if constexpr (std::is_member_function_pointer_v<Handler>)
                (receiver->*handler)();
            else
                handler();
        });
    });
}

}  // namespace lexor::kit
