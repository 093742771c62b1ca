// Qt's own texts (file, colour and font dialogs, message box buttons) in
// Russian, like the rest of the program.
#pragma once

#include <QString>
#include <QStringList>

namespace lexor::kit {

// Where Qt's Russian translation (qtbase_ru.qm) is looked for, in order:
// beside the program (the portable folder carries it), the installed
// package's share/lexor folder, and Qt's own translations folder.
QStringList QtTranslationFolders();

// Loads qtbase_ru.qm from the first of `folders` that has it and installs
// it in the application. Returns the folder it came from, or an empty text
// when none had it (the dialogs then stay in Qt's English).
QString InstallQtTranslation(const QStringList& folders = QtTranslationFolders());

}  // namespace lexor::kit
