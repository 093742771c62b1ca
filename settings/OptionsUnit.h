/*
 * Declares the options window class and the global pointer to it.
 */
#pragma once
#include <QWidget>
class TOptions : public QWidget {
    Q_OBJECT
public:
    TOptions();
};
extern TOptions* Options;
