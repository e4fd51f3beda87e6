#include "KorvoUpdateDownloadDataBaseManager.h"

#include "Documents.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "md5encoding.h"
#include "safefile.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <thread>

const char* const KorvoUpdateDownloadStateChangeNotification = "KorvoUpdateDownloadStateChangeNotification";
const char* const KorvoUpdateDownloadStoreRenewedNotification = "KorvoUpdateDownloadStoreRenewedNotification";
const char* const kKorvoUpdateDatabaseFileName = "KorvoUpdate.db";

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// A writer that finds the file locked waits this long before the write is given up (and logged), rather than
// dropping it at once.
constexpr int kBusyTimeoutMs = 5000;
// The check of every page at the opening runs on the caller's thread (the GUI's among them); past this the
// statements find damage as they meet it. A file of one account's downloads is read in far less.
constexpr int kOpenCheckMs = 2000;
// The check that confirms damage met by a statement before the file is renewed; it too holds the caller.
constexpr int kDamageCheckMs = 2000;
// How fast a check is taken to read the file: a slow network home folder. SQLite's walk of the pages is one step that
// the progress handler cannot cut short, so a file that could not be read whole in a check's time is not checked.
constexpr int64_t kCheckBytesPerMs = 10 * 1024;
// How many SQLite steps run between two looks at the clock during that check.
constexpr int kCheckStepsPerLook = 1000;
// An operation runs once, again after the file was renewed or found sound on a second look, and once more when
// damage that no check could confirm is met again.
constexpr int kAttempts = 3;
// Pauses between tries of the lock file grow to this: short beside the statements another process holds it for.
constexpr int kLockPauseMaxMs = 20;
// Beside the database: the lock file of every process of the store, and the new file a renewal fills.
const char* const kLockSuffix = ".lock";
const char* const kRenewingSuffix = ".new";

const char* const kCreateDownloadTable =
    "CREATE TABLE IF NOT EXISTS t_downloadFiles_%@ (id integer PRIMARY KEY AUTOINCREMENT, software text, version "
    "text, language text, releaseVerion text, isUpdate integer, filePath text, sdPath text, updateInfo text, price "
    "double, vehicle text, zipPath text, vid text, url text, resumeData blob, progress float, state integer, "
    "totalFileSize integer, tmpFileSize integer, speed integer, lastSpeedTime double, intervalFileSize integer, "
    "lastStateTime integer, expectedContentLength integer, ratio float)";
const char* const kCreateInstallTable =
    "CREATE TABLE IF NOT EXISTS t_installFinishFiles_%@ (id integer PRIMARY KEY AUTOINCREMENT, software text, "
    "version text, language text, releaseVerion text, isUpdate integer, filePath text, sdPath text, updateInfo "
    "text, price double, vehicle text, zipPath text, vid text, url text, resumeData blob, progress float, state "
    "integer, totalFileSize integer, tmpFileSize integer, speed integer, lastSpeedTime double, intervalFileSize "
    "integer, lastStateTime integer, expectedContentLength integer, ratio float)";

// Every update, look-up and delete finds its rows by url, vehicle or state; without these each would read the
// whole table. Made with the tables and on opening a file made before them; the tables keep their layout. The
// vehicle index also holds the url, so that the key of the updates and of the insert, (vehicle, url), is searched
// by both: without table statistics SQLite could pick the vehicle alone, whose rows may be all rows.
// Each index as "<name>", "<columns>"; both tables get them, named <table>_<suffix>_<name>.
const char* const kIndexes[][2] = {{"url", "url"}, {"vehicle", "vehicle, url"}, {"state", "state, lastStateTime"}};
const char* const kDownloadTableName = "t_downloadFiles_%@";
const char* const kInstallTableName = "t_installFinishFiles_%@";

const char* const kInsertDownload =
    "INSERT INTO t_downloadFiles_%@ (software, version, language, releaseVerion, isUpdate, filePath, sdPath, "
    "updateInfo, price, vehicle, zipPath, vid, url, resumeData, progress, state, totalFileSize, tmpFileSize, speed, "
    "lastSpeedTime, intervalFileSize, lastStateTime, expectedContentLength, ratio) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT * FROM t_downloadFiles_%@ WHERE software = "
    "? and vehicle = ? and url = ?)";
const char* const kInsertInstall =
    "INSERT INTO t_installFinishFiles_%@ (software, version, language, releaseVerion, isUpdate, filePath, sdPath, "
    "updateInfo, price, vehicle, zipPath, vid, url, resumeData, progress, state, totalFileSize, tmpFileSize, speed, "
    "lastSpeedTime, intervalFileSize, lastStateTime, expectedContentLength, ratio) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? WHERE NOT EXISTS (SELECT * FROM t_installFinishFiles_%@ WHERE "
    "software = ? and vehicle = ? and url = ?)";
const char* const kStoredState = "SELECT state FROM t_downloadFiles_%@ WHERE url = ?";
const char* const kUpdateState = "UPDATE t_downloadFiles_%@ SET state = ? WHERE vehicle = ? and url = ?";
const char* const kUpdateStateTime = "UPDATE t_downloadFiles_%@ SET lastStateTime = ? WHERE vehicle = ? and url = ?";
const char* const kUpdateResumeData = "UPDATE t_downloadFiles_%@ SET resumeData = ? WHERE vehicle = ? and url = ?";
const char* const kUpdateProgress =
    "UPDATE t_downloadFiles_%@ SET tmpFileSize = ?, totalFileSize = ?, progress = ?, lastSpeedTime = ?, "
    "intervalFileSize = ?, speed = ? WHERE vehicle = ? and url = ?";
const char* const kUpdateAllButZipPath =
    "UPDATE t_downloadFiles_%@ SET software = ?, version = ?, language = ?, releaseVerion = ?, isUpdate = ?, filePath "
    "= ?, sdPath = ?, updateInfo = ?, price = ?, vehicle = ?, vid = ?, url = ?, resumeData = ?, totalFileSize = ?, "
    "tmpFileSize = ?, progress = ?, state = ?, lastSpeedTime = ?, intervalFileSize = ?, lastStateTime = ?, speed = ?, "
    "expectedContentLength = ?, ratio = ? WHERE vehicle = ? and url = ?";
const char* const kUpdateAll =
    "UPDATE t_downloadFiles_%@ SET software = ?, version = ?, language = ?, releaseVerion = ?, isUpdate = ?, filePath "
    "= ?, sdPath = ?, updateInfo = ?, price = ?, vehicle = ?, vid = ?, url = ?, resumeData = ?, totalFileSize = ?, "
    "tmpFileSize = ?, progress = ?, state = ?, lastSpeedTime = ?, intervalFileSize = ?, lastStateTime = ?, speed = ?, "
    "zipPath = ?, expectedContentLength = ?, ratio = ? WHERE vehicle = ? and url = ?";

// The columns a statement binds before its key, read from its own text, so the SQL above is their one list: the
// "(a, b, ...)" of an INSERT, the "SET a = ?, b = ?" of an UPDATE.
std::vector<std::string> boundColumns(const std::string& sql) {
    std::string list;
    if (sql.rfind("INSERT", 0) == 0) {
        const size_t open = sql.find('(');
        list = sql.substr(open + 1, sql.find(')', open) - open - 1);
    } else {
        const size_t set = sql.find(" SET ") + 5;
        list = sql.substr(set, sql.find(" WHERE ") - set);
    }
    std::vector<std::string> columns;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        std::string column = list.substr(at, end - at);
        column = column.substr(0, column.find('='));
        column.erase(0, column.find_first_not_of(' '));
        column.erase(column.find_last_not_of(' ') + 1);
        columns.push_back(column);
        at = end + 1;
    }
    return columns;
}

struct UpdateStep {
    int bit;
    const char* sql;
    bool checksState;
    std::vector<std::string> columns = boundColumns(sql); // bound before the (vehicle, url) key
};
const UpdateStep kUpdateSteps[] = {
    {KorvoUpdateDownloadUpdateState, kUpdateState, true},
    {KorvoUpdateDownloadUpdateStateTime, kUpdateStateTime, false},
    {KorvoUpdateDownloadUpdateResumeData, kUpdateResumeData, false},
    {KorvoUpdateDownloadUpdateProgress, kUpdateProgress, false},
    {KorvoUpdateDownloadUpdateAllButZipPath, kUpdateAllButZipPath, true},
    {KorvoUpdateDownloadUpdateAll, kUpdateAll, true},
};
// The download and the install table take the same columns.
const std::vector<std::string> kInsertColumns = boundColumns(kInsertDownload);

const char* const kSelectAll = "SELECT * FROM t_downloadFiles_%@";
const char* const kSelectDownloading = "SELECT * FROM t_downloadFiles_%@ WHERE state = ? order by lastStateTime desc";
// Lists by state or vehicle keep the order of the rows, which their indexes alone would give by lastStateTime or url.
const char* const kSelectState = "SELECT * FROM t_downloadFiles_%@ WHERE state = ? order by id";
const char* const kSelectUnfinished =
    "SELECT * FROM t_downloadFiles_%@ WHERE state != 0 and state < ? or state = ? order by id";
const char* const kSelectUrl = "SELECT * FROM t_downloadFiles_%@ WHERE url = ?";
const char* const kSelectUrlState = "SELECT * FROM t_downloadFiles_%@ WHERE url = ? AND state = ?";
const char* const kSelectNextWaiting =
    "SELECT * FROM t_downloadFiles_%@ WHERE state = ? and lastStateTime != 0 order by lastStateTime asc limit 0,1";
const char* const kSelectLastDownloading =
    "SELECT * FROM t_downloadFiles_%@ WHERE state = ? and lastStateTime != 0 order by lastStateTime desc limit 0,1";
const char* const kSelectSoftware = "SELECT * FROM t_downloadFiles_%@ WHERE software = ?";
const char* const kSelectVehicle = "SELECT * FROM t_downloadFiles_%@ WHERE vehicle = ? order by id";
const char* const kSelectAllInstalled = "SELECT * FROM t_installFinishFiles_%@";
const char* const kSelectInstalledSoftware = "SELECT * FROM t_installFinishFiles_%@ WHERE software = ?";
const char* const kSelectInstalledVehicle = "SELECT * FROM t_installFinishFiles_%@ WHERE vehicle = ? order by id";

const char* const kDeleteUrl = "DELETE FROM t_downloadFiles_%@ WHERE url = ?";
const char* const kDeleteVehicleState = "DELETE FROM t_downloadFiles_%@ WHERE vehicle = ? and state = ?";
const char* const kDeleteVehicle = "DELETE FROM t_downloadFiles_%@ WHERE vehicle = ?";
const char* const kDeleteSoftware = "DELETE FROM t_downloadFiles_%@ WHERE software = ?";
const char* const kDeleteAll = "DELETE FROM t_downloadFiles_%@";
const char* const kDeleteInstalledVehicle = "DELETE FROM t_installFinishFiles_%@ WHERE vehicle = ?";
const char* const kDeleteInstalledSoftware = "DELETE FROM t_installFinishFiles_%@ WHERE software = ?";

// The suffix is formatted into SQL, so only what an MD5 gives is accepted.
bool isValidSuffix(const QString& suffix) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern("[0-9a-f]{32}"));
    return pattern.match(suffix).hasMatch();
}

std::string sqlFor(const char* sqlTemplate, const QString& suffix) {
    return QString::fromLatin1(sqlTemplate).replace("%@", suffix).toStdString();
}

// Now in microseconds since 1970, cut toward zero.
int64_t nowStamp() {
    const double seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return static_cast<int64_t>(seconds * 1000 * 1000);
}

void bindText(SQLite::Statement& st, int index, const QString& text) {
    if (text.isNull())
        st.bind(index);
    else
        st.bind(index, text.toStdString());
}

QString upper(const QString& text) {
    return text.isNull() ? QString() : text.toUpper();
}

// The record's value of one column as the store writes it.
void bindColumn(SQLite::Statement& st, int index, const KorvoUpdateDownloadModel& m, const std::string& column,
                int64_t stamp) {
    if (column == "software") return bindText(st, index, upper(m.software()));
    if (column == "version") return bindText(st, index, m.version());
    if (column == "language") return bindText(st, index, m.language());
    if (column == "releaseVerion") return bindText(st, index, m.releaseVerion());
    if (column == "isUpdate") return st.bind(index, int32_t(m.isUpdate() ? 1 : 0));
    if (column == "filePath") return bindText(st, index, m.filePath());
    if (column == "sdPath") return bindText(st, index, m.sdPath());
    if (column == "updateInfo") return bindText(st, index, m.updateInfo());
    if (column == "price") return st.bind(index, m.price());
    if (column == "vehicle") return bindText(st, index, upper(m.vehicle()));
    if (column == "zipPath") return bindText(st, index, m.zipPath());
    if (column == "vid") return bindText(st, index, m.vid());
    if (column == "url") return bindText(st, index, m.url());
    if (column == "resumeData") {
        const QByteArray data = m.resumeData();
        if (data.isNull()) return st.bind(index);
        return st.bind(index, data.constData(), data.size());
    }
    if (column == "progress") return st.bind(index, static_cast<double>(static_cast<float>(m.progress())));
    if (column == "state") return st.bind(index, int64_t(m.state()));
    if (column == "totalFileSize") return st.bind(index, int64_t(m.totalFileSize()));
    if (column == "tmpFileSize") return st.bind(index, int64_t(m.tmpFileSize()));
    if (column == "speed") return st.bind(index, int64_t(m.speed()));
    if (column == "lastSpeedTime") return st.bind(index, m.lastSpeedTime());
    if (column == "intervalFileSize") return st.bind(index, int64_t(m.intervalFileSize()));
    if (column == "lastStateTime") return st.bind(index, stamp);
    if (column == "expectedContentLength") return st.bind(index, int64_t(m.expectedContentLength()));
    if (column == "ratio") return st.bind(index, static_cast<double>(m.ratio()));
}

void logFailure(const char* what, const std::exception& e, const char* next = "the records are left as they were") {
    syslogline::write(std::string("Download records: ") + what + " failed: " + e.what() + "; " + next + ".");
}

// A file that is no database, or whose pages are broken.
bool isDamage(const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Whether path is an SQLite file, or none yet (SQLite makes one of a missing or empty file); a file that cannot be
// read is left for SQLite to report.
bool isDatabaseFile(const QString& path) {
    static const QByteArray kHeader("SQLite format 3\0", 16);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return true;
    return file.read(kHeader.size()) == kHeader;
}

// A file or folder that may be read but not written.
bool cannotWrite(const SQLite::Exception& e) {
    const int code = e.getErrorCode() & 0xff;
    return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM;
}

enum class Verdict { Sound, Damaged, Unchecked };

int64_t fileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

// Runs pragma ("PRAGMA quick_check(1)" or "PRAGMA integrity_check(1)") over the file at path for at most timeoutMs.
// Unchecked, logged with what follows (next): no time, a file too large to be read whole in that time at bytesPerMs,
// or a check cut short. Throws the failures that are no damage.
Verdict checkPages(SQLite::Database& db, const std::string& path, const char* pragma, int timeoutMs, int64_t bytesPerMs,
                   const char* next) {
    if (timeoutMs <= 0) return Verdict::Unchecked;
    const int64_t size = fileSize(path) + fileSize(path + "-wal");
    if (bytesPerMs <= 0 || size / bytesPerMs >= timeoutMs) {
        syslogline::write("Download records: KorvoUpdate.db (" + std::to_string(size) +
                          " bytes) is too large to check in " + std::to_string(timeoutMs) + " ms; " + next + ".");
        return Verdict::Unchecked;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sqlite3_progress_handler(
        db.getHandle(), kCheckStepsPerLook,
        [](void* end) { return Clock::now() > *static_cast<Clock::time_point*>(end) ? 1 : 0; }, &deadline);
    std::string verdict;
    try {
        SQLite::Statement check(db, pragma);
        verdict = check.executeStep() ? check.getColumn(0).getString() : std::string();
    } catch (const SQLite::Exception& e) {
        sqlite3_progress_handler(db.getHandle(), 0, nullptr, nullptr);
        if (isDamage(e)) return Verdict::Damaged;
        if ((e.getErrorCode() & 0xff) != SQLITE_INTERRUPT) throw;
        logFailure("checking the pages of KorvoUpdate.db", e, next);
        return Verdict::Unchecked;
    }
    sqlite3_progress_handler(db.getHandle(), 0, nullptr, nullptr);
    return verdict == "ok" ? Verdict::Sound : Verdict::Damaged;
}

void makeIndexes(SQLite::Database& db, const char* tableTemplate, const QString& suffix) {
    const std::string table = sqlFor(tableTemplate, suffix);
    for (const auto& [name, columns] : kIndexes)
        db.exec("CREATE INDEX IF NOT EXISTS " + table + "_" + name + " ON " + table + " (" + columns + ")");
}

void makeInstallTable(SQLite::Database& db, const QString& suffix) {
    db.exec(sqlFor(kCreateInstallTable, suffix));
    makeIndexes(db, kInstallTableName, suffix);
}

// ---- carrying the rows that still read out of a damaged file ----

struct StoreTable {
    const char* create; // its CREATE statement and name, "%@" the suffix
    const char* name;
    QString suffix;
};

// The store's tables of every user that the schema names, as far as it reads.
std::vector<StoreTable> storeTables(SQLite::Database& db) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern("t_(downloadFiles|installFinishFiles)_([0-9a-f]{32})"));
    std::vector<StoreTable> tables;
    try {
        SQLite::Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (names.executeStep()) {
            const auto match = pattern.match(QString::fromStdString(names.getColumn(0).getString()));
            if (!match.hasMatch()) continue;
            if (match.captured(1) == QLatin1String("downloadFiles"))
                tables.push_back({kCreateDownloadTable, kDownloadTableName, match.captured(2)});
            else
                tables.push_back({kCreateInstallTable, kInstallTableName, match.captured(2)});
        }
    } catch (const SQLite::Exception&) {
        // A schema that stops reading part way gives the tables it named before.
    }
    return tables;
}

// Where a seek to the first row at or after a key lands: reached false when it meets damage on the way; row empty
// when no row lies there.
struct Seek {
    bool reached;
    std::optional<int64_t> row;
};

Seek seekRow(SQLite::Statement& seek, int64_t key) {
    try {
        // reset() reports the failure of the last step again; only the reset itself is wanted.
        seek.tryReset();
        seek.bind(1, key);
        if (!seek.executeStep()) return {true, std::nullopt};
        return {true, seek.getColumn(0).getInt64()};
    } catch (const SQLite::Exception&) {
        return {false, std::nullopt};
    }
}

// key + step, held at the largest row id.
int64_t keyAfter(int64_t key, uint64_t step) {
    const uint64_t room = uint64_t(std::numeric_limits<int64_t>::max()) - uint64_t(key);
    return step >= room ? std::numeric_limits<int64_t>::max() : int64_t(uint64_t(key) + step);
}

// The first row at or after from that a seek reaches, and whether damage lay before it. Past damage the keys are
// tried with a doubling step, then halved back to the first one that passes it, so that no row just behind the
// damaged page is passed over.
struct Resume {
    std::optional<int64_t> row;
    bool pastDamage;
};

Resume resumeAt(SQLite::Statement& seek, int64_t from) {
    Seek found = seekRow(seek, from);
    if (found.reached) return {found.row, false};
    int64_t bad = from, good = from;
    constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();
    for (uint64_t step = 1;; step = step > kAll / 2 ? kAll : step * 2) {
        const int64_t key = keyAfter(from, step);
        found = seekRow(seek, key);
        if (found.reached) {
            good = key;
            break;
        }
        if (key == std::numeric_limits<int64_t>::max()) return {std::nullopt, true};
        bad = key;
    }
    std::optional<int64_t> row = found.row;
    while (uint64_t(good) - uint64_t(bad) > 1) {
        const int64_t middle = int64_t(uint64_t(bad) + (uint64_t(good) - uint64_t(bad)) / 2);
        const Seek at = seekRow(seek, middle);
        if (at.reached) {
            good = middle;
            row = at.row;
        } else {
            bad = middle;
        }
    }
    return {row, true};
}

void bindCopy(SQLite::Statement& st, int index, const SQLite::Column& value) {
    switch (value.getType()) {
    case SQLITE_INTEGER:
        return st.bind(index, int64_t(value.getInt64()));
    case SQLITE_FLOAT:
        return st.bind(index, value.getDouble());
    case SQLITE_TEXT: {
        const char* text = value.getText();
        return st.bind(index, std::string(text, size_t(value.getBytes())));
    }
    case SQLITE_BLOB: {
        const void* blob = value.getBlob();
        return st.bind(index, blob, value.getBytes());
    }
    default:
        return st.bind(index);
    }
}

// Copies the rows of table that still read, in row id order and with their ids, into the same table of to, stepping
// over a row whose contents cannot be read and over the rows of a page that cannot. The rows copied.
int64_t copyReadableRows(SQLite::Database& from, SQLite::Database& to, const std::string& table) {
    std::string columns = "id";
    for (const std::string& column : kInsertColumns)
        columns += ", " + column;
    std::string values = "?";
    for (size_t i = 0; i < kInsertColumns.size(); ++i)
        values += ", ?";
    SQLite::Statement insert(to, "INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
    std::optional<SQLite::Statement> rows, seek;
    try {
        rows.emplace(from, "SELECT " + columns + " FROM " + table + " WHERE id >= ? ORDER BY id");
        seek.emplace(from, "SELECT id FROM " + table + " WHERE id >= ? ORDER BY id LIMIT 1");
    } catch (const SQLite::Exception&) {
        return 0; // a table whose columns cannot be read
    }
    const int count = int(kInsertColumns.size()) + 1;
    constexpr int64_t kLast = std::numeric_limits<int64_t>::max();
    int64_t copied = 0;
    int64_t next = std::numeric_limits<int64_t>::min(); // the first row id not yet tried
    for (;;) {
        try {
            rows->tryReset();
            rows->bind(1, next);
            while (rows->executeStep()) {
                const int64_t id = rows->getColumn(0).getInt64();
                insert.tryReset();
                for (int i = 0; i < count; ++i)
                    bindCopy(insert, i + 1, rows->getColumn(i));
                try {
                    insert.exec();
                    ++copied;
                } catch (const SQLite::Exception& e) {
                    // A row read from a page that only looks sound may repeat an id; anything else is the new file's.
                    if ((e.getErrorCode() & 0xff) != SQLITE_CONSTRAINT) throw std::runtime_error(e.what());
                }
                if (id == kLast) return copied;
                next = id + 1;
            }
            return copied;
        } catch (const SQLite::Exception&) {
            const Resume resume = resumeAt(*seek, next);
            if (!resume.row) return copied;
            // Reached without damage on the way, the row itself is what does not read.
            if (!resume.pastDamage && *resume.row == kLast) return copied;
            next = resume.pastDamage ? *resume.row : *resume.row + 1;
        }
    }
}

void removeWithJournal(const std::string& path) {
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
}

// Copies every row of the store's tables that still reads in from into a new file at to (a leftover of a renewal
// that did not finish is replaced: only renewals write it, under the exclusive lock). The rows copied, or -1 when
// the new file cannot be written (logged).
int64_t salvageRows(SQLite::Database& from, const std::string& to) {
    removeWithJournal(to);
    try {
        int64_t kept = 0;
        SQLite::Database fresh(to, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        fresh.exec("BEGIN");
        for (const StoreTable& table : storeTables(from)) {
            fresh.exec(sqlFor(table.create, table.suffix));
            kept += copyReadableRows(from, fresh, sqlFor(table.name, table.suffix));
            makeIndexes(fresh, table.name, table.suffix);
        }
        fresh.exec("COMMIT");
        return kept;
    } catch (const std::exception& e) {
        logFailure("copying the records that still read into a new KorvoUpdate.db", e, "the new one starts empty");
        removeWithJournal(to);
        return -1;
    }
}

// Puts the new file in place of the damaged one just moved aside, never over a file.
bool placeFile(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system without that kind of rename: a second link is made only where no file is.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

KorvoUpdateDownloadDataBaseManager& KorvoUpdateDownloadDataBaseManager::sharedManager() {
    static KorvoUpdateDownloadDataBaseManager manager;
    return manager;
}

KorvoUpdateDownloadDataBaseManager::KorvoUpdateDownloadDataBaseManager()
    : m_busyTimeoutMs(kBusyTimeoutMs), m_openCheckMs(kOpenCheckMs), m_checkBytesPerMs(kCheckBytesPerMs) {}

KorvoUpdateDownloadDataBaseManager::~KorvoUpdateDownloadDataBaseManager() {
    Lock lock(m_mutex);
    closeStore();
    if (m_lockFd >= 0) ::close(m_lockFd);
}

QString KorvoUpdateDownloadDataBaseManager::uniqueIDStringFor(const QString& serialNumber, const QString& account) {
    return md5String(serialNumber.toUpper() + "_" + account);
}

QString KorvoUpdateDownloadDataBaseManager::databasePath() {
    return QDir(platform::documentsDirectory()).filePath(kKorvoUpdateDatabaseFileName);
}

void KorvoUpdateDownloadDataBaseManager::creatDBWithSerialNumber(const QString& serialNumber, const QString& account) {
    const QString suffix = uniqueIDStringFor(serialNumber, account);
    Lock lock(m_mutex);
    setUniqueIDString(suffix);
    creatCachesTableWithUniqueIDString(suffix);
    creatInstallRecordTableWithUniqueIDString(suffix);
}

void KorvoUpdateDownloadDataBaseManager::creatCachesTableWithUniqueIDString(const QString& uniqueIDString) {
    if (!isValidSuffix(uniqueIDString)) {
        syslogline::write("Download records: refused a table suffix that is not an MD5 digest.");
        return;
    }
    Lock lock(m_mutex);
    // The connection held before goes in any case: until the new file opens, the store is closed rather than left
    // on the tables of the previous user.
    closeStore();
    m_target = Target{databasePath(), uniqueIDString, false};
    m_openFailure.clear();
    m_damaged = false;
    m_damagedFile.reset();
    m_suspectFile.reset();
    withTables(
        "opening KorvoUpdate.db", [](SQLite::Database&, const QString&) {}, false);
}

void KorvoUpdateDownloadDataBaseManager::creatInstallRecordTableWithUniqueIDString(const QString& uniqueIDString) {
    if (!isValidSuffix(uniqueIDString)) return;
    Lock lock(m_mutex);
    // Made with the download table when an open that failed is tried again.
    if (m_target && m_target->suffix == uniqueIDString) m_target->installTable = true;
    if (!m_db) return;
    withTables("making the installed-package table",
               [&](SQLite::Database& db, const QString&) { makeInstallTable(db, uniqueIDString); });
}

std::optional<KorvoUpdateDownloadDataBaseManager::FileId>
KorvoUpdateDownloadDataBaseManager::fileAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

KorvoUpdateDownloadDataBaseManager::LockState KorvoUpdateDownloadDataBaseManager::lockStore(int mode) {
    const QString lockPath = m_target->path + kLockSuffix;
    if (m_lockFd >= 0 && m_lockPath != lockPath) {
        unlockStore();
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    if (m_lockFd < 0) {
        // Never removed: a process that opened it before a removal would lock another file than the others.
        const QByteArray name = QFile::encodeName(lockPath);
        m_lockFd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_lockFd < 0) m_lockFd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (m_lockFd < 0) return LockState::Unavailable;
        m_lockPath = lockPath;
    }
    // flock, not fcntl: it belongs to this open file, so the stores of one process exclude each other as processes
    // do, and SQLite's own fcntl locks are not touched. A process that dies lets go of it with its files.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_busyTimeoutMs);
    for (int pauseMs = 1;; pauseMs = std::min(pauseMs * 2, kLockPauseMaxMs)) {
        if (::flock(m_lockFd, mode | LOCK_NB) == 0) {
            m_lockHeld = mode;
            return LockState::Held;
        }
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return LockState::Unavailable;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return LockState::Busy;
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(pauseMs), left));
    }
}

void KorvoUpdateDownloadDataBaseManager::unlockStore() {
    if (m_lockHeld == 0) return;
    ::flock(m_lockFd, LOCK_UN);
    m_lockHeld = 0;
}

bool KorvoUpdateDownloadDataBaseManager::connectionMoved() const {
    if (!m_db || !m_fileId || !m_target) return false;
    struct stat st {};
    // A file gone from the path counts as moved; a failure that tells nothing leaves the connection as it is.
    if (::stat(QFile::encodeName(m_target->path).constData(), &st) != 0) return errno == ENOENT;
    return FileId{uint64_t(st.st_dev), uint64_t(st.st_ino)} != *m_fileId;
}

void KorvoUpdateDownloadDataBaseManager::closeConnection() {
    // The last connection of a file checkpoints it on closing and deletes its journal files by their names, the new
    // file's once it has been moved aside; SQLite leaves both out when the file at the path is another.
    m_db.reset();
    m_fileId.reset();
}

void KorvoUpdateDownloadDataBaseManager::closeStore() {
    if (!m_db) return;
    // Under the lock, so that the file is not moved between SQLite's look at the path and that deletion (held
    // already when the store is opened again from inside an operation).
    const bool locked = m_lockHeld == 0 && lockStore(LOCK_SH) == LockState::Held;
    closeConnection();
    if (locked) unlockStore();
}

KorvoUpdateDownloadDataBaseManager::Opened KorvoUpdateDownloadDataBaseManager::openTarget() {
    const Target target = *m_target;
    const std::string path = target.path.toStdString();
    // A file that is no database is not opened: SQLite would reset a journal beside it.
    if (!isDatabaseFile(target.path)) {
        m_damagedFile = fileAt(target.path);
        return Opened::Damaged;
    }
    try {
        auto db =
            std::make_shared<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, m_busyTimeoutMs);
        // Opened with the lock held, so no other process of the store has moved the file in between.
        const std::optional<FileId> id = fileAt(target.path);
        try {
            // Before the switch to WAL, the first write.
            if (checkPages(*db, path, "PRAGMA quick_check(1)", m_openCheckMs, m_checkBytesPerMs,
                           "damage is found as the records are used") == Verdict::Damaged)
                throw SQLite::Exception("KorvoUpdate.db has broken pages", SQLITE_CORRUPT);
            try {
                // WAL: readers of another connection never see a half-written transaction and do not block the
                // writer. The switch needs the file to itself; without it the store works in rollback mode.
                db->exec("PRAGMA journal_mode=WAL");
            } catch (const SQLite::Exception& e) {
                if (isDamage(e)) throw;
                logFailure("switching KorvoUpdate.db to WAL", e, "it stays in rollback mode");
            }
            db->exec(sqlFor(kCreateDownloadTable, target.suffix));
            makeIndexes(*db, kDownloadTableName, target.suffix);
            if (target.installTable) makeInstallTable(*db, target.suffix);
        } catch (const SQLite::Exception& e) {
            if (!isDamage(e)) throw;
            logFailure("opening KorvoUpdate.db", e, "it is renewed once the damage is confirmed");
            m_damagedFile = id;
            return Opened::Damaged;
        }
        m_db = db;
        m_fileId = id;
        m_openFailure.clear();
        return Opened::Yes;
    } catch (const SQLite::Exception& e) {
        // A file that cannot be written (or a folder where no journal can be made) can still be read.
        if (cannotWrite(e) && QFileInfo::exists(target.path) && openReadOnly(target.path)) return Opened::Yes;
        m_openFailure = QString::fromUtf8(e.what());
        logFailure("opening KorvoUpdate.db", e, "it is tried again at the next operation");
        return Opened::Failed;
    }
}

bool KorvoUpdateDownloadDataBaseManager::openReadOnly(const QString& path) {
    // Read-only with locks first; in a read-only folder a WAL file has no shared-memory file to lock by, and is
    // read as it stands.
    const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
    for (const char* mode : {"?mode=ro", "?immutable=1"}) {
        try {
            auto db = std::make_shared<SQLite::Database>((uri + mode).toStdString(),
                                                         SQLite::OPEN_READONLY | SQLite::OPEN_URI, m_busyTimeoutMs);
            db->exec("SELECT count(*) FROM sqlite_master");
            m_db = db;
            m_fileId = fileAt(path);
            m_openFailure.clear();
            syslogline::write("Download records: KorvoUpdate.db cannot be written (see the permissions of Documents "
                              "and of the file); its records are read, and every change fails until it is opened "
                              "again.");
            return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

void KorvoUpdateDownloadDataBaseManager::announceRenewal() {
    if (!m_renewalPending) return;
    m_renewalPending = false;
    NotificationCenter::defaultCenter().post(KorvoUpdateDownloadStoreRenewedNotification, this);
}

bool KorvoUpdateDownloadDataBaseManager::beginAccess() {
    if (!m_target) return false;
    if (lockStore(LOCK_SH) == LockState::Busy) {
        m_openFailure = QStringLiteral("another program of the records kept KorvoUpdate.db locked, renewing it");
        return false;
    }
    if (connectionMoved()) {
        // Another process moved the file aside (after damage) and started a new one at the path: the old one is
        // never written again.
        closeConnection();
        m_renewalPending = true;
        m_suspectFile.reset();
        syslogline::write("Download records: another program of the records replaced KorvoUpdate.db; the new file is "
                          "used.");
    }
    if (m_db) return true;
    switch (openTarget()) {
    case Opened::Yes:
        return true;
    case Opened::Damaged:
        m_damaged = true;
        return false;
    case Opened::Failed:
        return false;
    }
    return false;
}

void KorvoUpdateDownloadDataBaseManager::renewDamaged() {
    m_damaged = false;
    const std::optional<FileId> damaged = std::exchange(m_damagedFile, std::nullopt);
    if (!m_target || !damaged) return;
    if (lockStore(LOCK_EX) != LockState::Held) {
        syslogline::write("Download records: KorvoUpdate.db is damaged, and the lock file beside it cannot be had to "
                          "renew it (another program holds it, or Documents cannot be written); it is tried again "
                          "when the damage is met again.");
        return;
    }
    struct Unlock {
        KorvoUpdateDownloadDataBaseManager& store;
        ~Unlock() { store.unlockStore(); }
    } unlock{*this};
    const QString path = m_target->path;
    const std::string file = path.toStdString();
    if (fileAt(path) != damaged) {
        // Renewed by another process while this one waited for the lock: the file at the path serves from now on.
        closeConnection();
        m_renewalPending = true;
        m_suspectFile.reset();
        return;
    }
    closeConnection();

    // A second look on a new connection, with nothing cached, tells damage from a passing read error.
    const std::string fresh = file + kRenewingSuffix;
    int64_t kept = -1; // rows carried over; -1: none, the file reading as no database or the copy failing
    if (isDatabaseFile(path)) {
        try {
            SQLite::Database old(file, SQLite::OPEN_READWRITE, m_busyTimeoutMs);
            const Verdict verdict = checkPages(old, file, "PRAGMA integrity_check(1)", kDamageCheckMs,
                                               m_checkBytesPerMs, "the damage counts once it is met again");
            if (verdict == Verdict::Unchecked && m_suspectFile != damaged) {
                m_suspectFile = damaged;
                return;
            }
            if (verdict == Verdict::Sound) {
                syslogline::write("Download records: a statement met damage in KorvoUpdate.db that a check of its "
                                  "pages does not find (a passing read error); the file is kept.");
                m_suspectFile.reset();
                return;
            }
            kept = salvageRows(old, fresh);
        } catch (const SQLite::Exception& e) {
            logFailure("checking KorvoUpdate.db for damage", e, "it is kept until the damage is met again");
            return;
        }
    }

    // Beside the file, under a name no earlier damaged file has, with its journal files under the same name.
    std::string why;
    const std::string aside = safefile::MoveAsideDamaged(file, &why);
    if (aside.empty()) {
        if (kept >= 0) removeWithJournal(fresh);
        syslogline::write("Download records: KorvoUpdate.db is damaged and " + why +
                          "; the records stay closed until Documents may be written.");
        m_openFailure = QStringLiteral("KorvoUpdate.db is damaged and cannot be moved aside");
        return;
    }
    for (const char* journal : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(path + journal))
            QFile::rename(path + journal, QFile::decodeName(aside.c_str()) + journal);
    if (kept >= 0 && !placeFile(fresh, file)) {
        syslogline::write("Download records: the records that still read were copied to " + fresh +
                          ", which cannot be put in place of KorvoUpdate.db.");
        kept = -1;
    }
    syslogline::write("Download records: KorvoUpdate.db was damaged; it was moved aside to " + aside +
                      (kept >= 0 ? " and a new one was started with the " + std::to_string(kept) +
                                       " records that could still be read."
                                 : " and a new, empty one is started."));
    m_renewalPending = true;
    m_suspectFile.reset();
}

bool KorvoUpdateDownloadDataBaseManager::withTables(const char* what, const TableWork& work, bool suffix) {
    if (suffix && !isValidSuffix(m_uniqueIDString)) return false;
    const auto run = [&] {
        const std::shared_ptr<SQLite::Database> db = m_db;
        ++m_depth;
        try {
            work(*db, m_uniqueIDString);
        } catch (const SQLite::Exception& e) {
            if (isDamage(e)) {
                m_damaged = true;
                if (!m_damagedFile) m_damagedFile = m_fileId;
            }
            logFailure(what, e);
        } catch (const std::exception& e) {
            logFailure(what, e);
        }
        --m_depth;
    };
    // Inside another operation (an observer of the notification), whose lock and connection serve: it deals with
    // damage once it is done, as renewing here would take the connection away from under it.
    if (m_depth > 0) {
        if (!m_db) return false;
        run();
        return true;
    }
    bool ran = false;
    for (int attempt = 1;; ++attempt) {
        const bool open = beginAccess();
        if (open) {
            run();
            ran = true;
        }
        unlockStore();
        if (!m_damaged) {
            if (open) m_suspectFile.reset();
            break;
        }
        if (attempt == kAttempts) {
            m_damaged = false;
            m_damagedFile.reset();
            break;
        }
        // Rows read or written before the damage was met are no answer: the operation is made again in full.
        renewDamaged();
    }
    announceRenewal();
    return ran;
}

void KorvoUpdateDownloadDataBaseManager::setOpenCheckTimeout(int milliseconds) {
    Lock lock(m_mutex);
    m_openCheckMs = milliseconds;
}

void KorvoUpdateDownloadDataBaseManager::setCheckReadRate(int64_t bytesPerMillisecond) {
    Lock lock(m_mutex);
    m_checkBytesPerMs = bytesPerMillisecond;
}

void KorvoUpdateDownloadDataBaseManager::setBusyTimeout(int milliseconds) {
    Lock lock(m_mutex);
    m_busyTimeoutMs = milliseconds;
}

QString KorvoUpdateDownloadDataBaseManager::uniqueIDString() const {
    Lock lock(m_mutex);
    return m_uniqueIDString;
}

void KorvoUpdateDownloadDataBaseManager::setUniqueIDString(const QString& uniqueIDString) {
    Lock lock(m_mutex);
    m_uniqueIDString = uniqueIDString;
}

bool KorvoUpdateDownloadDataBaseManager::isOpen() const {
    Lock lock(m_mutex);
    return m_db != nullptr;
}

void KorvoUpdateDownloadDataBaseManager::setAfterStatementHook(StatementHook hook) {
    Lock lock(m_mutex);
    m_hook = std::move(hook);
}

void KorvoUpdateDownloadDataBaseManager::logDropped(const char* what) const {
    const std::string why = !m_target                 ? std::string("no records were opened yet")
                            : m_openFailure.isEmpty() ? std::string("it cannot be opened")
                                                      : m_openFailure.toStdString();
    syslogline::write(std::string("Download records: ") + what + " was dropped: the record store is not open (" + why +
                      ").");
}

void KorvoUpdateDownloadDataBaseManager::execute(const char* sqlTemplate,
                                                 const std::function<void(SQLite::Statement&)>& bind) {
    Lock lock(m_mutex);
    const bool open = withTables("a write", [&](SQLite::Database& db, const QString& suffix) {
        SQLite::Statement st(db, sqlFor(sqlTemplate, suffix));
        if (bind) bind(st);
        st.exec();
    });
    if (!open) logDropped("a write");
}

KorvoUpdateDownloadModelList
KorvoUpdateDownloadDataBaseManager::query(const char* sqlTemplate, const std::function<void(SQLite::Statement&)>& bind,
                                          bool lastOnly) {
    Lock lock(m_mutex);
    KorvoUpdateDownloadModelList models;
    withTables("a read", [&](SQLite::Database& db, const QString& suffix) {
        SQLite::Statement st(db, sqlFor(sqlTemplate, suffix));
        if (bind) bind(st);
        // Rows read before a failure are no answer: the list is given only when the query ran to its end.
        KorvoUpdateDownloadModelList rows;
        while (st.executeStep()) {
            auto model = KorvoUpdateDownloadModel::initWithFMResultSet(st);
            if (!model) continue;
            if (lastOnly) rows.clear();
            rows.push_back(std::move(model));
        }
        models = std::move(rows);
    });
    return models;
}

void KorvoUpdateDownloadDataBaseManager::insertInto(const char* sqlTemplate, const KorvoUpdateDownloadModel& model) {
    execute(sqlTemplate, [&](SQLite::Statement& st) {
        int index = 1;
        for (const std::string& column : kInsertColumns)
            bindColumn(st, index++, model, column, int64_t(model.lastStateTime()));
        bindText(st, index++, upper(model.software()));
        bindText(st, index++, upper(model.vehicle()));
        bindText(st, index++, model.url());
    });
}

void KorvoUpdateDownloadDataBaseManager::insertModel(const KorvoUpdateDownloadModel& model) {
    insertInto(kInsertDownload, model);
}

void KorvoUpdateDownloadDataBaseManager::insertModelForInstall(const KorvoUpdateDownloadModel& model) {
    insertInto(kInsertInstall, model);
}

void KorvoUpdateDownloadDataBaseManager::updateWithModel(const KorvoUpdateDownloadModelPtr& model, int option) {
    if (!model) return;
    Lock lock(m_mutex);
    const bool open = withTables("an update", [&](SQLite::Database& db, const QString& suffix) {
        // One transaction: a crash between two statements (state, then its stamp) leaves the row as it was. It takes
        // the write lock at once, so a busy file is waited for rather than failing when the read turns into a write.
        // An observer of the notification updating the store inside this update gets a savepoint within it.
        const bool outermost = sqlite3_get_autocommit(db.getHandle()) != 0;
        db.exec(outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT korvo_update");
        try {
            for (const UpdateStep& step : kUpdateSteps) {
                if (!(option & step.bit)) continue;
                if (step.checksState) {
                    int64_t stored = 0;
                    {
                        // Finished before the notification, so an observer may use the store.
                        SQLite::Statement check(db, sqlFor(kStoredState, suffix));
                        bindText(check, 1, model->url());
                        if (check.executeStep()) stored = check.getColumn(0).getInt64();
                    }
                    if (stored != KorvoUpdateDownloadStateFinished && model->state() != stored) {
                        QVariantMap userInfo;
                        setRetainedObject(userInfo, model);
                        NotificationCenter::defaultCenter().post(KorvoUpdateDownloadStateChangeNotification,
                                                                 model.get(), userInfo);
                    }
                }
                SQLite::Statement st(db, sqlFor(step.sql, suffix));
                int index = 1;
                const int64_t stamp = nowStamp();
                for (const std::string& column : step.columns)
                    bindColumn(st, index++, *model, column, stamp);
                bindText(st, index++, upper(model->vehicle()));
                bindText(st, index++, model->url());
                st.exec();
                if (m_hook) m_hook(step.bit);
            }
            db.exec(outermost ? "COMMIT" : "RELEASE korvo_update");
        } catch (const std::exception&) {
            try {
                db.exec(outermost ? "ROLLBACK" : "ROLLBACK TO korvo_update; RELEASE korvo_update");
            } catch (const std::exception&) {
            }
            throw;
        }
    });
    if (!open) logDropped("an update");
}

void KorvoUpdateDownloadDataBaseManager::deleteModelWithUrl(const QString& url) {
    execute(kDeleteUrl, [&](SQLite::Statement& st) { bindText(st, 1, url); });
}

void KorvoUpdateDownloadDataBaseManager::deleteModelWithName(const QString& vehicle, int64_t state) {
    execute(kDeleteVehicleState, [&](SQLite::Statement& st) {
        bindText(st, 1, upper(vehicle));
        st.bind(2, state);
    });
}

void KorvoUpdateDownloadDataBaseManager::deleteModelWithVehicle(const QString& vehicle) {
    execute(kDeleteVehicle, [&](SQLite::Statement& st) { bindText(st, 1, upper(vehicle)); });
}

void KorvoUpdateDownloadDataBaseManager::deleteModelWithSoftware(const QString& software) {
    execute(kDeleteSoftware, [&](SQLite::Statement& st) { bindText(st, 1, upper(software)); });
}

void KorvoUpdateDownloadDataBaseManager::deleteAll() {
    execute(kDeleteAll, nullptr);
}

void KorvoUpdateDownloadDataBaseManager::deleteModelWithVehicleForInstall(const QString& vehicle) {
    execute(kDeleteInstalledVehicle, [&](SQLite::Statement& st) { bindText(st, 1, upper(vehicle)); });
}

void KorvoUpdateDownloadDataBaseManager::deleteModelWithSoftwareForInstall(const QString& software) {
    execute(kDeleteInstalledSoftware, [&](SQLite::Statement& st) { bindText(st, 1, upper(software)); });
}

KorvoUpdateDownloadModelList KorvoUpdateDownloadDataBaseManager::getDateWithOption(int option) {
    const auto byState = [](std::vector<int64_t> states) {
        return [states](SQLite::Statement& st) {
            int index = 1;
            for (int64_t s : states)
                st.bind(index++, s);
        };
    };
    switch (option) {
    case KorvoUpdateDownloadQueryAll:
        return query(kSelectAll, nullptr, false);
    case KorvoUpdateDownloadQueryDownloading:
        return query(kSelectDownloading, byState({KorvoUpdateDownloadStateDownloading}), false);
    case KorvoUpdateDownloadQueryFinished:
        return query(kSelectState, byState({KorvoUpdateDownloadStateFinished}), false);
    case KorvoUpdateDownloadQueryUnfinished:
        return query(kSelectUnfinished, byState({KorvoUpdateDownloadStateFinished, KorvoUpdateDownloadStateFailed}),
                     false);
    case KorvoUpdateDownloadQueryWaiting:
        return query(kSelectState, byState({KorvoUpdateDownloadStateWaiting}), false);
    default:
        return {};
    }
}

KorvoUpdateDownloadModelList KorvoUpdateDownloadDataBaseManager::getDateWithOption(int option, const QString& name) {
    const auto byName = [&](SQLite::Statement& st) { bindText(st, 1, upper(name)); };
    switch (option) {
    case KorvoUpdateDownloadQuerySoftware:
        return query(kSelectSoftware, byName, false);
    case KorvoUpdateDownloadQueryVehicle:
        return query(kSelectVehicle, byName, false);
    default:
        return {};
    }
}

KorvoUpdateDownloadModelPtr KorvoUpdateDownloadDataBaseManager::getModelWithOption(int option, const QString& url) {
    KorvoUpdateDownloadModelList found;
    switch (option) {
    case KorvoUpdateDownloadQueryUrl:
        found = query(
            kSelectUrl, [&](SQLite::Statement& st) { bindText(st, 1, url); }, true);
        break;
    case KorvoUpdateDownloadQueryNextWaiting:
        found = query(
            kSelectNextWaiting, [](SQLite::Statement& st) { st.bind(1, int64_t(KorvoUpdateDownloadStateWaiting)); },
            true);
        break;
    case KorvoUpdateDownloadQueryLastDownloading:
        found = query(
            kSelectLastDownloading,
            [](SQLite::Statement& st) { st.bind(1, int64_t(KorvoUpdateDownloadStateDownloading)); }, true);
        break;
    default:
        return nullptr;
    }
    return found.empty() ? nullptr : found.back();
}

KorvoUpdateDownloadModelPtr KorvoUpdateDownloadDataBaseManager::getModelWithOption(int option, const QString& url,
                                                                                   int64_t state) {
    if (option != KorvoUpdateDownloadQueryUrl) return nullptr;
    const auto found = query(
        kSelectUrlState,
        [&](SQLite::Statement& st) {
            bindText(st, 1, url);
            st.bind(2, state);
        },
        true);
    return found.empty() ? nullptr : found.back();
}

KorvoUpdateDownloadModelList KorvoUpdateDownloadDataBaseManager::getDateWithOptionForInstall(int option) {
    if (option != KorvoUpdateDownloadQueryAll) return {};
    return query(kSelectAllInstalled, nullptr, false);
}

KorvoUpdateDownloadModelList KorvoUpdateDownloadDataBaseManager::getDateWithOptionForInstall(int option,
                                                                                             const QString& name) {
    const auto byName = [&](SQLite::Statement& st) { bindText(st, 1, upper(name)); };
    switch (option) {
    case KorvoUpdateDownloadQuerySoftware:
        return query(kSelectInstalledSoftware, byName, false);
    case KorvoUpdateDownloadQueryVehicle:
        return query(kSelectInstalledVehicle, byName, false);
    default:
        return {};
    }
}
