/*
 * Runs one lexor-dict command line from its arguments to its exit code. run() sorts the arguments
 * into options and file names, checks how many files the command was given and calls that
 * command's function. Each command reads its input whole into memory and tests it, and export and
 * import write only when the complete result is ready. Results go to `out`, complaints to `err`; a
 * command returns 0 or 1, and 2 comes from usage() alone. No state is kept between calls.
 */
#include "dicttool/dicttool.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "version/version.h"

#ifdef LEXOR_HAVE_LEARNING
#include <QCoreApplication>
#include <QDateTime>

#include "learn/report.h"
#include "progress/store.h"
#include "settings/settingsplace.h"
#endif

namespace lexor::dict::tool {

namespace {

// Users read this text as the contract of the tool, so a change to an option, a refusal or an exit
// status below needs its change here too. It is a raw string printed as it stands: line breaks and
// indentation count.
constexpr std::string_view kHelp =
    R"(lexor-dict: converts and checks Lexor dictionaries (.lofw files).

Usage:
  lexor-dict export [--force] FILE.lofw [OUT.tsv]
  lexor-dict import [--force] [--tsv | --csv] IN.tsv|IN.csv|IN.txt OUT.lofw
  lexor-dict check FILE.lofw
  lexor-dict stats [--store FILE.sqlite] FILE.lofw
  lexor-dict --help | --version

export  Writes the dictionary as UTF-8 text, one "word<TAB>translation" line
        per entry, to OUT, or to standard output when OUT is "-" or missing.
        A word holding a tab, or text that is not UTF-8, cannot be written
        this way, so export refuses such a dictionary. Tabs in a
        translation are kept.
        Export never writes over a dictionary: OUT may not end in ".lofw"
        nor be a file that reads as one. An existing OUT is replaced only
        with --force.
import  Reads text and writes the dictionary OUT. An existing OUT is
        replaced only with --force; text that gives no entry writes nothing.
        The text is UTF-8, with or without a byte order mark, or UTF-16 with
        one, or else Russian text in cp1251 (Windows' Cyrillic code page).
        Tab-separated text: the word, a tab, the translation; the text after
        the first tab is all translation; a line without a tab is a word
        without translation. A line holding just a tab is an empty entry.
        Used when a line holds a tab, and with --tsv.
        "word - translation" lines, as Lexor shows an entry: used when no
        line holds a tab and some line holds " - " (or " – ", " — ") with
        no comma before it. A line splits at its first dash; commas in the
        translation are kept; spaces around both are dropped.
        Comma-separated text: used when IN ends in ".csv", when --csv is
        given, or when no line holds a tab and some comma stands before any
        dash of its line.
        A record is the word and the translation; a field may be quoted as
        "..." with "" standing for a quote; spaces around unquoted fields are
        dropped; further fields must be empty; records without text are
        skipped. When the first line holds a semicolon and no comma, the
        semicolon separates instead (a spreadsheet's export in a Russian
        locale). --tsv and --csv override the guess.
        All forms: lines end in LF or CRLF, empty lines are skipped. Refused
        with nothing written: a dictionary, text in any other encoding
        (UTF-16 without a byte order mark is not read: save the file as
        UTF-8), a NUL byte, a quote that is not closed, a line break inside a
        quoted field, a carriage return inside a line, and a '#' in a word (a
        dictionary line splits at its first '#'; a '#' in a translation is
        kept).
check   Reads a dictionary and prints "ok: N entries". A file whose first
        line is not the signature is one only when it reads back exactly:
        text such as notes is never taken for a dictionary.
stats   Prints what learning that adapts ([Extras] Adapt=1) knows of the
        dictionary: its words never answered (new), those last answered
        "не знаю" (learning) or "знаю" (known), and how many are due today.
        The progress is read from lexor-progress.sqlite beside lexor.ini,
        found as Lexor beside this program finds it, or from --store. It
        is only read: without the file every word is new.

export then import gives the same words and translations back.
Only regular files are read or replaced: a FIFO, a device or a folder is
refused at once, and so is a dictionary larger than 1 GiB.
Exit status: 0 done, 1 the command failed (nothing was written),
2 the command line is wrong.
)";

// A path from the command line as the file library takes it: the arguments
// come as UTF-8 on every system (Windows' own code page would lose Cyrillic).
QString fileName(const std::string& path) { return QString::fromUtf8(path); }

// Compares the files behind two paths, not their spelling: "words.tsv" and "./words.tsv" are the
// same file, and so are a symbolic link and its target.
bool sameFile(const std::string& a, const std::string& b)
{
    // The canonical path is empty for a file that does not exist. Without the test for empty, two
    // missing files would compare equal.
    const QString ca = QFileInfo(QString::fromUtf8(a)).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(QString::fromUtf8(b)).canonicalFilePath();
}

// Reads and decodes a dictionary; on failure reports it and returns false.
bool loadDictionary(const std::string& path, std::vector<Row>& rows, std::ostream& err)
{
    std::string bytes;
    const FileResult r = readFile(fileName(path), bytes);
    if (r.status == FileStatus::OpenFailed) {
        // Failing to open and failing to read get different words, as the cure differs: a wrong
        // path in one case, trouble with the file's content or kind in the other.
        err << "lexor-dict: cannot open " << path << ": " << r.reason << '\n';
        return false;
    }
    if (r.status != FileStatus::Ok) {
        err << "lexor-dict: cannot read " << path << ": " << r.reason << '\n';
        return false;
    }
    // As the editor decides: text that merely passes the lenient header
    // test is no dictionary.
    if (!isDictionary(bytes) || decodeRows(bytes, rows) != LoadResult::Ok) {
        // One message serves both refusals, by isDictionary() and by decodeRows(). The signature
        // test comes first, so other text never reaches the decoder.
        err << "lexor-dict: " << path << " is not a Lexor dictionary (its first line is not the signature)\n";
        return false;
    }
    return true;
}

// Turns a failed write into a message and false; the callers make exit code 1 of it.
bool writeOut(const std::string& path, std::string_view bytes, std::ostream& err)
{
    const FileResult r = writeFileAtomic(fileName(path), bytes);
    if (r.status != FileStatus::Ok) {
        err << "lexor-dict: cannot write " << path << ": " << r.reason << '\n';
        return false;
    }
    return true;
}

// Returns the exit code for a wrong command line, so that run() can report and leave in one
// statement.
int usage(std::ostream& err, const std::string& what)
{
    err << "lexor-dict: " << what << " (see lexor-dict --help)\n";
    return 2;
}

// Whether `path` holds a dictionary (so text that merely starts low enough
// to pass the lenient header test can be replaced). An empty file has
// nothing to lose.
bool holdsDictionary(const std::string& path)
{
    std::string bytes;
    // An output that is missing or cannot be read gives false as well. The caller goes on to judge
    // it by its name and by whether it exists.
    if (readFile(fileName(path), bytes).status != FileStatus::Ok || bytes.empty())
        return false;
    return isDictionary(bytes);
}

// An existing output is replaced only when asked to.
bool existingRefused(const std::string& outPath, bool force, std::ostream& err)
{
    if (!force && QFileInfo::exists(QString::fromUtf8(outPath))) {
        err << "lexor-dict: " << outPath << " exists; add --force to replace it\n";
        return true;
    }
    return false;
}

// Export writes text: an output that is or may become a dictionary is
// refused, and an existing file is replaced only when asked to.
bool exportTargetRefused(const std::string& in, const std::string& outPath, bool force, std::ostream& err)
{
    // The refusals go from the most specific to the most general, so the user gets the message
    // that fits best. Those for the input itself and for dictionaries hold even with --force; just
    // the last check, existingRefused(), gives way to it.
    if (sameFile(in, outPath)) {
        err << "lexor-dict: " << outPath << " is the dictionary itself; choose another output file\n";
        return true;
    }
    const bool exists = QFileInfo::exists(QString::fromUtf8(outPath));
    // Either sign is enough: words.tsv is refused when its content is a dictionary, and an
    // existing words.lofw is refused by its name even when its content does not read as one.
    if (holdsDictionary(outPath) || (endsWithNoCase(outPath, ".lofw") && exists)) {
        err << "lexor-dict: " << outPath
            << " is a dictionary file; export writes text and never replaces a dictionary"
               " (did you mean: lexor-dict import "
            << in << " " << outPath << "?)\n";
        return true;
    }
    // Reached with this ending only when no such file exists yet, as an existing one was refused
    // above. Text under this name would later pass for a dictionary.
    if (endsWithNoCase(outPath, ".lofw")) {
        err << "lexor-dict: " << outPath
            << " is named as a dictionary, but export writes text; choose a name such as words.tsv"
               " (did you mean: lexor-dict import "
            << in << " " << outPath << "?)\n";
        return true;
    }
    return existingRefused(outPath, force, err);
}

// The target is judged before the dictionary is read, and the text is complete before any of it
// goes out, so a failure leaves neither half a file nor half an output.
int exportCommand(const std::string& in, const std::string& outPath, bool force, std::ostream& out, std::ostream& err)
{
    // run() passes an empty path when the command line names no output file.
    const bool toStdout = outPath.empty() || outPath == "-";
    if (!toStdout && exportTargetRefused(in, outPath, force, err))
        return 1;
    std::vector<Row> rows;
    if (!loadDictionary(in, rows, err))
        return 1;
    std::string text, error;
    // A single row that cannot be written as text refuses the whole export, since leaving it out
    // would lose an entry silently.
    if (!formatTsv(rows, text, error)) {
        err << "lexor-dict: " << in << ": " << error << '\n';
        return 1;
    }
    if (toStdout) {
        // Success here means only that the text was handed to the stream. main() flushes standard
        // output after run() and turns a failed stream into exit code 1.
        out << text;
        return 0;
    }
    return writeOut(outPath, text, err) ? 0 : 1;
}

// `forced` is null when neither --tsv nor --csv was given; the format is then guessed. `force` is
// a different matter: leave to replace an existing output.
int importCommand(const std::string& in, const std::string& outPath, const TableFormat* forced, bool force,
                  std::ostream& out, std::ostream& err)
{
    // Tested before existingRefused(), so that the user is not told to add --force, and --force
    // cannot replace the input with its own conversion.
    if (sameFile(in, outPath)) {
        err << "lexor-dict: " << outPath << " is the input file; choose another output file\n";
        return 1;
    }
    if (existingRefused(outPath, force, err))
        return 1;
    std::string bytes;
    const FileResult r = readFile(fileName(in), bytes);
    if (r.status != FileStatus::Ok) {
        err << "lexor-dict: cannot " << (r.status == FileStatus::OpenFailed ? "open " : "read ") << in << ": "
            << r.reason << '\n';
        return 1;
    }
    // An empty input skips the signature test and is left to the parser and the check for rows
    // below.
    if (!bytes.empty() && isDictionary(bytes)) {
        err << "lexor-dict: " << in << " is a Lexor dictionary; import reads text (did you mean: lexor-dict export "
            << in << "?)\n";
        return 1;
    }
    // The guess takes the file's name as well as its bytes, since an ending such as ".csv" counts.
    // An option given by the user goes before it.
    const TableFormat format = forced ? *forced : guessFormat(in, bytes);
    std::vector<Row> rows;
    std::string error;
    if (!parseTable(bytes, format, rows, error)) {
        err << "lexor-dict: " << in << ": " << error << '\n';
        return 1;
    }
    // An empty dictionary is never what an import was run for, and would
    // replace the output with nothing.
    if (rows.empty()) {
        err << "lexor-dict: " << in << " holds no entries; nothing written\n";
        return 1;
    }
    // The only write of the command. Each refusal above returns first, so an existing output stays
    // untouched until the new content is fully encoded.
    if (!writeOut(outPath, encodeRows(rows), err))
        return 1;
    out << "ok: " << rows.size() << " entries written to " << outPath << '\n';
    return 0;
}

// Uses the same loading as export, so a file that passes here is one that export can read. Export
// may still refuse it for a word that does not fit a text line.
int checkCommand(const std::string& path, std::ostream& out, std::ostream& err)
{
    std::vector<Row> rows;
    if (!loadDictionary(path, rows, err))
        return 1;
    out << "ok: " << rows.size() << " entries\n";
    return 0;
}

// Joins two sources: the words come from the dictionary, the answers from the progress store. A
// chooser is built over both, as for a learning session, and only its counts are printed. A build
// without the learning modules keeps the command but fails it.
int statsCommand(const std::string& path, const std::string& storePath, std::ostream& out, std::ostream& err)
{
#ifdef LEXOR_HAVE_LEARNING
    std::string bytes;
    const FileResult r = readFile(fileName(path), bytes);
    if (r.status != FileStatus::Ok) {
        err << "lexor-dict: cannot " << (r.status == FileStatus::OpenFailed ? "open " : "read ") << path << ": "
            << r.reason << '\n';
        return 1;
    }
    // Lines exactly as the word window reads them: a word is known by its line.
    WordList list;
    if (!isDictionary(bytes) || decodeWordList(bytes, list) != LoadResult::Ok) {
        err << "lexor-dict: " << path << " is not a Lexor dictionary (its first line is not the signature)\n";
        return 1;
    }
    // Nothing below reads the raw bytes, so a large file is not held in memory beside its decoded
    // list.
    bytes = {};
    QString store = QString::fromUtf8(storePath);
    // Empty can only mean that --store was not given, because run() refuses an empty value for it.
    if (store.isEmpty()) {
        // applicationDirPath() needs the QCoreApplication that main() makes before it calls run().
        const auto place = settings::chooseSettingsPlace(settings::placeInput(QCoreApplication::applicationDirPath()));
        store = progress::storeFileBeside(settings::settingsFile(place));
    }
    learn::Cards cards;
    // A missing store is no error: `cards` stays empty and every word counts as new. The test also
    // means that openStore() is not called for a file that is not there.
    if (QFileInfo::exists(store)) {
        progress::OpenResult opened = progress::openStore(store, fileName(path), false, false);
        QString error;
        // A store that did not open is tested first, so readCards() is never called through null.
        // The message then takes its reason from whichever step failed.
        if (!opened.store || !opened.store->readCards(cards, &error)) {
            err << "lexor-dict: cannot read the progress store " << store.toStdString() << ": "
                << (opened.store ? error : opened.error).toStdString() << '\n';
            return 1;
        }
    }
    learn::Chooser chooser;
    // The lambda refers to `list` instead of copying it, so `list` must outlive `chooser`; being
    // declared earlier, it is destroyed later. `cards` is moved away here and must not be used
    // afterwards.
    chooser.reset([&list](int i) { return list.entry(i); }, 2, list.total(), std::move(cards));
    const learn::Counts c = learn::countsAt(chooser, QDateTime::currentMSecsSinceEpoch());
    out << "new: " << c.newWords << "\nlearning: " << c.learning << "\nknown: " << c.known
        << "\ndue today: " << c.dueToday << '\n';
    return 0;
#else
    (void)path;
    (void)storePath;
    (void)out;
    // Exit code 1, not 2: the command line is well formed, it is this build that cannot carry it
    // out.
    err << "lexor-dict: stats is not available: this build has no learning modules\n";
    return 1;
#endif
}

}  // namespace

// The whole command line is checked before any file is touched, so a mistake in the last argument
// cannot leave work half done.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Looked for among all arguments and before anything else, so "export --help" prints the help
    // instead of complaining about missing files. A file really named "-h" has to be given as
    // "./-h".
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; })
        != args.end()) {
        out << kHelp;
        return 0;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        out << "lexor-dict (" LEXOR_PROGRAM_TITLE ", build " << LEXOR_BUILD_NUMBER << ")\n";
        return 0;
    }
    if (args.empty())
        return usage(err, "no command given");

    // The name of the command is not checked until the end. With "foo --force" the loop below
    // therefore complains of the option, not of the command.
    const std::string& command = args[0];
    std::vector<std::string> files;
    TableFormat forcedFormat = TableFormat::Tsv;
    // `forced` says that a format was named, `force` that an existing output may be replaced.
    bool forced = false;
    bool force = false;
    std::string store;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (command == "stats" && a == "--store") {
            // Steps onto the option's value. For "stats --store" `i` goes from 1 to 2, which
            // equals args.size(), so the missing value is reported before args[i] is read. The
            // value is taken as it is, even when it begins with a dash.
            if (++i == args.size() || args[i].empty())
                return usage(err, "--store takes a file");
            store = args[i];
        } else if ((command == "export" || command == "import") && a == "--force") {
            force = true;
        } else if (command == "import" && (a == "--tsv" || a == "--csv")) {
            // When both options are given, the later one wins.
            forced = true;
            forcedFormat = a == "--csv" ? TableFormat::Csv : TableFormat::Tsv;
        } else if (a.size() > 1 && a[0] == '-') {
            // An option of another command ends here too: "check --force" is an unknown option. A
            // lone "-" is one character long and passes on as a file name, which export takes as
            // standard output.
            return usage(err, "unknown option " + a);
        } else {
            files.push_back(a);
        }
    }

    if (command == "export") {
        if (files.empty() || files.size() > 2)
            return usage(err, "export takes a dictionary file and at most one output file");
        return exportCommand(files[0], files.size() == 2 ? files[1] : std::string(), force, out, err);
    }
    if (command == "import") {
        if (files.size() != 2)
            return usage(err, "import takes a text file and a dictionary file");
        // The pointer leads to a local variable of this function, which is enough as
        // importCommand() uses it only during the call.
        return importCommand(files[0], files[1], forced ? &forcedFormat : nullptr, force, out, err);
    }
    if (command == "check") {
        if (files.size() != 1)
            return usage(err, "check takes one dictionary file");
        return checkCommand(files[0], out, err);
    }
    if (command == "stats") {
        if (files.size() != 1)
            return usage(err, "stats takes one dictionary file");
        return statsCommand(files[0], store, out, err);
    }
    return usage(err, "unknown command " + command);
}

}  // namespace lexor::dict::tool
