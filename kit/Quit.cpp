/*
 * Records that the program is ending before asking Qt's event loop to exit, so later code can
 * query the flags.
 */
#include "kit/Quit.h"

#include <QCoreApplication>

namespace lexor::kit {

namespace {
bool quitting = false;
bool unattended = false;
}  // namespace

void QuitLexor(bool fromOutside)
{
    quitting = true;
    // Once set, this stays set: a later call with false does not clear it.
    unattended = unattended || fromOutside;
    QCoreApplication::exit(0);
}

bool LexorQuitting() { return quitting; }

bool LexorQuittingUnattended() { return unattended; }

}  // namespace lexor::kit
