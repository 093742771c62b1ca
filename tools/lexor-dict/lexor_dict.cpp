// lexor-dict: the command-line companion of the dictionary editor.
#include "dicttool/dicttool.h"
#include "fileio/wholefile.h"

#include <QCoreApplication>
#include <QStringList>

#include <iostream>

#include "console.h"

int main(int argc, char** argv)
{
    [[maybe_unused]] const lexor::dict::tool::Console console;
    // Qt gives the arguments in Unicode on every platform; the core takes UTF-8.
    QCoreApplication app(argc, argv);
    // A save in place that a killed run left unfinished is settled first.
    lexor::fileio::finishInterruptedWrites();
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i)
        args.push_back(all[i].toStdString());

    const int code = lexor::dict::tool::run(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "lexor-dict: cannot write to standard output\n";
        return 1;
    }
    return code;
}
