/*
 * Builds the box as a parentless dialog, so no parent widget deletes it.
 */
#include "about/AboutUnit.h"
TAboutBox* AboutBox = nullptr;
TAboutBox::TAboutBox() : QWidget(nullptr, Qt::Dialog) { setObjectName(QStringLiteral("AboutBox")); }
