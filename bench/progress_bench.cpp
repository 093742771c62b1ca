// Storing an answer in the progress store, as a click on the word does,
// with a learner's ten years of answers already in it; beside the save of
// lexor.ini that follows every word anyway, measured in the same run.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <string>

#include "benchcommon.h"
#include "progress/store.h"
#include "settings/inifile.h"
#include "settings/settingskeys.h"

namespace {

// The same number gives the same line, so main comes back to a stored word by passing its number
// again.
std::string lineOf(int i) { return "word" + std::to_string(i) + "#перевод " + std::to_string(i); }

lexor::learn::Card cardAt(std::int64_t at)
{
    lexor::learn::Card c;
    c.stability = 12.5;
    c.difficulty = 5.2;
    c.lastMs = at;
    c.dueMs = at + 12 * lexor::learn::kDayMs;
    c.reps = 3;
    c.knew = true;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int answers = quick ? 100000 : 365000;  // 100 a day for ten years, or a quick tenth
    // Ten answers fall on each word: 365000 answers make 36500 words, and the fill below goes
    // round them ten times, so from the second round on it meets words already stored.
    const int words = answers / 10;
    const int samples = quick ? 100 : 400;

    // The folder is deleted with this object. Being declared before the opened store, it is
    // destroyed after it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QString::fromLatin1(lexor::progress::kStoreFileName));
    auto opened = lexor::progress::openStore(file, dir.filePath(QStringLiteral("main.lofw")), true, false);
    if (!opened.store) {
        std::fprintf(stderr, "cannot open the store: %s\n", qPrintable(opened.error));
        return 1;
    }
    lexor::progress::Store& store = *opened.store;
    QString error;
    QElapsedTimer fill;
    fill.start();
    // Answers are a minute apart. The LL keeps the product in 64 bits: 364999 * 60000 is about
    // 21.9 billion, too much for a 32-bit int.
    for (int i = 0; i < answers; ++i)
        if (!store.storeAnswer(lineOf(i % words), cardAt(i), i % 3 != 0, 1'700'000'000'000 + i * 60000LL, &error)) {
            std::fprintf(stderr, "store failed: %s\n", qPrintable(error));
            return 1;
        }
    const double fillS = fill.elapsed() / 1000.0;

    std::vector<double> storeMs, iniMs;
    lexor::settings::IniFile ini("[General]\r\nDic=main.lofw\r\n[TextOut]\r\nInterval=5\r\nDelay=15\r\n"
                                 "[Status]\r\nWordCount=2\r\n[Extras]\r\nAdapt=1\r\n");
    const QString iniPath = dir.filePath(QStringLiteral("lexor.ini"));
    std::string iniError;
    for (int i = 0; i < samples; ++i) {
        QElapsedTimer t;
        t.start();
        // Steps of 7 reach at most word 399 * 7 = 2793, below the word count, so each sample
        // answers a different word from the fill, at a time later than all the fill's.
        if (!store.storeAnswer(lineOf(i * 7 % words), cardAt(i), i % 2 == 0, 1'800'000'000'000 + i, &error))
            return 1;
        storeMs.push_back(t.nsecsElapsed() / 1e6);
        // The restart leaves the answer's time out of the baseline, which covers both changing the
        // number and saving the file.
        t.restart();
        // The number differs in each round, so no two saves write the same one.
        lexor::settings::writeNumber(ini, lexor::settings::kWordCount, i + 2);
        if (!ini.save(iniPath, &iniError))
            return 1;
        iniMs.push_back(t.nsecsElapsed() / 1e6);
    }
    lexor::learn::Cards cards;
    QElapsedTimer readT;
    readT.start();
    store.readCards(cards, &error);
    const double readMs = readT.nsecsElapsed() / 1e6;
    const double s = lexor::bench::median(storeMs), b = lexor::bench::median(iniMs);
    // Recent writes may still sit in the write-ahead log beside the store, so both files count; a
    // log that does not exist adds 0.
    const qint64 bytes = QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();

    std::printf("Progress store: %d answers to %d words already stored (written in %.1f s), %.1f MB on disk\n", answers,
                words, fillS, bytes / 1e6);
    std::printf("  %-44s %9.3f ms   (limit 5 ms: %s)\n", "store one answer, median:", s, s <= 5 ? "met" : "MISSED");
    std::printf("  %-44s %9.3f ms\n", "baseline: save lexor.ini after a word, median:", b);
    std::printf("  %-44s %9.2f\n", "ratio answer / lexor.ini save:", s / b);
    std::printf("  %-44s %9.1f ms   (%zu cards, once per start)\n", "read the cards of the dictionary:", readMs,
                cards.size());
    // A missed limit shows only in the printed text, not in the exit code.
    return 0;
}
