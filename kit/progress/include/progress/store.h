// The progress store: each answered word's schedule and every answer, in
// SQLite ("lexor-progress.sqlite" beside lexor.ini), one row per answered
// line of a dictionary and one per answer. The dictionary file itself is
// never touched. Written through SQLite's C API in WAL mode: an answer is in the
// file once storeAnswer returns, and a killed program keeps it.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "learn/chooser.h"
#include "learn/report.h"

namespace lexor::progress {

inline constexpr const char* kStoreFileName = "lexor-progress.sqlite";

// The store kept beside `settingsFile` (lexor.ini).
inline QString storeFileBeside(const QString& settingsFile)
{
    return QFileInfo(settingsFile).dir().filePath(QString::fromLatin1(kStoreFileName));
}

class Store {
public:
    virtual ~Store() = default;
    // The cards of this dictionary's answered lines.
    virtual bool readCards(learn::Cards& cards, QString* error) = 0;
    // Every answer given to this dictionary's lines.
    virtual bool readAnswers(std::vector<learn::Answer>& answers, QString* error) = 0;
    // One answer and the line's new card, in one transaction.
    virtual bool storeAnswer(const std::string& line, const learn::Card& card, bool knew, std::int64_t atMs,
                             QString* error) = 0;
    // A word shown and not answered, counted per day.
    virtual bool storeSeen(std::int64_t atMs, QString* error) = 0;
};

struct OpenResult {
    std::unique_ptr<Store> store;  // null when none could be opened
    QString error;                 // why not, in Russian
    QString setAside;              // the name a damaged store was renamed to, if it was
    QString damage;                // what was wrong with it
};

// Opens the store in `file` for the dictionary `dictionary` (a full path;
// dictionaryKey gives the form kept). `create`: a missing file is made.
// A file that is damaged or cannot be opened is renamed aside (never over
// another file) when `setAsideDamaged`, and a new store is begun. A file
// that is no regular file, or one a newer Lexor wrote, is left as it is.
OpenResult openStore(const QString& file, const QString& dictionary, bool create, bool setAsideDamaged);

// The form a dictionary's path is kept in: the file's canonical path.
QString dictionaryKey(const QString& path);

}  // namespace lexor::progress
