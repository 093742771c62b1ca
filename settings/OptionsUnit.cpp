/*
 * Defines the options window's global pointer, null at first, and its constructor.
 */
#include "settings/OptionsUnit.h"
TOptions* Options = nullptr;
TOptions::TOptions() : QWidget(nullptr, Qt::Dialog) { setObjectName(QStringLiteral("Options")); }
