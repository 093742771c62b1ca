#include <QApplication>

#include "app/MainUnit.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The program lives in the tray: closing a window must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    Lex = new TLex();
    const int code = QApplication::exec();
    delete Lex;
    return code;
}
