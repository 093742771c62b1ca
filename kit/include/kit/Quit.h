// The program's end, as every window loop and routine sees it.
#pragma once

namespace lexor::kit {

// Ends the program in order: the running event loops end, and the main
// routine then destroys the word window, which stores the position. Used by
// the exit command, signals and the session's end; `fromOutside` for the
// latter two, where nobody is there to answer a box.
void QuitLexor(bool fromOutside = false);
// True once QuitLexor has been called; a routine's notice is then dropped,
// and nothing new is started.
bool LexorQuitting();
// True once the end was asked for from outside: errors then go to standard
// error instead of a box.
bool LexorQuittingUnattended();

}  // namespace lexor::kit
