/*
 * Declares a dialog widget and its program-wide pointer, null until assigned.
 */
#pragma once
#include <QWidget>
class TAboutBox : public QWidget {
    Q_OBJECT
public:
    TAboutBox();
};
extern TAboutBox* AboutBox;
