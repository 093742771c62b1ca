/*
 * Ends the event loop and remembers it, which silences ShowMessage() from then on.
 */
#include "ui/Quit.h"

#include <QCoreApplication>

namespace lexor::ui {

namespace {
bool quitting = false;
}  // namespace

void QuitLexor()
{
    quitting = true;
    QCoreApplication::exit(0);
}

bool LexorQuitting() { return quitting; }

}  // namespace lexor::ui
