// The calls between the program and the two learning modules, which the
// program loads at run time only when learning adapts ([Extras] Adapt=1):
// the progress store (lexor-progress, Qt SQL) at start, and the progress
// window (lexor-progress-window) when "Успехи" is opened. The program
// itself links neither module, nor Qt SQL.
#pragma once

class QString;
class QWidget;

namespace lexor::learn {
struct Report;
}
namespace lexor::progress {
struct OpenResult;
}

// void lexorOpenProgress(const QString* file, const QString* dictionary,
//                        lexor::progress::OpenResult* result):
// progress/store.h's openStore(file, dictionary, true, true). Call from the
// GUI thread; the store is used there only.
using LexorOpenProgressFunction = void (*)(const QString* file, const QString* dictionary,
                                           lexor::progress::OpenResult* result);
inline constexpr const char* kOpenProgressSymbol = "lexorOpenProgress";
// Module names without the system's suffix (kit/Modules.h's ModuleFileName).
inline constexpr const char* kProgressModuleFile = "lexor-progress";

// QWidget* lexorProgressWindow(const lexor::learn::Report* report):
// a new top-level window, "Lexor 1.7 beta - Успехи", showing `report`;
// the caller owns it. Call from the GUI thread.
using LexorProgressWindowFunction = QWidget* (*)(const lexor::learn::Report* report);
inline constexpr const char* kProgressWindowSymbol = "lexorProgressWindow";
inline constexpr const char* kProgressWindowModuleFile = "lexor-progress-window";
