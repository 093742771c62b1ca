// Stores one answer, says so on standard output and waits to be killed: the
// store test kills it (SIGKILL, TerminateProcess) and looks for the answer.
#include <QCoreApplication>
#include <cstdio>
#include <thread>

#include "progress/store.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = QCoreApplication::arguments();
    if (a.size() != 4)
        return 2;
    lexor::progress::OpenResult opened = lexor::progress::openStore(a[1], a[2], true, true);
    if (!opened.store)
        return 1;
    lexor::learn::Card card;
    card.stability = 3.7145;
    card.difficulty = 5.1618;
    card.lastMs = 1000;
    card.dueMs = 1000 + 4 * lexor::learn::kDayMs;
    card.reps = 1;
    card.knew = true;
    QString error;
    if (!opened.store->storeAnswer(a[3].toStdString(), card, true, 1000, &error))
        return 1;
    std::puts("stored");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
