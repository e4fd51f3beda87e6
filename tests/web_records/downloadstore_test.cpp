/*
 * Tests a store of download and installed-package records that keeps them in one SQLite file,
 * KorvoUpdate.db, in the documents directory, with a pair of tables per serial number and account.
 * The tests cover the file's layout, queries, column writes for each update bit and the
 * state-change notification. They also cover threads, other connections and child processes
 * sharing the file, a crash between statements, and damaged files being moved aside and renewed.
 * StateObserver and LogCapture record notifications and log lines while they live. The
 * DownloadStore and StoreOpening fixtures give each test a fresh directory; FlakyReads wraps
 * SQLite's file layer and Role runs steps in a child process on the test's signal.
 */
#include "Documents.h"
#include "KorvoUpdateDownloadDataBaseManager.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "TempDir.h"
#include "TestBytes.h"

#include <QCryptographicHash>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

namespace {

// Wall-clock microseconds since the epoch, the scale the state-time tests expect in lastStateTime,
// so a stamp the store writes can be bracketed between two calls.
int64_t nowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sets only the key fields, state and stamp; the defaults of state 0 and stamp 0 give a new,
// unstamped record. Each call creates a fresh model, so no two inserts or updates share an object.
KorvoUpdateDownloadModelPtr makeRecord(const QString& software, const QString& vehicle, const QString& url,
                                       int64_t state = 0, uint64_t stamp = 0) {
    auto m = KorvoUpdateDownloadModel::create();
    m->setSoftware(software);
    m->setVehicle(vehicle);
    m->setUrl(url);
    m->setState(state);
    m->setLastStateTime(stamp);
    return m;
}

// Reduces a result list to its urls in the order returned, so a single QStringList comparison
// checks both which rows came back and their order.
QStringList urls(const KorvoUpdateDownloadModelList& list) {
    QStringList out;
    for (const auto& m : list)
        out << m->url();
    return out;
}

// Counts the state-change notifications and what the store held for the record when each came.
struct StateObserver {
    // Registers in the constructor and unregisters in the destructor, so the observer must not
    // outlive the store it holds by reference.
    explicit StateObserver(KorvoUpdateDownloadDataBaseManager& store) : store(store) {
        NotificationCenter::defaultCenter().addObserver(
            this, KorvoUpdateDownloadStateChangeNotification, [this](const Notification& n) {
                ++posts;
                // The record carried in userInfo must be the very object posted as the
                // notification's object; retainedMatches records whether it is.
                auto record = retainedObject<KorvoUpdateDownloadModel>(n.userInfo);
                retainedMatches = record && record.get() == n.object;
                // Reading the store from inside must neither deadlock
                // nor see the new state yet.
                const auto row = this->store.getModelWithUrl(record->url());
                // -1 means the store held no row for the url when the notification came.
                storedWhenPosted = row ? row->state() : -1;
            });
    }
    // Removing by this pointer drops the observer registered in the constructor, so a later
    // notification cannot reach a destroyed object.
    ~StateObserver() { NotificationCenter::defaultCenter().removeObserver(this); }
    KorvoUpdateDownloadDataBaseManager& store;
    // Incremented once per notification; tests compare it with the number of state-changing
    // updates they expect.
    int posts = 0;
    bool retainedMatches = false;
    // -2 until the first notification, so a test can tell "never posted" from "posted with no row"
    // (-1).
    int64_t storedWhenPosted = -2;
};

// Keeps the log lines written while it lives.
struct LogCapture {
    LogCapture() {
        // setSink returns the sink it replaces; it is kept so the destructor can restore it, which
        // makes nested captures unwind in reverse order.
        previous = syslogline::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { syslogline::setSink(previous); }
    // Counts lines that contain part as a substring, so a message matches whatever the log puts
    // before or after it.
    int count(const std::string& part) const {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    // Lines in the order they were written to the sink.
    std::vector<std::string> lines;
    syslogline::Sink previous;
};

// Each test gets its own temporary directory and a store already opened on it; the file lives only
// as long as dir.
class DownloadStore : public ::testing::Test {
protected:
    // The documents directory must be set before creatDBWithSerialNumber, which puts the file
    // under it and creates the tables for sn0042 and the account.
    void SetUp() override {
        platform::setDocumentsDirectory(QString::fromStdString(dir.path()));
        store.creatDBWithSerialNumber("sn0042", "owner@example.com");
    }
    // Clearing the directory keeps a later test from opening under a temporary path that has
    // already been removed.
    void TearDown() override { platform::setDocumentsDirectory({}); }
    // A second connection to the file, as another reader would have.
    std::unique_ptr<SQLite::Database> openFile() const {
        // The third argument is a busy timeout of 5000 ms, so this second connection waits on the
        // store's locks instead of failing at once.
        return std::make_unique<SQLite::Database>(dir.file("KorvoUpdate.db"), SQLite::OPEN_READWRITE, 5000);
    }
    TempDir dir;
    KorvoUpdateDownloadDataBaseManager store;
};

TEST_F(DownloadStore, TablesPerSerialNumberAndAccount) {
    const QString suffix = KorvoUpdateDownloadDataBaseManager::uniqueIDStringFor("sn0042", "owner@example.com");
    EXPECT_EQ(suffix, QString(QCryptographicHash::hash("SN0042_owner@example.com", QCryptographicHash::Md5).toHex()));
    EXPECT_EQ(store.uniqueIDString(), suffix);
    EXPECT_EQ(KorvoUpdateDownloadDataBaseManager::databasePath(), QString::fromStdString(dir.file("KorvoUpdate.db")));

    auto db = openFile();
    // Both tables carry the suffix and must have 25 columns each, the layout the old-file test
    // below creates by hand.
    for (const char* table : {"t_downloadFiles_", "t_installFinishFiles_"}) {
        SQLite::Statement columns(*db, "PRAGMA table_info(" + std::string(table) + suffix.toStdString() + ")");
        int count = 0;
        while (columns.executeStep())
            ++count;
        EXPECT_EQ(count, 25) << table;
    }

    store.insertModel(*makeRecord("BMW", "BMW", "http://h/a.zip"));
    // Same serial in another case with another account gives another digest, so the store switches
    // to a pair of empty tables.
    store.creatDBWithSerialNumber("SN0042", "other");
    EXPECT_TRUE(store.getAllCacheData().empty()) << "another account has tables of its own";
    store.insertModel(*makeRecord("VW", "VW", "http://h/b.zip"));
    // Mixed-case Sn0042 hashes like sn0042, so the first account's row comes back and the VW row
    // stays in the other account's table.
    store.creatDBWithSerialNumber("Sn0042", "owner@example.com");
    EXPECT_EQ(urls(store.getAllCacheData()), QStringList{"http://h/a.zip"});
}

TEST_F(DownloadStore, ClosedOrRefusedStoreDoesNothing) {
    // A store never given a serial number has no open file; each call below must fail without
    // effect.
    KorvoUpdateDownloadDataBaseManager closed;
    EXPECT_FALSE(closed.isOpen());
    StateObserver observer(closed);
    {
        LogCapture log;
        closed.insertModel(*makeRecord("BMW", "BMW", "u"));
        closed.updateWithModel(makeRecord("BMW", "BMW", "u", 3), KorvoUpdateDownloadUpdateState);
        // The insert and the update are each expected to leave one log line containing "dropped".
        EXPECT_EQ(log.count("dropped"), 2) << "no write goes without a trace in the log";
    }
    EXPECT_TRUE(closed.getAllCacheData().empty());
    EXPECT_FALSE(closed.getModelWithUrl("u"));
    EXPECT_EQ(observer.posts, 0);

    // The suffix must look like what uniqueIDStringFor gives; any other text leaves the store
    // closed and is never used as part of a table name.
    closed.setUniqueIDString("x; DROP TABLE t_downloadFiles_0");
    closed.creatCachesTableWithUniqueIDString("x; DROP TABLE t_downloadFiles_0");
    EXPECT_FALSE(closed.isOpen()) << "a suffix that is no MD5 is never formatted into SQL";
    // Upper-case hex digits fail the same check, so only the lower-case form the digest produces
    // opens tables.
    closed.creatCachesTableWithUniqueIDString("0123456789ABCDEF0123456789abcdef");
    EXPECT_FALSE(closed.isOpen());

    // A file that cannot be opened closes the store instead of leaving it on the previous user's tables.
    store.insertModel(*makeRecord("BMW", "BMW", "first user"));
    // A regular file named blocked stands where the documents path needs a directory, so no
    // database can be created below it.
    dir.write("blocked", std::string("a file where the folder should be"));
    platform::setDocumentsDirectory(QString::fromStdString(dir.file("blocked/Documents")));
    // The failed open closes the store, so the insert below goes nowhere and the first user's row
    // is not reachable under the second user.
    store.creatDBWithSerialNumber("sn0042", "second user");
    EXPECT_FALSE(store.isOpen());
    store.insertModel(*makeRecord("BMW", "BMW", "second user"));
    EXPECT_TRUE(store.getAllCacheData().empty());
    platform::setDocumentsDirectory(QString::fromStdString(dir.path()));
    // Back in the original directory, the first user's tables open again with their single row.
    store.creatDBWithSerialNumber("sn0042", "owner@example.com");
    EXPECT_EQ(urls(store.getAllCacheData()), QStringList{"first user"});
}

TEST_F(DownloadStore, InsertKeepsTheFirstRowAndWritesColumnsAsTheStoreDoes) {
    // Lower-case keys, a padded language and a size above 32 bits check each conversion the insert
    // applies on the way into the row.
    auto first = makeRecord("bmw", "bmw", "http://h/BMW_V1.zip", KorvoUpdateDownloadStatePaused, 77);
    first->setVersion("V1.00");
    first->setLanguage(" English\r\n");
    // The text between a and b is read back through storedUpdateInfo as a single line break.
    first->setUpdateInfo("aMARODA_KORVO_FLAGb");
    first->setProgress(0.1);
    first->setResumeData(QByteArray("\0\1\2", 3));
    first->setRatio(0.5f);
    // 5000000000 is above 2^32, so the column must hold the full 64-bit size.
    first->setTotalFileSize(5000000000ULL);
    store.insertModel(*first);
    auto second = makeRecord("BMW", "BMW", "http://h/BMW_V1.zip");
    second->setVersion("V2.00");
    // Same url and, once upper-cased, the same software and vehicle: the insert is ignored and
    // V1.00 stays.
    store.insertModel(*second);
    // This url differs from the first only in letter case, so it counts as another record: two
    // rows in all.
    store.insertModel(*makeRecord("BMW", "BMW", "http://h/bmw_v1.zip"));

    const auto all = store.getAllCacheData();
    ASSERT_EQ(all.size(), 2u) << "a url that differs in case is another record";
    const auto row = store.getModelWithUrl("http://h/BMW_V1.zip");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->version(), "V1.00");
    // Software and vehicle come back upper-cased although the first record was inserted as bmw.
    EXPECT_EQ(row->software(), "BMW");
    EXPECT_EQ(row->vehicle(), "BMW");
    // Leading space and the trailing CR LF are trimmed on the way in.
    EXPECT_EQ(row->storedLanguage(), "English");
    EXPECT_EQ(row->storedUpdateInfo(), "a\nb");
    // Progress is stored through a float, so 0.1 comes back as the float nearest 0.1, widened to
    // double, not as the double 0.1.
    EXPECT_EQ(row->progress(), static_cast<double>(0.1f));
    EXPECT_EQ(row->resumeData(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(row->state(), KorvoUpdateDownloadStatePaused);
    EXPECT_EQ(row->lastStateTime(), 77u);
    EXPECT_EQ(row->totalFileSize(), 5000000000ULL);
    // A text column that was never written reads back as the literal "<null>".
    EXPECT_EQ(row->zipPath(), "<null>");
    EXPECT_NE(row.get(), first.get()) << "every read gives new records";
    // Look-up by software ignores case: Bmw matches both rows stored as BMW.
    EXPECT_EQ(store.getModelWithName("Bmw").size(), 2u);
}

TEST_F(DownloadStore, QueryOptions) {
    // A stamp in microseconds; offsets of a few units order the rows without reading the clock.
    const int64_t t = 1700000000000000;
    store.insertModel(*makeRecord("S", "V", "new", 0, t));
    store.insertModel(*makeRecord("S", "V", "down-old", 1, t + 1));
    store.insertModel(*makeRecord("S", "V", "down-new", 1, t + 5));
    store.insertModel(*makeRecord("S", "V", "down-unstamped", 1, 0));
    store.insertModel(*makeRecord("S", "V", "wait-unstamped", 2, 0));
    store.insertModel(*makeRecord("S", "V", "wait-new", 2, t + 9));
    store.insertModel(*makeRecord("S", "V", "wait-old", 2, t + 2));
    store.insertModel(*makeRecord("S", "V", "paused", 3, t));
    store.insertModel(*makeRecord("T", "W", "done", 4, t));
    store.insertModel(*makeRecord("T", "W", "failed", 5, t));

    EXPECT_EQ(store.getAllCacheData().size(), 10u);
    // Downloading rows (state 1) come newest stamp first and the unstamped row last: t+5, t+1,
    // then 0.
    EXPECT_EQ(urls(store.getAllDownloadingData()), (QStringList{"down-new", "down-old", "down-unstamped"}));
    EXPECT_EQ(urls(store.getAllDownloadedData()), QStringList{"done"});
    // Every row except those in state 0 and state 4, in insertion order.
    EXPECT_EQ(urls(store.getAllUnDownloadedData()),
              (QStringList{"down-old", "down-new", "down-unstamped", "wait-unstamped", "wait-new", "wait-old", "paused",
                           "failed"}));
    // Waiting rows (state 2) keep insertion order, unlike the downloading list.
    EXPECT_EQ(urls(store.getAllWaitingData()), (QStringList{"wait-unstamped", "wait-new", "wait-old"}));
    // The queue takes the waiting row with the smallest non-zero stamp: t+2 beats t+9, and the row
    // stamped 0 is passed over.
    EXPECT_EQ(store.getWaitingModel()->url(), "wait-old");
    // The downloading row with the largest stamp, t+5.
    EXPECT_EQ(store.getLastDownloadingModel()->url(), "down-new");
    EXPECT_EQ(store.getModelWithUrl("paused")->state(), 3);
    // With a state given, the url must also hold that state: paused holds 3, so asking for 2 finds
    // nothing.
    EXPECT_EQ(store.getModelWithUrl("paused", 3)->url(), "paused");
    EXPECT_FALSE(store.getModelWithUrl("paused", 2));
    // Look-ups by software and by vehicle ignore case and keep insertion order.
    EXPECT_EQ(urls(store.getModelWithName("t")), (QStringList{"done", "failed"}));
    EXPECT_EQ(urls(store.getModelWithVehicle("w")), (QStringList{"done", "failed"}));

    // These option values match no query the store serves: lists come back empty and single reads
    // give no record.
    EXPECT_TRUE(store.getDateWithOption(5).empty());
    EXPECT_TRUE(store.getDateWithOption(8).empty());
    EXPECT_TRUE(store.getDateWithOption(0, "S").empty());
    EXPECT_FALSE(store.getModelWithOption(0, "paused"));
    EXPECT_FALSE(store.getModelWithOption(8, "paused"));
    EXPECT_FALSE(store.getModelWithOption(6, "paused", 3));

    // A single read gives the last row its query yields.
    store.insertModel(*makeRecord("S", "Other", "paused", 5, t));
    // The same url under another vehicle is a second row, so the url now matches two; the single
    // read returns the later row, in state 5.
    EXPECT_EQ(store.getModelWithUrl("paused")->state(), 5);

    // After deleteAll the table holds one waiting row, stamped 0.
    store.deleteAll();
    store.insertModel(*makeRecord("S", "V", "only-unstamped", 2, 0));
    EXPECT_EQ(store.getAllWaitingData().size(), 1u);
    EXPECT_FALSE(store.getWaitingModel()) << "an unstamped waiting record is never started from the queue";
}

// The plan SQLite makes for a statement, as its lines of EXPLAIN QUERY PLAN.
std::string queryPlan(SQLite::Database& db, const std::string& sql) {
    // Column 3 of EXPLAIN QUERY PLAN is its detail text, one row per step; joining the rows with
    // newlines lets a whole plan be searched for substrings.
    SQLite::Statement explain(db, "EXPLAIN QUERY PLAN " + sql);
    std::string plan;
    while (explain.executeStep())
        plan += explain.getColumn(3).getString() + "\n";
    return plan;
}

// Every look-up, update and insert finds its rows by an index, not by reading the whole table; a file made before
// the indexes gets them when it is opened, keeping its rows and its tables' layout.
TEST_F(DownloadStore, LookupsUseIndexesWhichAnExistingFileGets) {
    // A directory of its own, so this file is built by hand before any store has opened it.
    TempDir old;
    platform::setDocumentsDirectory(QString::fromStdString(old.path()));
    const std::string suffix = KorvoUpdateDownloadDataBaseManager::uniqueIDStringFor("SN7", "me").toStdString();
    std::string downloadTable, installTable;
    {
        SQLite::Database db(old.file("KorvoUpdate.db"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const std::string& table : {std::string("t_downloadFiles_"), std::string("t_installFinishFiles_")}) {
            // The store's 25 columns, but with no index beyond the primary key, as in a file made
            // before the indexes.
            db.exec("CREATE TABLE " + table + suffix +
                    " (id integer PRIMARY KEY AUTOINCREMENT, software text, version text, language text, "
                    "releaseVerion text, isUpdate integer, filePath text, sdPath text, updateInfo text, price double, "
                    "vehicle text, zipPath text, vid text, url text, resumeData blob, progress float, state integer, "
                    "totalFileSize integer, tmpFileSize integer, speed integer, lastSpeedTime double, "
                    "intervalFileSize integer, lastStateTime integer, expectedContentLength integer, ratio float)");
            // Fifty rows per table: vehicle V0 to V4 by i mod 5, state 0 to 5 by i mod 6, and
            // stamps falling from 1000, so later rows carry smaller stamps.
            for (int i = 0; i < 50; ++i)
                db.exec("INSERT INTO " + table + suffix + " (software, vehicle, url, state, lastStateTime) VALUES " +
                        "('S', 'V" + std::to_string(i % 5) + "', 'u" + std::to_string(i) + "', " +
                        std::to_string(i % 6) + ", " + std::to_string(1000 - i) + ")");
        }
        // The table definitions are kept to compare after the store has opened the file; ordering
        // by name puts t_downloadFiles before t_installFinishFiles.
        SQLite::Statement schema(
            db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name LIKE 't_%' ORDER BY name");
        ASSERT_TRUE(schema.executeStep());
        downloadTable = schema.getColumn(0).getString();
        ASSERT_TRUE(schema.executeStep());
        installTable = schema.getColumn(0).getString();
    }
    KorvoUpdateDownloadDataBaseManager reopened;
    reopened.creatDBWithSerialNumber("SN7", "me");
    EXPECT_EQ(reopened.getAllCacheData().size(), 50u);
    EXPECT_EQ(reopened.getAllCacheDataForInstall().size(), 50u);
    // State 2 rows are those with i mod 6 == 2, that is u2, u8 and so on up to u44, in insertion
    // order.
    EXPECT_EQ(urls(reopened.getAllWaitingData()), (QStringList{"u2", "u8", "u14", "u20", "u26", "u32", "u38", "u44"}))
        << "lists keep the order of the rows";
    // The stamp is 1000 - i, so u44, at 956, is the smallest among the waiting rows and is taken.
    EXPECT_EQ(reopened.getWaitingModel()->url(), "u44") << "the waiting record stamped longest ago";
    // V1 holds the rows with i mod 5 == 1, so u1, u6 and u11 come first.
    EXPECT_EQ(urls(reopened.getModelWithVehicle("V1")).mid(0, 3), (QStringList{"u1", "u6", "u11"}));
    EXPECT_EQ(urls(reopened.getAllDataWithVehicleForInstall("V1")).mid(0, 3), (QStringList{"u1", "u6", "u11"}));

    // A read-only connection, so checking the schema cannot change it.
    SQLite::Database db(old.file("KorvoUpdate.db"), SQLite::OPEN_READONLY);
    SQLite::Statement schema(db,
                             "SELECT sql FROM sqlite_master WHERE type = 'table' AND name LIKE 't_%' ORDER BY name");
    ASSERT_TRUE(schema.executeStep());
    // Opening added indexes but left each CREATE TABLE text as it was.
    EXPECT_EQ(schema.getColumn(0).getString(), downloadTable);
    ASSERT_TRUE(schema.executeStep());
    EXPECT_EQ(schema.getColumn(0).getString(), installTable);

    for (const std::string& table : {"t_downloadFiles_" + suffix, "t_installFinishFiles_" + suffix}) {
        SCOPED_TRACE(table);
        // Each WHERE shape the store uses to find rows; the last is the waiting queue's pick.
        for (const std::string& where :
             {std::string("url = ?"), std::string("vehicle = ?"), std::string("vehicle = ? and url = ?"),
              std::string("software = ? and vehicle = ? and url = ?"),
              std::string("state = ? and lastStateTime != 0 order by lastStateTime asc limit 0,1")}) {
            const std::string plan = queryPlan(db, "SELECT * FROM " + table + " WHERE " + where);
            // "USING INDEX" in the detail shows an index is searched; "TEMP B-TREE" would show
            // SQLite sorting the rows itself for the ORDER BY.
            EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << where << ": " << plan;
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << where << ": " << plan;
            // A vehicle's rows can be all rows: a key with the url is searched by the url.
            if (where.find("url") != std::string::npos) {
                EXPECT_NE(plan.find("url=?"), std::string::npos) << where << ": " << plan;
            }
        }
    }
    const std::string downloads = "t_downloadFiles_" + suffix;
    // The update, vehicle list, delete, list by state and state read that the store runs on the
    // download table, each checked for an index.
    for (const std::string& sql :
         {"UPDATE " + downloads + " SET state = ? WHERE vehicle = ? and url = ?",
          "SELECT * FROM " + downloads + " WHERE vehicle = ?", "DELETE FROM " + downloads + " WHERE url = ?",
          "SELECT * FROM " + downloads + " WHERE state = ? order by lastStateTime desc",
          "SELECT state FROM " + downloads + " WHERE url = ?"}) {
        const std::string plan = queryPlan(db, sql);
        EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << sql << ": " << plan;
    }
}

TEST_F(DownloadStore, InstalledPackagesAndDeletes) {
    // Installed records are upper-cased too, so the second insert of url a under BMW duplicates
    // the first and is ignored.
    store.insertModelForInstall(*makeRecord("bmw", "bmw", "a"));
    store.insertModelForInstall(*makeRecord("BMW", "BMW", "a"));
    store.insertModelForInstall(*makeRecord("vw", "audi", "b"));
    EXPECT_EQ(urls(store.getAllCacheDataForInstall()), (QStringList{"a", "b"}));
    EXPECT_EQ(urls(store.getAllDataWithSoftwareForInstall("Vw")), QStringList{"b"});
    EXPECT_EQ(urls(store.getAllDataWithVehicleForInstall("Audi")), QStringList{"b"});
    // Option queries on the installed table give nothing for these values.
    EXPECT_TRUE(store.getDateWithOptionForInstall(1).empty());
    EXPECT_TRUE(store.getDateWithOptionForInstall(0, "BMW").empty());
    EXPECT_TRUE(store.getAllCacheData().empty()) << "the download table is another table";
    // Deletes by vehicle and by software ignore case; together they empty the installed table.
    store.deleteModelWithVehicleForInstall("audi");
    store.deleteModelWithSoftwareForInstall("Bmw");
    EXPECT_TRUE(store.getAllCacheDataForInstall().empty());

    // u1 and U1 are different urls, so this makes four rows, all in state 3.
    for (const char* url : {"u1", "U1", "u2", "u3"})
        store.insertModel(*makeRecord("soft", "car", url, 3));
    store.insertModel(*makeRecord("soft", "car", "u4", 4));
    store.insertModel(*makeRecord("other", "van", "u5", 4));
    // Deleting by url matches exactly: U1 stays.
    store.deleteModelWithUrl("u1");
    EXPECT_EQ(urls(store.getAllCacheData()), (QStringList{"U1", "u2", "u3", "u4", "u5"}));
    // With Car and state 4, only u4 goes; car's rows in state 3 stay, and so does u5, in state 4
    // under van.
    store.deleteModelWithName("Car", 4);
    EXPECT_EQ(urls(store.getAllCacheData()), (QStringList{"U1", "u2", "u3", "u5"}));
    // Deleting by software ignores case: OTHER removes u5.
    store.deleteModelWithSoftware("OTHER");
    EXPECT_EQ(urls(store.getAllCacheData()), (QStringList{"U1", "u2", "u3"}));
    // Deleting by vehicle ignores case and removes every remaining car row, U1 included.
    store.deleteModelWithVehicle("cAr");
    EXPECT_TRUE(store.getAllCacheData().empty());
    store.insertModel(*makeRecord("soft", "car", "u6"));
    store.deleteAll();
    EXPECT_TRUE(store.getAllCacheData().empty());
}

TEST_F(DownloadStore, EachUpdateBitWritesItsColumns) {
    const uint64_t stamp = 1000;
    auto stored = makeRecord("soft", "car", "u", KorvoUpdateDownloadStatePaused, stamp);
    // The stored zip path lets the test tell which update bits overwrite it.
    stored->setZipPath("/old.7z");
    store.insertModel(*stored);

    // Every field differs from the stored row; the vehicle Car matches the stored car once
    // upper-cased, and the url matches exactly.
    auto m = makeRecord("SOFT2", "Car", "u", KorvoUpdateDownloadStatePaused, 5);
    m->setVersion("V9");
    m->setZipPath("/new.7z");
    m->setResumeData("resume");
    m->setTmpFileSize(10);
    m->setTotalFileSize(20);
    m->setProgress(0.5);
    m->setLastSpeedTime(12.5);
    m->setIntervalFileSize(3);
    m->setSpeed(4);
    // Each call reads the row anew, so each check sees the state after the preceding update.
    const auto row = [&] { return store.getModelWithUrl("u"); };

    // These option values are expected to write nothing: the tmp size stays 0 and the resume data
    // null.
    for (int option : {0, 64, 128})
        store.updateWithModel(m, option);
    EXPECT_EQ(row()->tmpFileSize(), 0u);
    EXPECT_TRUE(row()->resumeData().isNull());

    // The resume-data bit writes that blob alone; tmpFileSize is still 0.
    store.updateWithModel(m, KorvoUpdateDownloadUpdateResumeData);
    EXPECT_EQ(row()->resumeData(), "resume");
    EXPECT_EQ(row()->tmpFileSize(), 0u);
    // The progress bit writes the transfer figures together (tmp and total size, progress, last
    // speed time, speed) but neither version nor the state stamp.
    store.updateWithModel(m, KorvoUpdateDownloadUpdateProgress);
    EXPECT_EQ(row()->tmpFileSize(), 10u);
    EXPECT_EQ(row()->totalFileSize(), 20u);
    EXPECT_EQ(row()->progress(), 0.5);
    EXPECT_EQ(row()->lastSpeedTime(), 12.5);
    EXPECT_EQ(row()->speed(), 4u);
    EXPECT_EQ(row()->version(), "<null>");
    EXPECT_EQ(row()->lastStateTime(), stamp);

    // The clock is read before the update, so the stamp the store writes must fall between this
    // read and the one after; the record's own 5 is not used.
    const int64_t before = nowMicros();
    store.updateWithModel(m, KorvoUpdateDownloadUpdateStateTime);
    EXPECT_GE(int64_t(row()->lastStateTime()), before);
    EXPECT_LE(int64_t(row()->lastStateTime()), nowMicros());

    // An empty QByteArray is written as NULL, so the read-back value is null, not just empty.
    m->setResumeData(QByteArray());
    store.updateWithModel(m, KorvoUpdateDownloadUpdateResumeData);
    EXPECT_TRUE(row()->resumeData().isNull());

    // Every column but the zip path: version and software change, /old.7z stays, and the stamp is
    // the current time.
    store.updateWithModel(m, KorvoUpdateDownloadUpdateAllButZipPath);
    EXPECT_EQ(row()->version(), "V9");
    EXPECT_EQ(row()->software(), "SOFT2");
    EXPECT_EQ(row()->zipPath(), "/old.7z");
    EXPECT_GE(int64_t(row()->lastStateTime()), before) << "stamped with now, not the record's 5";
    store.updateWithModel(m, KorvoUpdateDownloadUpdateAll);
    EXPECT_EQ(row()->zipPath(), "/new.7z");
    // The store writes from the record but never sets its fields back.
    EXPECT_EQ(m->lastStateTime(), 5u) << "the record itself is never changed";

    // Rows are found by the upper-cased vehicle and the exact url.
    m->setVehicle("truck");
    m->setTmpFileSize(99);
    // With vehicle truck the key no longer matches the stored row, so 99 is written nowhere and
    // the row keeps 10.
    store.updateWithModel(m, KorvoUpdateDownloadUpdateProgress);
    EXPECT_EQ(row()->tmpFileSize(), 10u);
}

TEST_F(DownloadStore, StateChangeNotificationRules) {
    StateObserver observer(store);
    // Inserts post nothing, whatever state they carry.
    store.insertModel(*makeRecord("S", "V", "waiting", KorvoUpdateDownloadStateWaiting));
    store.insertModel(*makeRecord("S", "V", "finished", KorvoUpdateDownloadStateFinished));
    EXPECT_EQ(observer.posts, 0) << "inserts never post";

    // Both bits write the state, but only one post results, because the second check reads the
    // state the first wrote.
    store.updateWithModel(makeRecord("S", "V", "waiting", KorvoUpdateDownloadStateDownloading),
                          KorvoUpdateDownloadUpdateState | KorvoUpdateDownloadUpdateAllButZipPath);
    EXPECT_EQ(observer.posts, 1) << "the later check sees the state the earlier bit wrote";
    EXPECT_TRUE(observer.retainedMatches);
    EXPECT_EQ(observer.storedWhenPosted, KorvoUpdateDownloadStateWaiting) << "posted before the row holds 1";
    EXPECT_EQ(store.getModelWithUrl("waiting")->state(), KorvoUpdateDownloadStateDownloading);

    // The row stored as finished takes the failed state below without a post.
    store.updateWithModel(makeRecord("S", "V", "finished", KorvoUpdateDownloadStateFailed),
                          KorvoUpdateDownloadUpdateState);
    EXPECT_EQ(observer.posts, 1) << "a finished row is silent";
    EXPECT_EQ(store.getModelWithUrl("finished")->state(), KorvoUpdateDownloadStateFailed);
    // Now stored as failed, the row posts again when moved to paused by the all-columns bit.
    store.updateWithModel(makeRecord("S", "V", "finished", KorvoUpdateDownloadStatePaused),
                          KorvoUpdateDownloadUpdateAll);
    EXPECT_EQ(observer.posts, 2) << "once 5 is stored the row speaks again";

    // No row for this url: the store reads state 0, so a non-zero state posts although nothing is
    // written.
    store.updateWithModel(makeRecord("S", "V", "absent", KorvoUpdateDownloadStatePaused),
                          KorvoUpdateDownloadUpdateState);
    EXPECT_EQ(observer.posts, 3) << "no row reads as state 0";
    EXPECT_FALSE(store.getModelWithUrl("absent"));
    // State New equals the 0 read for the absent row, so this posts nothing.
    store.updateWithModel(makeRecord("S", "V", "absent", KorvoUpdateDownloadStateNew), KorvoUpdateDownloadUpdateState);
    // None of these bits writes the state, so no post even though the record's state differs from
    // the row's.
    store.updateWithModel(makeRecord("S", "V", "waiting", KorvoUpdateDownloadStateNew),
                          KorvoUpdateDownloadUpdateStateTime | KorvoUpdateDownloadUpdateResumeData |
                              KorvoUpdateDownloadUpdateProgress);
    EXPECT_EQ(observer.posts, 3);
}

TEST_F(DownloadStore, ObserverMayWriteTheStoreFromInsideTheNotification) {
    store.insertModel(*makeRecord("S", "V", "a", KorvoUpdateDownloadStateDownloading));
    store.insertModel(*makeRecord("S", "V", "b", KorvoUpdateDownloadStateWaiting));
    int posts = 0;
    // Registered under the fixture's address and removed right after the update, so the lambda's
    // references to locals do not outlive the test.
    NotificationCenter::defaultCenter().addObserver(
        this, KorvoUpdateDownloadStateChangeNotification, [&](const Notification& n) {
            ++posts;
            auto record = retainedObject<KorvoUpdateDownloadModel>(n.userInfo);
            // Only a's notification starts the nested update; b's own notification, posted from
            // inside it, returns here at once.
            if (record->url() != "a") return;
            // The engine starts the next waiting download when one ends.
            store.updateWithModel(makeRecord("S", "V", "b", KorvoUpdateDownloadStateDownloading),
                                  KorvoUpdateDownloadUpdateState | KorvoUpdateDownloadUpdateStateTime);
        });
    // The outer update posts while still inside the store; the nested update must neither block on
    // it nor be lost.
    store.updateWithModel(makeRecord("S", "V", "a", KorvoUpdateDownloadStateFinished),
                          KorvoUpdateDownloadUpdateState | KorvoUpdateDownloadUpdateStateTime);
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(store.getModelWithUrl("a")->state(), KorvoUpdateDownloadStateFinished);
    EXPECT_EQ(store.getModelWithUrl("b")->state(), KorvoUpdateDownloadStateDownloading);
    // A non-zero stamp shows that the nested state-time bit was written.
    EXPECT_NE(store.getModelWithUrl("b")->lastStateTime(), 0u);
}

TEST_F(DownloadStore, ReadersNeverSeeAWaitingRowWithoutItsStamp) {
    // Twenty rows in state 0 with stamp 0.
    for (int i = 0; i < 20; ++i)
        store.insertModel(*makeRecord("S", "V", QString("u%1").arg(i)));
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // Reads through the same store on another thread; each waiting row without a stamp counts as
    // torn.
    std::thread sameStore([&] {
        while (!done)
            for (const auto& m : store.getAllWaitingData())
                if (m->lastStateTime() == 0) ++torn;
    });
    // A separate connection sees only committed data, so a count above zero means state and stamp
    // were committed apart.
    std::thread otherConnection([&] {
        auto db = openFile();
        const std::string sql = "SELECT count(*) FROM t_downloadFiles_" + store.uniqueIDString().toStdString() +
                                " WHERE state = 2 AND lastStateTime = 0";
        while (!done) {
            SQLite::Statement st(*db, sql);
            if (st.executeStep() && st.getColumn(0).getInt() != 0) ++torn;
        }
    });
    // Three rounds: all twenty become waiting with a stamp, then are deleted and inserted again as
    // new, unstamped rows.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 20; ++i)
            store.updateWithModel(makeRecord("S", "V", QString("u%1").arg(i), KorvoUpdateDownloadStateWaiting),
                                  KorvoUpdateDownloadUpdateState | KorvoUpdateDownloadUpdateStateTime);
        store.deleteAll();
        for (int i = 0; i < 20; ++i)
            store.insertModel(*makeRecord("S", "V", QString("u%1").arg(i)));
    }
    done = true;
    sameStore.join();
    otherConnection.join();
    EXPECT_EQ(torn, 0);
}

TEST_F(DownloadStore, CrashBetweenStateAndStampLeavesTheRowAsItWas) {
    store.insertModel(*makeRecord("S", "V", "u"));
    // The child inherits the store's open connection; exiting inside the update stops it halfway,
    // as a crash would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook runs after each statement with the bit it served; exiting after the state
        // statement leaves the stamp unwritten.
        store.setAfterStatementHook([](int bit) {
            if (bit == KorvoUpdateDownloadUpdateState) _exit(0);
        });
        store.updateWithModel(makeRecord("S", "V", "u", KorvoUpdateDownloadStateWaiting),
                              KorvoUpdateDownloadUpdateState | KorvoUpdateDownloadUpdateStateTime);
        // Reached only if the hook never fired; exit code 1 fails the assertion below.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child stopped between the two statements";

    // A fresh store reads the file as the child left it: state New and stamp 0, so the state write
    // did not last without its stamp.
    KorvoUpdateDownloadDataBaseManager reopened;
    reopened.creatDBWithSerialNumber("sn0042", "owner@example.com");
    const auto row = reopened.getModelWithUrl("u");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state(), KorvoUpdateDownloadStateNew);
    EXPECT_EQ(row->lastStateTime(), 0u);
}

TEST_F(DownloadStore, WriterWaitsForABusyFileInsteadOfDroppingTheWrite) {
    store.insertModel(*makeRecord("S", "V", "u"));
    auto other = openFile();
    // BEGIN IMMEDIATE takes the file's write lock, so the store's update cannot write until this
    // commits.
    other->exec("BEGIN IMMEDIATE");
    // The lock is released after 300 ms; the update below returns only after the commit.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->exec("COMMIT");
    });
    store.updateWithModel(makeRecord("S", "V", "u", KorvoUpdateDownloadStatePaused), KorvoUpdateDownloadUpdateState);
    release.join();
    // The update waited out the lock and was written, not dropped.
    EXPECT_EQ(store.getModelWithUrl("u")->state(), KorvoUpdateDownloadStatePaused);
}

class StoreOpening : public DownloadStore {
protected:
    // The fixture's file with one record, back in rollback mode, as a file of another program could be.
    void SetUp() override {
        // The fixture's store opens the file and adds one record before letting it go.
        DownloadStore::SetUp();
        store.insertModel(*makeRecord("S", "V", "kept"));
        // The store moves to another directory, so it no longer holds the fixture's file and the
        // journal mode can be changed.
        release(store);
        setJournalMode("DELETE");
    }
    // Opens the store on a file elsewhere, so that it lets go of ours.
    void release(KorvoUpdateDownloadDataBaseManager& s) {
        // Pointing the documents directory elsewhere makes the open land on another file; setting
        // it back right away lets later opens find the fixture's file.
        platform::setDocumentsDirectory(QString::fromStdString(elsewhere.path()));
        s.creatDBWithSerialNumber("sn0042", "owner@example.com");
        platform::setDocumentsDirectory(QString::fromStdString(dir.path()));
    }
    void setJournalMode(const std::string& mode) {
        // A short-lived connection of its own; the mode change applies to the file, not to this
        // connection alone.
        auto db = openFile();
        db->exec("PRAGMA journal_mode=" + mode);
    }
    std::string journalMode() {
        auto db = openFile();
        SQLite::Statement mode(*db, "PRAGMA journal_mode");
        return mode.executeStep() ? mode.getColumn(0).getString() : std::string();
    }
    // Built from the store's suffix, so it names the owner account's download table.
    std::string downloads() const { return "t_downloadFiles_" + store.uniqueIDString().toStdString(); }
    // Rows u1 to u<count> of a few hundred bytes each, behind "kept": many table pages.
    void addRows(int count) {
        // A recursive CTE inserts u1 to u<count>, each with 200 hex characters of updateInfo, so
        // the table spans many pages; ids follow kept's id 1.
        openFile()->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(count) + ") INSERT INTO " + downloads() +
                         " (software, vehicle, url, state, updateInfo) SELECT 'S', 'V', 'u' || i, 0, "
                         "hex(zeroblob(100)) FROM n");
    }
    // The urls of the download table by row id, in a sound file.
    std::map<int64_t, QString> urlsById() {
        auto db = openFile();
        SQLite::Statement rows(*db, "SELECT id, url FROM " + downloads());
        std::map<int64_t, QString> byId;
        while (rows.executeStep())
            byId[rows.getColumn(0).getInt64()] = QString::fromStdString(rows.getColumn(1).getString());
        return byId;
    }
    size_t pageSize() {
        const auto bytes = readFileBytes(dir.file("KorvoUpdate.db"));
        // The SQLite header holds the page size big-endian at bytes 16 and 17; for 4096 those
        // bytes are 0x10 and 0x00.
        return size_t(bytes[16]) << 8 | bytes[17];
    }
    // The download table's leaf pages in key order, each with its row ids, read from the file's bytes.
    struct Leaf {
        // Page number within the file, counted from 1.
        uint32_t page;
        std::vector<int64_t> ids;
    };
    // Walks the download table's b-tree straight from the file bytes, so leaf pages and their row
    // ids are known without SQLite reading them.
    std::vector<Leaf> tableLeaves() {
        // The table's root page number, from the schema.
        const uint32_t root = uint32_t(
            openFile()->execAndGet("SELECT rootpage FROM sqlite_master WHERE name = '" + downloads() + "'").getInt());
        const auto file = readFileBytes(dir.file("KorvoUpdate.db"));
        const size_t page = size_t(file[16]) << 8 | file[17];
        // Two bytes read big-endian, the byte order of the SQLite format.
        const auto u16 = [&](size_t at) { return size_t(file.at(at)) << 8 | file.at(at + 1); };
        // An SQLite varint: up to eight bytes give 7 bits each while their high bit is set, and a
        // ninth byte gives all 8 of its bits.
        const auto varint = [&](size_t& at) {
            uint64_t value = 0;
            for (int i = 0; i < 8; ++i) {
                const uint8_t byte = file.at(at++);
                value = value << 7 | (byte & 0x7f);
                if (!(byte & 0x80)) return value;
            }
            return value << 8 | file.at(at++);
        };
        std::vector<Leaf> leaves;
        std::function<void(uint32_t)> walk = [&](uint32_t number) {
            // Pages are numbered from 1; on page 1 the b-tree header follows the 100-byte file
            // header.
            const size_t base = size_t(number - 1) * page, header = base + (number == 1 ? 100 : 0);
            // Type byte 0x05 marks an interior table page in the SQLite format; any other type is
            // taken as a leaf.
            const bool interior = file.at(header) == 0x05;
            // The cell count sits at header+3, and the cell pointers follow a 12-byte header on
            // interior pages and an 8-byte one on leaves.
            const size_t cells = u16(header + 3), pointers = header + (interior ? 12 : 8);
            Leaf leaf{number, {}};
            for (size_t i = 0; i < cells; ++i) {
                // Cell pointers are offsets from the page's start.
                size_t cell = base + u16(pointers + 2 * i);
                if (interior) {
                    // An interior cell begins with the 4-byte page number of its left child.
                    walk(uint32_t(u16(cell) << 16 | u16(cell + 2)));
                    continue;
                }
                varint(cell); // the payload's size, then the row id
                leaf.ids.push_back(int64_t(varint(cell)));
            }
            // The right-most child, at header+8, is walked after the cells, so leaves are
            // collected from left to right, in key order.
            if (interior)
                walk(uint32_t(u16(header + 8) << 16 | u16(header + 10)));
            else
                leaves.push_back(leaf);
        };
        walk(root);
        return leaves;
    }
    // Noise over one page, written into the file in place: a process that has it open reads it too.
    void damagePage(uint32_t number, unsigned seed) {
        const size_t page = pageSize();
        // Exactly one page of noise, made from the seed.
        const auto noise = randomBytes(page, seed);
        // Written in place through a plain descriptor, not by replacing the file, so a connection
        // already holding it open reads the noise too.
        const int fd = ::open(dir.file("KorvoUpdate.db").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Page N starts at (N-1) times the page size; the write must cover the whole page.
        EXPECT_EQ(::pwrite(fd, noise.data(), page, off_t(number - 1) * off_t(page)), ssize_t(page));
        ::close(fd);
    }
    // The files moved aside, without their journals.
    std::vector<std::string> movedAside() {
        std::vector<std::string> aside;
        // Only the base files under the damaged- prefix, leaving out their -wal, -shm and -journal
        // companions.
        for (const auto& name : dir.list())
            if (name.rfind("KorvoUpdate.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
                name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
                aside.push_back(name);
        return aside;
    }
    // The directory release() points at, so a store can let go of the fixture's file.
    TempDir elsewhere;
    // A second store the tests open on the fixture's file with settings of their own.
    KorvoUpdateDownloadDataBaseManager other;
};

// Switching to WAL needs the file to itself: with another program reading it, the store stays in rollback mode.
TEST_F(StoreOpening, AFailedSwitchToWalLeavesTheStoreOpenInRollbackMode) {
    // An open read transaction keeps the switch to WAL from taking the file.
    auto reader = openFile();
    reader->exec("BEGIN");
    reader->exec("SELECT count(*) FROM sqlite_master");
    // A short busy timeout, so the failed switch is given up after 50 ms.
    other.setBusyTimeout(50);
    other.creatDBWithSerialNumber("sn0042", "owner@example.com");
    // The store opens all the same, in rollback mode, and reads the existing row.
    EXPECT_TRUE(other.isOpen());
    EXPECT_EQ(urls(other.getAllCacheData()), QStringList{"kept"});
    // Once the reader ends, the store's writes go through.
    reader->exec("COMMIT");
    other.insertModel(*makeRecord("S", "V", "added"));
    EXPECT_EQ(urls(other.getAllCacheData()), (QStringList{"kept", "added"}));
    EXPECT_EQ(journalMode(), "delete");
}

// Another program holds the file while the store opens: every operation tries the open again until it works, and
// each write dropped in the meantime is logged.
TEST_F(StoreOpening, ABusyOpenIsTriedAgainByTheNextOperation) {
    LogCapture log;
    auto holder = openFile();
    // An exclusive transaction blocks even reading, so the store's open fails.
    holder->exec("BEGIN EXCLUSIVE");
    other.setBusyTimeout(50);
    other.creatDBWithSerialNumber("sn0042", "owner@example.com");
    EXPECT_FALSE(other.isOpen());
    other.insertModel(*makeRecord("S", "V", "lost"));
    other.updateWithModel(makeRecord("S", "V", "kept", KorvoUpdateDownloadStatePaused), KorvoUpdateDownloadUpdateState);
    other.deleteModelWithUrl("kept");
    // One "dropped" line per write: insert, update and delete.
    EXPECT_EQ(log.count("dropped"), 3);
    EXPECT_TRUE(other.getAllCacheData().empty());
    holder->exec("COMMIT");

    // This read tries the open again, now free of the lock, and succeeds.
    EXPECT_EQ(urls(other.getAllCacheData()), QStringList{"kept"});
    EXPECT_TRUE(other.isOpen());
    other.insertModel(*makeRecord("S", "V", "added"));
    EXPECT_EQ(urls(other.getAllCacheData()), (QStringList{"kept", "added"}));
    // Once the store is open, writes log nothing.
    EXPECT_EQ(log.count("dropped"), 3);
    other.insertModelForInstall(*makeRecord("S", "V", "installed"));
    EXPECT_EQ(urls(other.getAllCacheDataForInstall()), QStringList{"installed"}) << "both tables are there";
}

// A file that is no database is moved aside, never removed or overwritten, and a new one is started in its place.
TEST_F(StoreOpening, ADamagedFileIsMovedAsideAndANewOneStarted) {
    // No database at all, with a journal beside it; and an SQLite header over pages that are not.
    const auto valid = readFileBytes(dir.file("KorvoUpdate.db"));
    // The first 100 bytes are a genuine SQLite header; everything after is 0xff.
    std::string brokenPages(valid.begin(), valid.begin() + 100);
    brokenPages += std::string(valid.size() - 100, '\xff');
    // Two plain-text files, each with a -wal file beside it, and one file with a valid header over
    // broken pages.
    const std::vector<std::pair<std::string, std::string>> damages = {
        {"first damage" + std::string(4096, 'x'), "first journal"},
        {"second damage" + std::string(4096, 'x'), "second journal"},
        {brokenPages, ""}};
    for (const auto& [bytes, journal] : damages) {
        // Each round puts its damage at the file's path and writes a journal only when one is
        // given.
        dir.write("KorvoUpdate.db", bytes);
        if (!journal.empty()) dir.write("KorvoUpdate.db-wal", journal);
        // Opening finds no usable database, moves the file and its journal aside, and starts an
        // empty one.
        other.creatDBWithSerialNumber("sn0042", "owner@example.com");
        EXPECT_TRUE(other.isOpen());
        EXPECT_TRUE(other.getAllCacheData().empty());
        other.insertModel(*makeRecord("S", "V", "new"));
        EXPECT_EQ(urls(other.getAllCacheData()), QStringList{"new"});
        // The store lets go so that the next round writes the file with no connection open on it.
        release(other);
    }
    std::vector<std::string> aside;
    for (const auto& name : dir.list())
        if (name.rfind("KorvoUpdate.db.damaged-", 0) == 0) aside.push_back(name);
    std::sort(aside.begin(), aside.end());
    // Each under a name of its own (numbered within one second), its journal under the same name.
    ASSERT_EQ(aside.size(), 5u);
    // Contents are compared as sorted lists because the names aside are numbered and cannot be
    // paired with rounds.
    std::vector<std::string> kept;
    for (const auto& name : aside) {
        const auto bytes = readFileBytes(dir.file(name));
        kept.emplace_back(bytes.begin(), bytes.end());
    }
    std::sort(kept.begin(), kept.end());
    // Five files: three databases and the two journals.
    std::vector<std::string> written = {damages[0].first, damages[0].second, damages[1].first, damages[1].second,
                                        damages[2].first};
    std::sort(written.begin(), written.end());
    EXPECT_TRUE(kept == written) << "every damaged file is kept as it was";
}

// Damage behind a sound first page (header and schema) is found by the check at the opening or, without it, by
// whichever statement meets it first, also inside an observer of the notification: the file is moved aside as it
// was, and a new one serves the rest of the session and every other connection.
TEST_F(StoreOpening, DamagedTablePagesAreMovedAsideByWhateverMeetsThem) {
    const auto valid = readFileBytes(dir.file("KorvoUpdate.db"));
    // Page size from the header, as in pageSize().
    const size_t page = size_t(valid[16]) << 8 | valid[17];
    // The file needs more than two pages so that damage can spare page 1 and still reach the
    // table.
    ASSERT_GT(valid.size(), 2 * page);
    // The download table's root page, where tableOnly's noise goes.
    const int64_t tablePage =
        openFile()->execAndGet("SELECT rootpage FROM sqlite_master WHERE name LIKE 't_downloadFiles_%'").getInt64();
    const size_t table = size_t(tablePage - 1) * page;
    // Every page but the first; or the download table's alone, which a look-up by a url that is not there misses.
    auto damaged = valid, tableOnly = valid;
    // Noise seeded with 24, long enough to cover every page after the first.
    const auto noise = randomBytes(valid.size() - page, 24);
    std::copy(noise.begin(), noise.end(), damaged.begin() + long(page));
    std::copy(noise.begin(), noise.begin() + long(page), tableOnly.begin() + long(table));
    // An observer that lists the store from inside the notification.
    const auto reading = [&](const Notification&) { other.getAllCacheData(); };
    // Each case: a name, the file to plant and the action that meets the damage; a null action
    // leaves it to the check at the opening.
    const std::vector<std::tuple<std::string, const std::vector<uint8_t>*, std::function<void()>>> ways = {
        {"opening", &damaged, nullptr},
        {"list", &damaged, [&] { other.getAllCacheData(); }},
        {"one record", &damaged, [&] { other.getModelWithUrl("kept"); }},
        {"installed", &damaged, [&] { other.getAllCacheDataForInstall(); }},
        {"insert", &damaged, [&] { other.insertModel(*makeRecord("S", "V", "new")); }},
        {"update", &damaged,
         [&] { other.updateWithModel(makeRecord("S", "V", "kept", 3), KorvoUpdateDownloadUpdateState); }},
        {"delete", &damaged, [&] { other.deleteModelWithVehicle("V"); }},
        {"observer", &tableOnly,
         [&] {
             NotificationCenter::defaultCenter().addObserver(&reading, KorvoUpdateDownloadStateChangeNotification,
                                                             reading);
             other.updateWithModel(makeRecord("S", "V", "absent", 3), KorvoUpdateDownloadUpdateState);
             NotificationCenter::defaultCenter().removeObserver(&reading);
         }},
    };
    int renewals = 0;
    // Counts renewals of the store other alone, not of the later stores opened below.
    NotificationCenter::defaultCenter().addObserver(this, KorvoUpdateDownloadStoreRenewedNotification,
                                                    [&](const Notification& n) { renewals += n.object == &other; });
    for (const auto& [way, bytes, use] : ways) {
        SCOPED_TRACE(way);
        const int before = renewals;
        dir.write("KorvoUpdate.db", *bytes);
        // 60000 ms lets the opening check find the damage; 0 turns the check off, so the action
        // meets the damage instead.
        other.setOpenCheckTimeout(use ? 0 : 60000);
        other.creatDBWithSerialNumber("sn0042", "owner@example.com");
        if (use) use();
        // Exactly one renewal per case.
        EXPECT_EQ(renewals, before + 1);
        // Written after the renewal, so it must land in the new file.
        other.insertModel(*makeRecord("S", "V", "after"));
        KorvoUpdateDownloadDataBaseManager later;
        later.creatDBWithSerialNumber("sn0042", "owner@example.com");
        // In the insert case, the insert that met the damage is made again on the new file, so new
        // comes before after.
        EXPECT_EQ(urls(later.getAllCacheData()),
                  way == "insert" ? QStringList({"new", "after"}) : QStringList{"after"});
        // Both stores let go before the next case overwrites the file.
        release(later);
        release(other);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    std::vector<std::string> aside;
    for (const auto& name : dir.list())
        if (name.rfind("KorvoUpdate.db.damaged-", 0) == 0 && name.find("-wal") == std::string::npos &&
            name.find("-shm") == std::string::npos)
            aside.push_back(name);
    // One moved-aside file per case: eight.
    ASSERT_EQ(aside.size(), ways.size());
    // Only bytes after page 1 are compared, the part the test damaged.
    const auto sameBehindTheFirstPage = [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        return a.size() == b.size() && std::equal(a.begin() + long(page), a.end(), b.begin() + long(page));
    };
    for (const auto& name : aside) {
        const auto kept = readFileBytes(dir.file(name));
        EXPECT_TRUE(sameBehindTheFirstPage(kept, damaged) || sameBehindTheFirstPage(kept, tableOnly))
            << name << ": the damaged pages are kept as they were";
    }
}

// The check at the opening runs on the caller's thread: past its time a sound file opens unchecked.
TEST_F(StoreOpening, TheCheckAtTheOpeningIsCutShortInTime) {
    const std::string table = "t_downloadFiles_" + store.uniqueIDString().toStdString();
    // 2000 rows of 4000 random bytes each: about 8 MB.
    openFile()->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO " +
                     table + " (url, resumeData) SELECT 'u' || i, randomblob(4000) FROM n");
    LogCapture log;
    // One millisecond for the whole check.
    other.setOpenCheckTimeout(1);
    other.setCheckReadRate(int64_t(1) << 40); // not left out for its size: cut short by the clock
    other.creatDBWithSerialNumber("sn0042", "owner@example.com");
    // The cut-short check logs one line and does not stop the open.
    EXPECT_EQ(log.count("checking the pages of KorvoUpdate.db failed"), 1);
    // Opened unchecked: the 2000 rows plus kept.
    EXPECT_EQ(other.getAllCacheData().size(), 2001u);
}

// A damaged table page costs only its own rows: the renewed file starts with every row of the other pages, of each
// table and user, in their order, and the log says how many were kept.
TEST_F(StoreOpening, ARenewalKeepsEveryRowThatStillReads) {
    {
        // A store in its own scope adds an installed row for the owner and a download row for the
        // second account, then goes away.
        KorvoUpdateDownloadDataBaseManager before;
        before.creatDBWithSerialNumber("sn0042", "owner@example.com");
        before.insertModelForInstall(*makeRecord("S", "V", "installed"));
        before.creatDBWithSerialNumber("sn0042", "second");
        before.insertModel(*makeRecord("S", "V", "theirs"));
    }
    addRows(2000);
    // Urls by id, read before the damage, as the reference for what should survive.
    const auto byId = urlsById();
    const auto leaves = tableLeaves();
    // At least ten leaves, so the middle one lies well away from both ends.
    ASSERT_GE(leaves.size(), 10u);
    const Leaf& hit = leaves[leaves.size() / 2];
    damagePage(hit.page, 41);

    LogCapture log;
    other.creatDBWithSerialNumber("sn0042", "owner@example.com");
    QStringList expected;
    for (const auto& [id, url] : byId)
        if (std::find(hit.ids.begin(), hit.ids.end(), id) == hit.ids.end()) expected << url;
    EXPECT_EQ(urls(other.getAllCacheData()), expected);
    EXPECT_EQ(urls(other.getAllCacheDataForInstall()), QStringList{"installed"});
    // The count adds the installed row and the second account's row: if the leaf holds 30 ids,
    // 2001 - 30 = 1971, and 1971 + 2 = 1973.
    EXPECT_EQ(log.count("started with the " + std::to_string(expected.size() + 2) + " records"), 1);
    other.creatDBWithSerialNumber("sn0042", "second");
    // The second account's table made it into the new file too.
    EXPECT_EQ(urls(other.getAllCacheData()), QStringList{"theirs"});
    // One renewal, so one file aside.
    EXPECT_EQ(movedAside().size(), 1u);
}

// A read that meets damage part way gives what the renewed file holds, read from it: nothing that was read from the
// file moved aside before the damage (the rows of its sound pages are read again, from their copies).
TEST_F(StoreOpening, AReadThatMeetsDamageGivesTheRowsOfTheRenewedFileAlone) {
    addRows(2000);
    const auto leaves = tableLeaves();
    // The last leaf is damaged, so a full list reads every sound page before it meets the damage.
    damagePage(leaves.back().page, 42);
    // No check at the opening, so the list is what meets the damage.
    other.setOpenCheckTimeout(0);
    other.creatDBWithSerialNumber("sn0042", "owner@example.com");
    const QStringList read = urls(other.getAllCacheData());
    QStringList stored;
    // Urls as the renewed file holds them, read by a separate connection.
    for (const auto& [id, url] : urlsById())
        stored << url;
    EXPECT_EQ(read, stored);
    // For a last leaf of 12 ids that is 2001 - 12 = 1989 rows.
    EXPECT_EQ(read.size(), 2001 - int(leaves.back().ids.size()));
}

// A file system that hands back noise for one read of the database, as a network home folder may now and then.
class FlakyReads {
public:
    FlakyReads() {
        // The default VFS, which the wrapper forwards to.
        s_real = sqlite3_vfs_find(nullptr);
        // A copy of the default VFS under a name of its own, differing only in how files are
        // opened.
        s_vfs = *s_real;
        s_vfs.zName = "korvo-test-flaky-reads";
        s_vfs.xOpen = &open;
        // Registered as the default, so connections opened after this use it.
        sqlite3_vfs_register(&s_vfs, 1);
    }
    ~FlakyReads() {
        // The real VFS becomes the default again before the wrapper is unregistered.
        sqlite3_vfs_register(s_real, 1);
        sqlite3_vfs_unregister(&s_vfs);
    }
    // The next read of a database file at this offset gets noise.
    void spoilNextRead(int64_t offset) { s_spoil = offset; }
    // True once the planned read has been spoiled, and also when none was planned.
    bool spoiled() const { return s_spoil < 0; }

private:
    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        const int rc = s_real->xOpen(s_real, name, file, flags, outFlags);
        // Only main database files get the read wrapper; journals and WAL files read as usual.
        if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && file->pMethods) {
            // The file's method table is copied into a static with xRead replaced, and the file is
            // pointed at the copy.
            s_methods = *file->pMethods;
            s_realRead = file->pMethods->xRead;
            s_methods.xRead = &read;
            file->pMethods = &s_methods;
        }
        return rc;
    }
    static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        const int rc = s_realRead(file, buffer, amount, offset);
        int64_t spoil = offset;
        // The exchange resets s_spoil to -1 only when the offset matches, so exactly one read gets
        // noise, whichever thread makes it.
        if (rc == SQLITE_OK && s_spoil.compare_exchange_strong(spoil, -1)) std::memset(buffer, 0xff, size_t(amount));
        return rc;
    }
    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline sqlite3_io_methods s_methods{};
    static inline int (*s_realRead)(sqlite3_file*, void*, int, sqlite3_int64) = nullptr;
    // -1 means no read is to be spoiled.
    static inline std::atomic<int64_t> s_spoil{-1};
};

// Damage that a second look does not find, a passing read error, keeps the file and the operation is made again on
// it; also when the file is too large for the check and the error does not come back.
TEST_F(StoreOpening, APassingReadErrorKeepsTheFile) {
    const int64_t table =
        openFile()->execAndGet("SELECT rootpage FROM sqlite_master WHERE name = '" + downloads() + "'").getInt64();
    // Byte offset of the download table's root page.
    const int64_t offset = (table - 1) * int64_t(pageSize());
    int renewals = 0;
    NotificationCenter::defaultCenter().addObserver(this, KorvoUpdateDownloadStoreRenewedNotification,
                                                    [&](const Notification&) { ++renewals; });
    FlakyReads flaky;
    // 2^40 lets the check cover the file; a rate of 1 makes it too large to check, so both paths
    // are tried.
    for (const int64_t checkReadRate : {int64_t(1) << 40, int64_t(1)}) {
        SCOPED_TRACE(checkReadRate);
        other.setCheckReadRate(checkReadRate);
        other.setOpenCheckTimeout(0); // the table's page is first read by the list
        other.creatDBWithSerialNumber("sn0042", "owner@example.com");
        // Set after the open, so the list's first read of the table page gets noise.
        flaky.spoilNextRead(offset);
        // The store looks again, finds the file sound and repeats the list, which gives kept.
        EXPECT_EQ(urls(other.getAllCacheData()), QStringList{"kept"});
        // Confirms the noisy read really happened.
        EXPECT_TRUE(flaky.spoiled());
        release(other);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(renewals, 0);
    // Nothing renewed and nothing moved aside.
    EXPECT_TRUE(movedAside().empty());
}

// SQLite cannot cut its walk of the pages short: a file too large to be read in the check's time at its read rate is
// left unchecked, and the statements that meet its damage renew it.
TEST_F(StoreOpening, AFileTooLargeForTheCheckInTimeIsLeftToTheStatements) {
    addRows(2000);
    // Leaves as laid out before the damage, so hit's ids are known.
    const auto leaves = tableLeaves();
    const Leaf& hit = leaves[leaves.size() / 2];
    damagePage(hit.page, 43);
    int renewals = 0;
    NotificationCenter::defaultCenter().addObserver(this, KorvoUpdateDownloadStoreRenewedNotification,
                                                    [&](const Notification&) { ++renewals; });
    LogCapture log;
    other.setOpenCheckTimeout(60000);
    other.setCheckReadRate(1); // 60 kB in the check's time
    other.creatDBWithSerialNumber("sn0042", "owner@example.com");
    // The store opens in spite of the damage.
    EXPECT_TRUE(other.isOpen());
    EXPECT_EQ(renewals, 0);
    // One log line saying the file is too large to check in time.
    EXPECT_EQ(log.count("too large to check in 60000 ms"), 1);
    // Damage that no check confirms in its time counts when it is met again.
    EXPECT_EQ(other.getAllCacheData().size(), 2001 - hit.ids.size());
    NotificationCenter::defaultCenter().removeObserver(this);
    // The damage met by the list renewed the file once.
    EXPECT_EQ(renewals, 1);
}

// A renewal waits until no other process is inside an operation on the file (here a store inside its update): until
// then the damaged file stays where it is, and what was written meanwhile goes into the new file with the rest.
TEST_F(StoreOpening, ARenewalWaitsUntilNoOtherProcessIsInsideAnOperation) {
    addRows(2000);
    const auto leaves = tableLeaves();
    damagePage(leaves[leaves.size() / 2].page, 45); // u1 lies on the first page
    other.setOpenCheckTimeout(0);
    other.creatDBWithSerialNumber("sn0042", "owner@example.com");
    KorvoUpdateDownloadDataBaseManager renewing;
    // A short busy timeout, so the nested open below does not stall the test.
    renewing.setBusyTimeout(50);
    bool movedDuringTheUpdate = true;
    NotificationCenter::defaultCenter().addObserver(
        this, KorvoUpdateDownloadStateChangeNotification, [&](const Notification&) {
            renewing.creatDBWithSerialNumber("sn0042", "owner@example.com"); // the check finds the damage
            // Records whether the damaged file was moved while the update was still under way.
            movedDuringTheUpdate = !movedAside().empty();
        });
    // u1 sits on a sound page, so the update succeeds and posts.
    other.updateWithModel(makeRecord("S", "V", "u1", KorvoUpdateDownloadStatePaused), KorvoUpdateDownloadUpdateState);
    NotificationCenter::defaultCenter().removeObserver(this);
    // The renewal waited until the update had ended.
    EXPECT_FALSE(movedDuringTheUpdate);
    const auto row = renewing.getModelWithUrl("u1");
    ASSERT_TRUE(row);
    // The update made during the wait is in the new file.
    EXPECT_EQ(row->state(), KorvoUpdateDownloadStatePaused);
    EXPECT_EQ(movedAside().size(), 1u);
}

// A process of the store run by a test: it does its steps in a child process, each when the test says so.
class Role {
public:
    // steps runs in the child and gives its exit code; step() inside it ends a step and waits for go().
    explicit Role(const std::function<int(Role&)>& steps) {
        // If a pipe cannot be made, no child is forked; m_pid stays -1, stepped() fails and
        // exitCode() gives -1.
        if (::pipe(m_toChild) != 0 || ::pipe(m_toTest) != 0) return;
        m_pid = ::fork();
        // The child closes the ends it does not use and exits with what steps returns; _exit skips
        // destructors and the test framework's teardown in the child.
        if (m_pid == 0) {
            ::close(m_toChild[1]);
            ::close(m_toTest[0]);
            _exit(steps(*this));
        }
        ::close(m_toChild[0]);
        ::close(m_toTest[1]);
    }
    // A child never waited for is killed and reaped, so no process outlives the test.
    ~Role() {
        if (m_pid > 0 && !m_reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // In the child.
    void step() {
        char byte = 's';
        // Exit code 99 if the test's end of a pipe is gone.
        if (::write(m_toTest[1], &byte, 1) != 1 || ::read(m_toChild[0], &byte, 1) != 1) _exit(99);
    }
    // In the test: whether the child ended a step within a generous bound.
    bool stepped() {
        pollfd ready{m_toTest[0], POLLIN, 0};
        char byte;
        // Waits up to 60 s; false on timeout, a closed pipe or no child.
        return m_pid > 0 && ::poll(&ready, 1, 60000) == 1 && ::read(m_toTest[0], &byte, 1) == 1;
    }
    void go() {
        const char byte = 'g';
        EXPECT_EQ(::write(m_toChild[1], &byte, 1), 1);
    }
    int exitCode() {
        int status = 0;
        // Marks the child as reaped so the destructor does not kill it.
        if (m_pid <= 0 || ::waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // m_toChild carries the test's go bytes; m_toTest carries the child's step bytes.
    int m_toChild[2] = {-1, -1}, m_toTest[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_reaped = false;
};

// Three processes of one file. B has it open with a part of it read; a table page is damaged; A opens it, finds the
// damage, renews the file and writes. B's next statements go to the new file, and the damage B would meet in the
// old one is no reason to move A's sound file aside; A goes on writing there; C sees every row. Rows are counted in
// every file: the one moved aside holds only what it held when it was damaged.
TEST_F(StoreOpening, ProcessesOfOneFileRenewItOnceAndWriteOnlyTheFileAtThePath) {
    addRows(2000);
    const auto leaves = tableLeaves();
    ASSERT_GE(leaves.size(), 10u);
    const Leaf& hit = leaves[leaves.size() / 2]; // not on the way of an insert, which goes to the last page
    // Rows left after the renewal: 2001 minus the ids on the damaged leaf.
    const int kept = 2001 - int(hit.ids.size());
    const auto write = [](KorvoUpdateDownloadDataBaseManager& s, const char* prefix, int from, int to) {
        for (int i = from; i <= to; ++i)
            s.insertModel(*makeRecord("S", "V", QString("%1%2").arg(prefix).arg(i)));
    };
    Role b([&](Role& role) {
        KorvoUpdateDownloadDataBaseManager s;
        // With the check off, B reads the file before the damage and keeps part of it cached.
        s.setOpenCheckTimeout(0); // what it caches is what it reads
        s.creatDBWithSerialNumber("sn0042", "owner@example.com");
        // Exit code 10: u1 was not found.
        if (!s.getModelWithUrl("u1")) return 10;
        role.step();
        write(s, "b", 1, 5);
        QStringList all = urls(s.getAllCacheData());
        // After A's five inserts and B's five, the list must hold kept + 10 distinct rows.
        if (all.size() != kept + 10 || all.removeDuplicates() != 0) return 11;
        role.step();
        return 0;
    });
    // B has opened and read before the damage is written.
    ASSERT_TRUE(b.stepped());
    damagePage(hit.page, 44);
    // A opens with the check, finds the damage, renews the file and writes a1 to a5.
    Role a([&](Role& role) {
        KorvoUpdateDownloadDataBaseManager s;
        s.creatDBWithSerialNumber("sn0042", "owner@example.com");
        write(s, "a", 1, 5);
        role.step();
        write(s, "a", 6, 10);
        return 0;
    });
    ASSERT_TRUE(a.stepped());
    // B now writes b1 to b5 and reads the whole list.
    b.go();
    ASSERT_TRUE(b.stepped()) << "B ended with " << b.exitCode() << " (10: not opened; 11: not every row of the new "
                             << "file, once each)";
    // A writes a6 to a10 to the file it renewed.
    a.go();
    EXPECT_EQ(a.exitCode(), 0);
    b.go();
    EXPECT_EQ(b.exitCode(), 0);
    // C opens afresh and must see every row: kept + 15, or exits with 20.
    Role c([&](Role&) {
        KorvoUpdateDownloadDataBaseManager s;
        s.creatDBWithSerialNumber("sn0042", "owner@example.com");
        return int(s.getAllCacheData().size()) == kept + 15 ? 0 : 20;
    });
    EXPECT_EQ(c.exitCode(), 0);

    // The urls written after the damage.
    const std::string added = " WHERE url IN ('a1','a2','a3','a4','a5','a6','a7','a8','a9','a10','b1','b2','b3',"
                              "'b4','b5')";
    // Counts through the forced url index, so no table page is read, damaged or not.
    const auto count = [&](const std::string& file, const std::string& where) {
        SQLite::Database db(dir.file(file), SQLite::OPEN_READWRITE);
        // By the url index alone: the table's damaged page is not read.
        return db.execAndGet("SELECT count(*) FROM " + downloads() + " INDEXED BY " + downloads() + "_url" + where)
            .getInt();
    };
    // The file at the path holds every surviving row plus the fifteen added.
    EXPECT_EQ(count("KorvoUpdate.db", " WHERE url >= ''"), kept + 15);
    EXPECT_EQ(count("KorvoUpdate.db", added), 15);
    const auto aside = movedAside();
    ASSERT_EQ(aside.size(), 1u) << "one renewal, of the damaged file";
    // The moved-aside file holds its 2001 rows and none written afterwards.
    EXPECT_EQ(count(aside[0], " WHERE url >= ''"), 2001);
    EXPECT_EQ(count(aside[0], added), 0);
}

// Read-only, in a read-only folder, in rollback or WAL mode, the records can still be read; writes fail and are
// logged. Checked in a child process, which drops root's rights so that the permissions hold.
TEST_F(StoreOpening, AReadOnlyFileIsStillRead) {
    // Run once in rollback mode and once in WAL mode.
    for (const char* mode : {"DELETE", "WAL"}) {
        SCOPED_TRACE(mode);
        setJournalMode(mode);
        // A read-only directory and file: no journal or WAL file can be created and nothing can be
        // written.
        ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
        ASSERT_EQ(::chmod(dir.file("KorvoUpdate.db").c_str(), 0444), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The user and group id the child drops to when it runs as root.
            constexpr uid_t kNobody = 65534;
            // The group changes before the user, since a process that has given up root can no
            // longer change its group.
            if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(10);
            LogCapture log;
            KorvoUpdateDownloadDataBaseManager readOnly;
            readOnly.creatDBWithSerialNumber("sn0042", "owner@example.com");
            if (urls(readOnly.getAllCacheData()) != QStringList{"kept"}) _exit(11);
            readOnly.insertModel(*makeRecord("S", "V", "refused"));
            // The insert is refused, so still one row.
            if (readOnly.getAllCacheData().size() != 1) _exit(12);
            // Exactly one "a write failed" line.
            if (log.count("a write failed") != 1) _exit(13);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(dir.file("KorvoUpdate.db").c_str(), 0644);
        // The modes are restored before any assertion can end the test, so the temporary directory
        // can still be removed.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no other user; 11: not read; 12: written; 13: not logged";
    }
}

TEST_F(DownloadStore, ReopeningWhileOtherThreadsUseTheStore) {
    store.insertModel(*makeRecord("S", "V", "mine"));
    // The second account gets a row of its own.
    store.creatDBWithSerialNumber("sn0042", "second");
    store.insertModel(*makeRecord("S", "V", "theirs"));
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        // Each thread must always see exactly one account's list, never a mix or nothing.
        threads.emplace_back([&] {
            while (!done) {
                const QStringList found = urls(store.getAllCacheData());
                if (found != QStringList{"mine"} && found != QStringList{"theirs"}) ++wrong;
                // Updates run throughout as well; mine exists only under the owner account.
                store.updateWithModel(makeRecord("S", "V", "mine", 3), KorvoUpdateDownloadUpdateProgress);
            }
        });
    }
    // Forty reopens, alternating the two accounts while the threads run.
    for (int i = 0; i < 40; ++i)
        store.creatDBWithSerialNumber("sn0042", i % 2 ? "second" : "owner@example.com");
    done = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
