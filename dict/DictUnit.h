#pragma once
#include <QMainWindow>
class TDict : public QMainWindow {
    Q_OBJECT
public:
    TDict();
};
extern TDict* Dict;
