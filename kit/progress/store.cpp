#include "progress/store.h"

#include <QAtomicInteger>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>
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

// SQLite's primary result codes that Qt passes on as the native code.
enum SqliteCode {
    kPerm = 3,
    kBusy = 5,
    kLocked = 6,
    kNoMem = 7,
    kReadOnly = 8,
    kIoErr = 10,
    kCorrupt = 11,
    kFull = 13,
    kCantOpen = 14,
    kNotADb = 26,
};

int primaryCode(const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

QString russianReason(const QSqlError& e)
{
    switch (primaryCode(e)) {
    case kPerm:
    case kReadOnly:
        return QStringLiteral("нет прав на запись");
    case kBusy:
    case kLocked:
        return QStringLiteral("файл занят другой программой");
    case kNoMem:
        return QStringLiteral("недостаточно памяти");
    case kIoErr:
        return QStringLiteral("ошибка ввода-вывода");
    case kCorrupt:
        return QStringLiteral("файл повреждён");
    case kFull:
        return QStringLiteral("диск заполнен");
    case kCantOpen:
        return QStringLiteral("файл не удаётся открыть");
    case kNotADb:
        return QStringLiteral("файл не является базой данных");
    default:
        // SQLite's own words where there are no Russian ones.
        return e.text().isEmpty() ? QStringLiteral("неизвестная ошибка") : e.text();
    }
}

// Damage a new store may replace: what cannot be read as a store of ours.
bool isDamage(const QSqlError& e)
{
    const int code = primaryCode(e);
    return code == kCorrupt || code == kNotADb || code == kCantOpen || code == kPerm;
}

struct Failure {
    QSqlError sql;
    QString reason;  // in Russian; from sql when empty
    bool damaged = false;
    QString text() const { return reason.isEmpty() ? russianReason(sql) : reason; }
};

Failure fromSql(const QSqlError& e)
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

Failure noDriver()
{
    return because(QStringLiteral("в системе нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite)"));
}

QString connectionName()
{
    static QAtomicInteger<int> next = 0;
    return QStringLiteral("lexor-progress-%1").arg(next.fetchAndAddRelaxed(1));
}

QString localDay(std::int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).date().toString(Qt::ISODate);
}

// The checks of a store's file, before anything is written: nullopt when it
// can be used. `version` gets its schema's version.
std::optional<Failure> check(QSqlQuery& q, int& version)
{
    // The first read of the file: one that is no database fails here.
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return fromSql(q.lastError());
    version = q.value(0).toInt();
    if (version > kSchemaVersion)
        return because(QStringLiteral("файл записан более новой версией программы"));
    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next())
        return fromSql(q.lastError());
    if (q.value(0).toString() != QLatin1String("ok"))
        return because(QStringLiteral("файл повреждён"), true);
    if (version == 0) {
        // A new file, or another program's database: that one is not ours.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
            return fromSql(q.lastError());
        if (q.value(0).toInt() != 0)
            return because(QStringLiteral("файл не является файлом прогресса"), true);
    }
    q.finish();
    return std::nullopt;
}

// A verdict on the file itself, not one of opening it (a lock, a path the
// URI form cannot carry).
bool isVerdict(const Failure& f)
{
    const int code = primaryCode(f.sql);
    return !f.reason.isEmpty() || code == kCorrupt || code == kNotADb;
}

// Checks `name` on a connection of its own, gone on return.
std::optional<Failure> checkOnce(const QString& name, const QString& options)
{
    const QString connection = connectionName();
    std::optional<Failure> result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(name);
        db.setConnectOptions(options);
        if (!db.isValid()) {
            result = noDriver();
        } else if (!db.open()) {
            result = fromSql(db.lastError());
        } else {
            QSqlQuery q(db);
            int version = 0;
            result = check(q, version);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return result;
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
    std::optional<Failure> found =
        checkOnce(uri, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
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
    std::optional<Failure> withWal = checkOnce(copy, QString());
    if (withWal && isVerdict(*withWal) && withWal->damaged)
        return found;
    return std::nullopt;
}

class SqlStore final : public Store {
public:
    explicit SqlStore(const QString& file) : name_(connectionName()) { file_ = file; }

    ~SqlStore() override
    {
        queries_.clear();
        {
            QSqlDatabase db = QSqlDatabase::database(name_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }

    // Opens the file and checks it; nullopt when all is well.
    std::optional<Failure> open(const QString& dictionary)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        if (!db.isValid())
            return noDriver();
        db.setDatabaseName(file_);
        // lexor-dict may read while the program writes.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open())
            return fromSql(db.lastError());
        QSqlQuery q(db);
        int version = 0;
        if (std::optional<Failure> failed = check(q, version))
            return failed;
        // WAL: an answer is one append, and a killed program leaves the file
        // whole. NORMAL syncs at checkpoints: a power cut may lose the last
        // answers but never damages the file.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.next())
            return failure(q.lastError());
        if (q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return because(QStringLiteral("журнал WAL недоступен"));
        q.finish();
        if (!q.exec(QStringLiteral("PRAGMA synchronous=NORMAL")))
            return failure(q.lastError());
        if (version == 0) {
            if (!db.transaction())
                return failure(db.lastError());
            for (const char* statement : kSchema)
                if (!q.exec(QString::fromLatin1(statement)))
                    return failure(q.lastError());
            if (!q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion)) || !db.commit())
                return failure(q.lastError().isValid() ? q.lastError() : db.lastError());
        }
        if (!q.prepare(QStringLiteral("INSERT INTO dictionaries(path) VALUES(?) ON CONFLICT(path) DO NOTHING")))
            return failure(q.lastError());
        q.addBindValue(dictionary);
        if (!q.exec())
            return failure(q.lastError());
        if (!q.prepare(QStringLiteral("SELECT id FROM dictionaries WHERE path = ?")))
            return failure(q.lastError());
        q.addBindValue(dictionary);
        if (!q.exec() || !q.next())
            return failure(q.lastError());
        dictionary_ = q.value(0).toLongLong();
        return std::nullopt;
    }

    bool readCards(learn::Cards& cards, QString* error) override
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT line, stability, difficulty, last_ms, due_ms, reps, lapses, knew "
                                      "FROM words WHERE dictionary = ?")))
            return fail(q.lastError(), error);
        q.addBindValue(dictionary_);
        if (!q.exec())
            return fail(q.lastError(), error);
        cards.clear();
        while (q.next()) {
            learn::Card c;
            c.stability = q.value(1).toDouble();
            c.difficulty = q.value(2).toDouble();
            c.lastMs = q.value(3).toLongLong();
            c.dueMs = q.value(4).toLongLong();
            c.reps = q.value(5).toInt();
            c.lapses = q.value(6).toInt();
            c.knew = q.value(7).toInt() != 0;
            cards.insert_or_assign(q.value(0).toString().toStdString(), c);
        }
        return q.lastError().isValid() ? fail(q.lastError(), error) : true;
    }

    bool readAnswers(std::vector<learn::Answer>& answers, QString* error) override
    {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT a.word, a.at_ms, a.knew FROM answers a JOIN words w ON w.id = a.word "
                                      "WHERE w.dictionary = ? ORDER BY a.at_ms, a.id")))
            return fail(q.lastError(), error);
        q.addBindValue(dictionary_);
        if (!q.exec())
            return fail(q.lastError(), error);
        answers.clear();
        while (q.next())
            answers.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt() != 0});
        return q.lastError().isValid() ? fail(q.lastError(), error) : true;
    }

    bool storeAnswer(const std::string& line, const learn::Card& card, bool knew, std::int64_t atMs,
                     QString* error) override
    {
        QSqlDatabase d = db();
        if (!d.transaction())
            return fail(d.lastError(), error);
        QSqlQuery& word = query(QStringLiteral(
            "INSERT INTO words(dictionary, line, stability, difficulty, last_ms, due_ms, reps, lapses, knew) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(dictionary, line) DO UPDATE SET "
            "stability = excluded.stability, difficulty = excluded.difficulty, last_ms = excluded.last_ms, "
            "due_ms = excluded.due_ms, reps = excluded.reps, lapses = excluded.lapses, knew = excluded.knew "
            "RETURNING id"));
        word.addBindValue(dictionary_);
        word.addBindValue(QString::fromStdString(line));
        word.addBindValue(card.stability);
        word.addBindValue(card.difficulty);
        word.addBindValue(qint64(card.lastMs));
        word.addBindValue(qint64(card.dueMs));
        word.addBindValue(card.reps);
        word.addBindValue(card.lapses);
        word.addBindValue(card.knew ? 1 : 0);
        if (!word.exec() || !word.next())
            return rollback(word.lastError(), error);
        const qint64 id = word.value(0).toLongLong();
        word.finish();
        QSqlQuery& answer = query(QStringLiteral("INSERT INTO answers(word, at_ms, knew) VALUES(?, ?, ?)"));
        answer.addBindValue(id);
        answer.addBindValue(qint64(atMs));
        answer.addBindValue(knew ? 1 : 0);
        if (!answer.exec())
            return rollback(answer.lastError(), error);
        if (!d.commit())
            return rollback(d.lastError(), error);
        return true;
    }

    bool storeSeen(std::int64_t atMs, QString* error) override
    {
        QSqlQuery& q = query(QStringLiteral("INSERT INTO seen(dictionary, day, count) VALUES(?, ?, 1) "
                                            "ON CONFLICT(dictionary, day) DO UPDATE SET count = count + 1"));
        q.addBindValue(dictionary_);
        q.addBindValue(localDay(atMs));
        return q.exec() ? true : fail(q.lastError(), error);
    }

private:
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }

    // A statement prepared once for the connection's life.
    QSqlQuery& query(const QString& text)
    {
        auto it = queries_.find(text);
        if (it == queries_.end()) {
            it = queries_.emplace(text, QSqlQuery(db())).first;
            it->second.prepare(text);
        }
        return it->second;
    }

    static std::optional<Failure> failure(const QSqlError& e) { return fromSql(e); }

    static bool fail(const QSqlError& e, QString* error)
    {
        if (error)
            *error = russianReason(e);
        return false;
    }

    bool rollback(const QSqlError& e, QString* error)
    {
        db().rollback();
        return fail(e, error);
    }

    QString name_;
    QString file_;
    qint64 dictionary_ = 0;
    std::map<QString, QSqlQuery> queries_;
};

// A name beside `file` that no file has yet.
QString asideName(const QString& file)
{
    const QString base =
        file + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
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
