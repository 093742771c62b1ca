#include "progress/store.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <map>
#include <optional>

namespace lexor::progress {

namespace {

// The schema's version, kept in SQLite's user_version.
constexpr int kSchemaVersion = 1;

const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS dictionaries("
    " id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE)",
    "CREATE TABLE IF NOT EXISTS words("
    " id INTEGER PRIMARY KEY,"
    " dictionary INTEGER NOT NULL REFERENCES dictionaries(id),"
    " line TEXT NOT NULL,"
    " stability REAL NOT NULL, difficulty REAL NOT NULL,"
    " last_ms INTEGER NOT NULL, due_ms INTEGER NOT NULL,"
    " reps INTEGER NOT NULL, lapses INTEGER NOT NULL, knew INTEGER NOT NULL,"
    " UNIQUE(dictionary, line))",
    "CREATE TABLE IF NOT EXISTS answers("
    " id INTEGER PRIMARY KEY,"
    " word INTEGER NOT NULL REFERENCES words(id),"
    " at_ms INTEGER NOT NULL, knew INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS answers_word ON answers(word)",
    "CREATE TABLE IF NOT EXISTS seen("
    " dictionary INTEGER NOT NULL REFERENCES dictionaries(id),"
    " day TEXT NOT NULL, count INTEGER NOT NULL,"
    " PRIMARY KEY(dictionary, day))",
};

// What SQLite said: its result code and its own words.
struct SqlError {
    int code = SQLITE_OK;
    QString text;
};

SqlError lastError(sqlite3* db)
{
    if (!db)
        return {SQLITE_NOMEM, QString()};
    return {sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db))};
}

QString russianReason(const SqlError& e)
{
    switch (e.code & 0xff) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
        return QStringLiteral("нет прав на запись");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("файл занят другой программой");
    case SQLITE_NOMEM:
        return QStringLiteral("недостаточно памяти");
    case SQLITE_IOERR:
        return QStringLiteral("ошибка ввода-вывода");
    case SQLITE_CORRUPT:
        return QStringLiteral("файл повреждён");
    case SQLITE_FULL:
        return QStringLiteral("диск заполнен");
    case SQLITE_CANTOPEN:
        return QStringLiteral("файл не удаётся открыть");
    case SQLITE_NOTADB:
        return QStringLiteral("файл не является базой данных");
    default:
        // SQLite's own words where there are no Russian ones.
        return e.text.isEmpty() ? QStringLiteral("неизвестная ошибка") : e.text;
    }
}

// Damage a new store may replace: what cannot be read as a store of ours.
bool isDamage(const SqlError& e)
{
    const int code = e.code & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_CANTOPEN || code == SQLITE_PERM;
}

struct Failure {
    SqlError sql;
    QString reason;  // in Russian; from sql when empty
    bool damaged = false;
    QString text() const { return reason.isEmpty() ? russianReason(sql) : reason; }
};

Failure fromSql(const SqlError& e)
{
    Failure f;
    f.sql = e;
    f.damaged = isDamage(e);
    return f;
}

Failure because(const QString& reason, bool damaged = false)
{
    Failure f;
    f.reason = reason;
    f.damaged = damaged;
    return f;
}

QString localDay(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms).date().toString(Qt::ISODate); }

// One connection, closed with everything prepared on it.
class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    // SQLite takes the name in UTF-8 on every system.
    bool open(const QString& name, int flags)
    {
        close();
        const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            error_ = db_ ? lastError(db_) : SqlError{rc, QString::fromUtf8(sqlite3_errstr(rc))};
            return false;
        }
        sqlite3_extended_result_codes(db_, 1);
        return true;
    }

    void close()
    {
        for (auto& [text, statement] : prepared_)
            sqlite3_finalize(statement);
        prepared_.clear();
        if (db_)
            sqlite3_close(db_);
        db_ = nullptr;
    }

    sqlite3* handle() const { return db_; }
    SqlError error() const { return db_ ? lastError(db_) : error_; }

    // Runs statements that return nothing the caller needs.
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // A statement prepared once for the connection's life, reset and ready
    // for new values; null when it cannot be prepared.
    sqlite3_stmt* prepared(const char* sql)
    {
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
                return nullptr;
            it = prepared_.emplace(sql, statement).first;
        }
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }

    // The first column of a one-row query (a pragma's answer), as text.
    std::optional<QString> text(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
            return std::nullopt;
        std::optional<QString> result;
        if (sqlite3_step(statement) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        // Finalizing keeps the step's error for error().
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
    SqlError error_;
    std::map<std::string, sqlite3_stmt*> prepared_;
};

bool bindText(sqlite3_stmt* s, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

QString columnText(sqlite3_stmt* s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

// The checks of a store's file, before anything is written: nullopt when it
// can be used. `version` gets its schema's version.
std::optional<Failure> check(Connection& c, int& version)
{
    // The first read of the file: one that is no database fails here.
    const std::optional<QString> userVersion = c.text("PRAGMA user_version");
    if (!userVersion)
        return fromSql(c.error());
    version = userVersion->toInt();
    if (version > kSchemaVersion)
        return because(QStringLiteral("файл записан более новой версией программы"));
    const std::optional<QString> quick = c.text("PRAGMA quick_check");
    if (!quick)
        return fromSql(c.error());
    if (*quick != QLatin1String("ok"))
        return because(QStringLiteral("файл повреждён"), true);
    if (version == 0) {
        // A new file, or another program's database: that one is not ours.
        const std::optional<QString> tables = c.text("SELECT count(*) FROM sqlite_master");
        if (!tables)
            return fromSql(c.error());
        if (tables->toInt() != 0)
            return because(QStringLiteral("файл не является файлом прогресса"), true);
    }
    return std::nullopt;
}

// A verdict on the file itself, not one of opening it (a lock, a path the
// URI form cannot carry).
bool isVerdict(const Failure& f)
{
    const int code = f.sql.code & 0xff;
    return !f.reason.isEmpty() || code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

// Checks `name` on a connection of its own, gone on return.
std::optional<Failure> checkOnce(const QString& name, int flags)
{
    Connection c;
    if (!c.open(name, flags))
        return fromSql(c.error());
    int version = 0;
    return check(c, version);
}

// Checks the store as found, before SQLite opens it for writing: closing a
// damaged file would copy its WAL into it and delete the WAL, and the file
// set aside would no longer be the one found. Read as immutable, SQLite
// writes nothing, takes no lock and ignores the WAL; a file damaged on its
// own is checked again with its WAL, on a copy, since a checkpoint cut off
// leaves a main file that only its WAL makes whole. nullopt: nothing
// certain was found, and the store is opened as usual.
std::optional<Failure> checkAsFound(const QString& file)
{
    const QString uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
                        + QStringLiteral("?immutable=1");
    std::optional<Failure> found = checkOnce(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!found || !isVerdict(*found))
        return std::nullopt;
    const QString wal = file + QStringLiteral("-wal");
    if (!found->damaged || QFileInfo(wal).size() == 0)
        return found;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("check.sqlite"));
    if (!dir.isValid() || !QFile::copy(file, copy) || !QFile::copy(wal, copy + QStringLiteral("-wal")))
        return std::nullopt;
    for (const QString& each : {copy, copy + QStringLiteral("-wal")})
        QFile::setPermissions(each, QFile::ReadOwner | QFile::WriteOwner);
    std::optional<Failure> withWal = checkOnce(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (withWal && isVerdict(*withWal) && withWal->damaged)
        return found;
    return std::nullopt;
}

class SqlStore final : public Store {
public:
    explicit SqlStore(const QString& file) : file_(file) {}

    // Opens the file and checks it; nullopt when all is well.
    std::optional<Failure> open(const QString& dictionary)
    {
        if (!c_.open(file_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            return fromSql(c_.error());
        // lexor-dict may read while the program writes.
        sqlite3_busy_timeout(c_.handle(), 2000);
        int version = 0;
        if (std::optional<Failure> failed = check(c_, version))
            return failed;
        // WAL: an answer is one append, and a killed program leaves the file
        // whole. NORMAL syncs at checkpoints: a power cut may lose the last
        // answers but never damages the file.
        const std::optional<QString> mode = c_.text("PRAGMA journal_mode=WAL");
        if (!mode)
            return failure();
        if (mode->compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return because(QStringLiteral("журнал WAL недоступен"));
        if (!c_.exec("PRAGMA synchronous=NORMAL"))
            return failure();
        if (version == 0) {
            if (!c_.exec("BEGIN"))
                return failure();
            for (const char* statement : kSchema)
                if (!c_.exec(statement))
                    return rolledBack();
            const std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
            if (!c_.exec(setVersion.c_str()) || !c_.exec("COMMIT"))
                return rolledBack();
        }
        sqlite3_stmt* add = c_.prepared("INSERT INTO dictionaries(path) VALUES(?) ON CONFLICT(path) DO NOTHING");
        if (!add || !bindText(add, 1, dictionary) || sqlite3_step(add) != SQLITE_DONE)
            return failure();
        sqlite3_stmt* find = c_.prepared("SELECT id FROM dictionaries WHERE path = ?");
        if (!find || !bindText(find, 1, dictionary) || sqlite3_step(find) != SQLITE_ROW)
            return failure();
        dictionary_ = sqlite3_column_int64(find, 0);
        sqlite3_reset(find);
        return std::nullopt;
    }

    bool readCards(learn::Cards& cards, QString* error) override
    {
        sqlite3_stmt* q = c_.prepared("SELECT line, stability, difficulty, last_ms, due_ms, reps, lapses, knew "
                                      "FROM words WHERE dictionary = ?");
        if (!q || sqlite3_bind_int64(q, 1, dictionary_) != SQLITE_OK)
            return fail(error);
        cards.clear();
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            learn::Card c;
            c.stability = sqlite3_column_double(q, 1);
            c.difficulty = sqlite3_column_double(q, 2);
            c.lastMs = sqlite3_column_int64(q, 3);
            c.dueMs = sqlite3_column_int64(q, 4);
            c.reps = sqlite3_column_int(q, 5);
            c.lapses = sqlite3_column_int(q, 6);
            c.knew = sqlite3_column_int(q, 7) != 0;
            cards.insert_or_assign(columnText(q, 0).toStdString(), c);
        }
        return finished(q, rc, error);
    }

    bool readAnswers(std::vector<learn::Answer>& answers, QString* error) override
    {
        sqlite3_stmt* q = c_.prepared("SELECT a.word, a.at_ms, a.knew FROM answers a JOIN words w ON w.id = a.word "
                                      "WHERE w.dictionary = ? ORDER BY a.at_ms, a.id");
        if (!q || sqlite3_bind_int64(q, 1, dictionary_) != SQLITE_OK)
            return fail(error);
        answers.clear();
        int rc;
        while ((rc = sqlite3_step(q)) == SQLITE_ROW)
            answers.push_back({sqlite3_column_int64(q, 0), sqlite3_column_int64(q, 1), sqlite3_column_int(q, 2) != 0});
        return finished(q, rc, error);
    }

    bool storeAnswer(const std::string& line, const learn::Card& card, bool knew, std::int64_t atMs,
                     QString* error) override
    {
        if (!c_.exec("BEGIN"))
            return fail(error);
        sqlite3_stmt* word = c_.prepared(
            "INSERT INTO words(dictionary, line, stability, difficulty, last_ms, due_ms, reps, lapses, knew) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(dictionary, line) DO UPDATE SET "
            "stability = excluded.stability, difficulty = excluded.difficulty, last_ms = excluded.last_ms, "
            "due_ms = excluded.due_ms, reps = excluded.reps, lapses = excluded.lapses, knew = excluded.knew "
            "RETURNING id");
        if (!word)
            return rollback(error);
        // The line as text, as every other string here: bytes that are no
        // UTF-8 become replacement characters rather than a blob.
        sqlite3_bind_int64(word, 1, dictionary_);
        bindText(word, 2, QString::fromStdString(line));
        sqlite3_bind_double(word, 3, card.stability);
        sqlite3_bind_double(word, 4, card.difficulty);
        sqlite3_bind_int64(word, 5, card.lastMs);
        sqlite3_bind_int64(word, 6, card.dueMs);
        sqlite3_bind_int(word, 7, card.reps);
        sqlite3_bind_int(word, 8, card.lapses);
        sqlite3_bind_int(word, 9, card.knew ? 1 : 0);
        if (sqlite3_step(word) != SQLITE_ROW)
            return rollback(error);
        const sqlite3_int64 id = sqlite3_column_int64(word, 0);
        // RETURNING's statement ends its write only when run to its end.
        if (sqlite3_step(word) != SQLITE_DONE)
            return rollback(error);
        sqlite3_stmt* answer = c_.prepared("INSERT INTO answers(word, at_ms, knew) VALUES(?, ?, ?)");
        if (!answer)
            return rollback(error);
        sqlite3_bind_int64(answer, 1, id);
        sqlite3_bind_int64(answer, 2, atMs);
        sqlite3_bind_int(answer, 3, knew ? 1 : 0);
        if (sqlite3_step(answer) != SQLITE_DONE || !c_.exec("COMMIT"))
            return rollback(error);
        return true;
    }

    bool storeSeen(std::int64_t atMs, QString* error) override
    {
        sqlite3_stmt* q = c_.prepared("INSERT INTO seen(dictionary, day, count) VALUES(?, ?, 1) "
                                      "ON CONFLICT(dictionary, day) DO UPDATE SET count = count + 1");
        if (!q || sqlite3_bind_int64(q, 1, dictionary_) != SQLITE_OK || !bindText(q, 2, localDay(atMs))
            || sqlite3_step(q) != SQLITE_DONE)
            return fail(error);
        return true;
    }

private:
    std::optional<Failure> failure() const { return fromSql(c_.error()); }

    // The error that ended a transaction begun in open, which is undone.
    std::optional<Failure> rolledBack()
    {
        const SqlError e = c_.error();
        c_.exec("ROLLBACK");
        return fromSql(e);
    }

    bool fail(QString* error) const
    {
        if (error)
            *error = russianReason(c_.error());
        return false;
    }

    bool finished(sqlite3_stmt* q, int rc, QString* error)
    {
        // The read ends here, so no statement holds the WAL's snapshot open.
        sqlite3_reset(q);
        return rc == SQLITE_DONE ? true : fail(error);
    }

    bool rollback(QString* error)
    {
        const std::optional<Failure> failed = rolledBack();
        if (error)
            *error = failed->text();
        return false;
    }

    QString file_;
    Connection c_;
    qint64 dictionary_ = 0;
};

// A name beside `file` that no file has yet.
QString asideName(const QString& file)
{
    const QString base = file + QStringLiteral(".damaged-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-wal")); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// Renames the store and its WAL files aside; the name used, or empty.
QString setAside(const QString& file)
{
    const QString aside = asideName(file);
    if (!QFile::rename(file, aside))
        return {};
    // The WAL may hold answers not yet in the file: it goes along, under the
    // name SQLite would look for beside the renamed file.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString from = file + QLatin1String(suffix);
        if (QFileInfo(from).isFile())
            QFile::rename(from, aside + QLatin1String(suffix));
    }
    return aside;
}

}  // namespace

QString dictionaryKey(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

OpenResult openStore(const QString& file, const QString& dictionary, bool create, bool setAsideDamaged)
{
    OpenResult r;
    const QFileInfo info(file);
    if (info.exists() && !info.isFile()) {
        r.error = QStringLiteral("это не обычный файл");
        return r;
    }
    if (!info.exists() && !create) {
        r.error = QStringLiteral("файл не найден");
        return r;
    }
    const QString key = dictionaryKey(dictionary);
    std::unique_ptr<SqlStore> store;
    std::optional<Failure> failed;
    if (setAsideDamaged && info.exists())
        failed = checkAsFound(file);
    if (!failed) {
        store = std::make_unique<SqlStore>(file);
        failed = store->open(key);
        if (!failed) {
            r.store = std::move(store);
            return r;
        }
        store.reset();
    }
    if (!failed->damaged || !setAsideDamaged || !QFileInfo(file).isFile()) {
        r.error = failed->text();
        return r;
    }
    r.damage = failed->text();
    r.setAside = setAside(file);
    if (r.setAside.isEmpty()) {
        r.error = r.damage + QStringLiteral("; переименовать его не удалось");
        return r;
    }
    store = std::make_unique<SqlStore>(file);
    failed = store->open(key);
    if (failed) {
        r.error = failed->text();
        return r;
    }
    r.store = std::move(store);
    return r;
}

}  // namespace lexor::progress
