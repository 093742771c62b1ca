// Dictionary figures, each beside a baseline measured in the same run:
//  - loading into the word list (readFile + decodeWordList) against reading
//    the same file and counting its lines, each in a process of its own as
//    the program meets it at start-up, with the word list's memory beyond
//    the file's own size;
//  - opening into the editor's grid and saving back against decodeRows
//    alone, with the longest the editor's event loop stands still;
//  - typing, pasting, undoing, inserting and deleting in an open dictionary,
//    against decodeRows alone;
//  - a key, a commit and a scroll with one huge cell open, against a key in a
//    short cell, and a repaint of the huge cell's row against a repaint of a
//    row of short cells (--huge-cell: these figures alone);
//  - the memory an editor keeps once closed, against what opening took.
// Usage: lexor-bench [--quick] [--sizes N,N,...] [--huge-cell]
//        lexor-bench --once floor|load FILE   (one measurement, run by the above)
//        lexor-bench --editor-memory FILE     (likewise)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "benchcommon.h"
#include "dict/dictcodec.h"
#include "editor/DictGrid.h"
#include "editor/DictUnit.h"
#include "kit/Seams.h"

namespace dict = lexor::dict;
namespace fileio = lexor::fileio;
using lexor::bench::makeRows;
using lexor::bench::median;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The floor: the file's bytes into memory and its lines counted, nothing
// else; into the same kind of buffer as the load reads into (not zero-filled,
// huge pages where it is large), so that the ratio is what decoding adds.
std::size_t readAndCountLines(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    struct stat st {};
    fstat(fd, &st);
    const auto size = static_cast<std::size_t>(st.st_size);
    fileio::Bytes bytes(size);
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::read(fd, bytes.data() + have, size - have);
        if (got <= 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    const char cr = static_cast<char>(13 + dict::kShift);
    return static_cast<std::size_t>(std::count(bytes.data(), bytes.data() + have, cr));
}

// One measurement in this process, which was started for it: the floor or
// the load, as the program meets it at start-up (no buffer of an earlier
// round mapped yet). Prints "ms entries memory".
int measureOnce(const char* what, const std::string& path)
{
    const auto t0 = Clock::now();
    if (!std::strcmp(what, "floor")) {
        const std::size_t lines = readAndCountLines(path);
        std::printf("%.3f %zu 0\n", msSince(t0), lines);
        return 0;
    }
    dict::WordList list;
    const dict::WordListLoad r = dict::loadWordList(QString::fromStdString(path), list);
    const double ms = msSince(t0);
    if (r.file.status != dict::FileStatus::Ok || r.load != dict::LoadResult::Ok)
        return 1;
    std::printf("%.3f %d %zu\n", ms, list.total() - 1, list.memoryBytes());
    return 0;
}

// Runs this program again for one measurement and reads what it prints.
bool measureFresh(const char* what, const std::string& path, double& ms, long& entries, double& memory)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    self[n] = 0;
    const std::string command = std::string("'") + self + "' --once " + what + " '" + path + "'";
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return false;
    const bool read = std::fscanf(out, "%lf %ld %lf", &ms, &entries, &memory) == 3;
    return ::pclose(out) == 0 && read;
}

int repeatsFor(int entries, bool quick)
{
    const int r = entries <= 10000 ? 41 : entries <= 100000 ? 15 : 7;
    return quick ? std::max(3, r / 3) | 1 : r;
}

struct LoadFigures {
    double floorMs, loadMs, bytesPerEntry;
};

LoadFigures benchLoad(const std::string& path, std::size_t fileSize, int entries, int repeats)
{
    std::vector<double> floor, load;
    double perEntry = 0;
    // Alternating the two keeps the machine's noise on both sides alike.
    for (int i = 0; i < repeats; ++i) {
        double ms = 0, memory = 0;
        long got = 0;
        // Three header lines come before the entries.
        if (!measureFresh("floor", path, ms, got, memory) || got != entries + 3) {
            std::fprintf(stderr, "the floor of %s counted %ld lines\n", path.c_str(), got);
            std::exit(1);
        }
        floor.push_back(ms);
        if (!measureFresh("load", path, ms, got, memory) || got != entries) {
            std::fprintf(stderr, "load of %s gave %ld entries\n", path.c_str(), got);
            std::exit(1);
        }
        load.push_back(ms);
        perEntry = (memory - static_cast<double>(fileSize)) / entries;
    }
    return {median(floor), median(load), perEntry};
}

struct EditorFigures {
    double decodeMs, openMs, freezeMs, saveMs, saveTotalMs;
};

// Time from the call until the event loop has handled everything the call
// queued (layout, paint): what the user sees as the window standing still.
double frozenFor(const std::function<void()>& call)
{
    const auto t0 = Clock::now();
    call();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return msSince(t0);
}

EditorFigures benchEditor(const std::string& path, const std::string& savePath, int repeats)
{
    std::vector<double> decode, open, freeze, save, saveTotal;
    std::string bytes;
    dict::readFile(QString::fromStdString(path), bytes);
    TDict d;
    d.show();
    QCoreApplication::processEvents();
    for (int i = 0; i < repeats; ++i) {
        auto t0 = Clock::now();
        std::vector<dict::Row> rows;
        dict::decodeRows(bytes, rows);
        decode.push_back(msSince(t0));
        rows = {};

        // Back to an empty grid first, so that each open starts alike.
        d.SetRowCount(1);
        QCoreApplication::processEvents();
        // Open and save run off the window's thread: what counts is the
        // longest the window's event loop stood still meanwhile, the grid's
        // first layout and paint after the open included.
        auto last = Clock::now();
        double longest = 0;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, msSince(last));
            last = Clock::now();
        });
        beat.start();
        t0 = Clock::now();
        last = t0;
        const bool opened = d.OpenDict(QString::fromStdString(path));
        open.push_back(msSince(t0));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        freeze.push_back(std::max(longest, msSince(last)));
        if (!opened) {
            std::fprintf(stderr, "the editor could not open %s\n", path.c_str());
            std::exit(1);
        }

        longest = 0;
        t0 = Clock::now();
        last = t0;
        if (!d.SaveDict(QString::fromStdString(savePath), {}, {}, {}))
            std::exit(1);
        saveTotal.push_back(msSince(t0));
        longest = std::max(longest, msSince(last));
        beat.stop();
        save.push_back(longest);
    }
    d.SetRowCount(1);
    return {median(decode), median(open), median(freeze), median(save), median(saveTotal)};
}

struct EditingFigures {
    double typeMs, pasteMs, undoMs, insertMs, deleteMs;
};

// Work in an open dictionary, each step timed until the event loop is idle
// again: a word typed and committed with Enter, 10,000 tab-separated lines
// pasted, that paste undone, a row inserted at the top and 1,000 selected
// rows deleted.
EditingFigures benchEditing(const std::string& path, int repeats)
{
    std::vector<double> type, paste, undo, insert, del;
    TDict d;
    d.show();
    if (!d.OpenDict(QString::fromStdString(path)))
        std::exit(1);
    QCoreApplication::processEvents();
    QString block;
    for (int i = 0; i < 10000; ++i)
        block += QStringLiteral("word%1\tслово%1\n").arg(i);
    for (int i = 0; i < repeats; ++i) {
        d.SetRow(d.RowCount() / 2);
        QCoreApplication::processEvents();
        type.push_back(frozenFor([&] {
            QLineEdit* editor = d.StringGrid->cellEditor();
            if (!editor)
                std::exit(1);
            editor->insert(QStringLiteral("x"));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &enter);
        }));
        paste.push_back(frozenFor([&] { d.PasteText(block); }));
        undo.push_back(frozenFor([&] { d.UndoItemClick(); }));
        d.SetRow(1);
        insert.push_back(frozenFor([&] { d.InsertItemClick(); }));
        d.StringGrid->selectionModel()->select(QItemSelection(d.GridModel->index(10, 0), d.GridModel->index(1009, 1)),
                                               QItemSelectionModel::ClearAndSelect);
        del.push_back(frozenFor([&] { d.DeleteItemClick(); }));
    }
    return {median(type), median(paste), median(undo), median(insert), median(del)};
}

std::vector<int> parseSizes(const char* s)
{
    std::vector<int> out;
    for (const char* p = s; *p;) {
        out.push_back(std::atoi(p));
        p = std::strchr(p, ',');
        if (!p)
            break;
        ++p;
    }
    return out;
}

struct HugeCellFigures {
    double smallKeyMs, keyMs, commitMs, scrollMs, shortRowMs, hugeRowMs;
};

// A row of the grid painted at once, as an expose or another window moved
// away paints it.
double repaintRow(TDict& d, int row)
{
    QWidget* viewport = d.StringGrid->viewport();
    const QRect rect(0, d.StringGrid->rowViewportPosition(row), viewport->width(), d.StringGrid->rowHeight(row));
    const auto t0 = Clock::now();
    viewport->repaint(rect);
    return msSince(t0);
}

// A key typed into a cell, until the window is idle again.
double typeKey(TDict& d, int row, int column)
{
    d.StringGrid->setCurrentIndex(d.GridModel->index(row, column));
    QCoreApplication::processEvents();
    // A cell too long to edit has no editor: the key goes to the grid.
    QWidget* target = d.StringGrid;
    if (QLineEdit* editor = d.StringGrid->cellEditor()) {
        editor->end(false);
        target = editor;
    }
    target->setFocus();
    return frozenFor([&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(target, &release);
    });
}

// One translation of `cellBytes` among short rows: a key typed at its end,
// its commit (Enter) and a scroll past it, against a key typed into a short
// cell of the same window.
HugeCellFigures benchHugeCell(std::size_t cellBytes, int repeats)
{
    std::vector<dict::Row> rows = makeRows(200);
    std::string& huge = rows[1].translation;
    huge.clear();
    while (huge.size() < cellBytes)
        huge += "lorem ipsum dolor sit amet, лорем ипсум ";
    // In characters the editable one stays just within the limit.
    if (cellBytes <= std::size_t(kLongestEditedCell)) {
        huge.resize(cellBytes * 3 / 4);
        while (!huge.empty() && (static_cast<unsigned char>(huge.back()) & 0x80))
            huge.pop_back();
    }
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("huge.lofw"));
    if (dict::writeFileAtomic(path, dict::encodeRows(rows)).status != dict::FileStatus::Ok)
        std::exit(1);
    std::vector<double> small, key, commit, scroll, shortRow, hugeRow;
    TDict d;
    d.show();
    if (!d.OpenDict(path))
        std::exit(1);
    QCoreApplication::processEvents();
    for (int i = 0; i < repeats; ++i) {
        small.push_back(typeKey(d, 5, 1));
        key.push_back(typeKey(d, 1, 1));
        commit.push_back(frozenFor([&] {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QLineEdit* editor = d.StringGrid->cellEditor();
            QCoreApplication::sendEvent(editor ? static_cast<QWidget*>(editor) : d.StringGrid, &enter);
        }));
        scroll.push_back(frozenFor([&] {
            QScrollBar* bar = d.StringGrid->verticalScrollBar();
            bar->setValue(bar->value() == 0 ? bar->maximum() : 0);
        }));
        d.StringGrid->verticalScrollBar()->setValue(0);
        // Neither row holds the cell editor while it is painted.
        d.StringGrid->setCurrentIndex(d.GridModel->index(0, 0));
        QCoreApplication::processEvents();
        shortRow.push_back(repaintRow(d, 5));
        hugeRow.push_back(repaintRow(d, 1));
    }
    return {median(small), median(key), median(commit), median(scroll), median(shortRow), median(hugeRow)};
}

double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Resident memory before an editor opens the dictionary, with it open, and
// once the editor is closed again: what the editor keeps against what it
// took.
void runMemoryAfterClose(const std::string& path)
{
    const double before = residentMiB();
    double open = 0;
    {
        auto d = std::make_unique<TDict>();
        d->show();
        if (!d->OpenDict(QString::fromStdString(path)))
            std::exit(1);
        QCoreApplication::processEvents();
        open = residentMiB();
    }
    QCoreApplication::processEvents();
    const double after = residentMiB();
    std::printf("\nEditor closed after opening %s: resident memory before, open, after\n"
                "(aim: what stays after closing is under a tenth of what opening took)\n\n",
                path.c_str());
    std::printf("%10s %10s %10s %10s\n", "before MiB", "open MiB", "after MiB", "kept");
    std::printf("%10.1f %10.1f %10.1f %10.2f\n", before, open, after, (after - before) / (open - before));
    std::fflush(stdout);
}

void runHugeCell(bool quick)
{
    std::printf("\nEditor with one huge cell among 200 rows: a key typed at its end, its commit and a\n"
                "scroll past it, each until the window is idle, against a key typed into a short cell;\n"
                "a repaint of its row against a repaint of a row of short cells\n"
                "(aim: none holds the window more than 100 ms, a repaint of its row 50 ms)\n\n");
    std::printf("%10s %12s %10s %10s %10s %7s %12s %11s %7s\n", "cell KiB", "short key ms", "key ms", "commit ms",
                "scroll ms", "ratio", "short row ms", "its row ms", "ratio");
    // The longest cell still edited, then cells kept whole but not typed into.
    for (std::size_t kib : {std::size_t(kLongestEditedCell) / 1024, std::size_t(1024), std::size_t(5120)}) {
        const HugeCellFigures f = benchHugeCell(kib << 10, quick ? 3 : 5);
        std::printf("%10zu %12.2f %10.2f %10.2f %10.2f %7.1f %12.2f %11.2f %7.1f\n", kib, f.smallKeyMs, f.keyMs,
                    f.commitMs, f.scrollMs, std::max({f.keyMs, f.commitMs, f.scrollMs}) / f.smallKeyMs, f.shortRowMs,
                    f.hugeRowMs, f.hugeRowMs / f.shortRowMs);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && !std::strcmp(argv[1], "--once"))
        return measureOnce(argv[2], argv[3]);
    if (argc == 3 && !std::strcmp(argv[1], "--editor-memory")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        lexor::kit::seams().askSave = [](QWidget*, const QString&) { return lexor::kit::SaveChoice::Discard; };
        runMemoryAfterClose(argv[2]);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    bool quick = false;
    bool hugeOnly = false;
    std::vector<int> sizes = {10000, 100000, 1000000};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--huge-cell"))
            hugeOnly = true;
        else if (!std::strcmp(argv[i], "--sizes") && i + 1 < argc)
            sizes = parseSizes(argv[++i]);
        else {
            std::fprintf(stderr, "usage: %s [--quick] [--sizes N,N,...] [--huge-cell]\n", argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    // Nothing may wait for a click here.
    auto& seams = lexor::kit::seams();
    seams.message = [](const QString& t) { std::fprintf(stderr, "message: %s\n", qPrintable(t)); };
    seams.errorReport = [](const QString& t) { std::fprintf(stderr, "error: %s\n", qPrintable(t)); };
    seams.askSave = [](QWidget*, const QString&) { return lexor::kit::SaveChoice::Discard; };

    if (hugeOnly) {
        runHugeCell(quick);
        return 0;
    }
    QTemporaryDir tmp;
    std::printf("Dictionary load: loadWordList, against reading the file and counting its lines,\n"
                "each in a fresh process (aim: ratio <= 2.0, memory beyond the file <= 6 bytes per entry)\n\n");
    std::printf("%10s %9s %10s %10s %7s %14s\n", "entries", "file MB", "floor ms", "load ms", "ratio", "B/entry extra");
    struct File {
        int entries;
        std::string path;
    };
    std::vector<File> files;
    for (int n : sizes) {
        const std::string path = QDir(tmp.path()).filePath(QStringLiteral("d%1.lofw").arg(n)).toStdString();
        const std::string bytes = dict::encodeRows(makeRows(n));
        if (dict::writeFileAtomic(QString::fromStdString(path), bytes).status != dict::FileStatus::Ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        files.push_back({n, path});
        const LoadFigures f = benchLoad(path, bytes.size(), n, repeatsFor(n, quick));
        std::printf("%10d %9.1f %10.2f %10.2f %7.2f %14.1f\n", n, bytes.size() / 1e6, f.floorMs, f.loadMs,
                    f.loadMs / f.floorMs, f.bytesPerEntry);
        std::fflush(stdout);
    }

    std::printf("\nEditor: open into the grid and save back, against decodeRows alone\n");
    std::printf("(aim: neither an open nor a save holds the window more than 100 ms)\n");
    std::printf("(open and save run off the window's thread: \"still\" is the longest the window stood still)\n\n");
    std::printf("%10s %10s %10s %7s %14s %10s %14s %7s\n", "entries", "decode ms", "open ms", "ratio", "open still ms",
                "save ms", "save still ms", "ratio");
    for (const File& f : files) {
        const std::string savePath = f.path + ".saved";
        const EditorFigures e = benchEditor(f.path, savePath, std::max(3, repeatsFor(f.entries, quick) / 3) | 1);
        std::printf("%10d %10.2f %10.2f %7.2f %14.2f %10.2f %14.2f %7.2f\n", f.entries, e.decodeMs, e.openMs,
                    e.openMs / e.decodeMs, e.freezeMs, e.saveTotalMs, e.saveMs, e.saveTotalMs / e.decodeMs);
        std::fflush(stdout);
    }

    std::printf("\nEditor at work, each step until the window is idle again, against decodeRows alone\n");
    std::printf("(aim: no step holds the window still for more than 200 ms)\n\n");
    std::printf("%10s %10s %9s %9s %9s %9s %9s %7s\n", "entries", "decode ms", "type ms", "paste ms", "undo ms",
                "insert ms", "delete ms", "ratio");
    for (const File& f : files) {
        std::vector<dict::Row> rows;
        std::string bytes;
        dict::readFile(QString::fromStdString(f.path), bytes);
        const auto t0 = Clock::now();
        dict::decodeRows(bytes, rows);
        const double decodeMs = msSince(t0);
        const EditingFigures e = benchEditing(f.path, quick ? 3 : 5);
        const double worst = std::max({e.typeMs, e.pasteMs, e.undoMs, e.insertMs, e.deleteMs});
        std::printf("%10d %10.2f %9.2f %9.2f %9.2f %9.2f %9.2f %7.2f\n", f.entries, decodeMs, e.typeMs, e.pasteMs,
                    e.undoMs, e.insertMs, e.deleteMs, worst / decodeMs);
        std::fflush(stdout);
    }
    runHugeCell(quick);
    // In a process of its own: editors closed above would count as kept.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::fflush(stdout);
        const std::string command = std::string("'") + self + "' --editor-memory '" + files.back().path
                                    + "' 2>/dev/null";
        if (std::system(command.c_str()) != 0)
            return 1;
    }
    return 0;
}
