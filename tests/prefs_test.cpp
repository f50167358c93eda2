/*
 * Exercises the preference store from the top down: typed reads and writes in memory, the batch of
 * changes handed to a backend at each frame end, the SQLite backend, the static facade and the
 * helpers that pick and create the data directory. Writes change memory at once and stay pending
 * until CommitFrame, or the destructor, passes them to PrefsBackend::Save as one list. In-memory
 * and recording backends cover the store's own logic, while the SQLite tests work on a real file
 * in a temporary directory. Those tests also open the database through raw SQLite connections, so
 * what is on disk is checked independently of the store. The log's recent lines are shared by the
 * whole process, so the tests that search them depend on an earlier clear.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "engine/paths.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so callers compare with non-empty content
// to prove that the file is there.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a raw connection (test setup and inspection only).
void RawExec(const std::string& path, const std::string& sql) {
  // ASSERT_EQ returns from this helper only, which is why it has to return void; the calling test
  // carries on after a failure here.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
  // err stays null on success, and streaming a null char pointer is not allowed, hence the
  // fallback to "".
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << " in " << sql;
  sqlite3_free(err);
  sqlite3_close(db);
}

// First column of the first row of a query, as text ("<error>" when the query fails).
std::string RawQuery(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out = "<error>";
  // Without SQLITE_OPEN_CREATE a missing file is an error, so an inspection cannot create an empty
  // database and hide that nothing was saved.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(s, 0);
      // An SQL NULL comes back as a null pointer and becomes "", which keeps it apart from
      // "<error>"; a query without rows does leave "<error>". The text belongs to the statement,
      // so it is copied before the finalize.
      out = t ? reinterpret_cast<const char*>(t) : "";
    }
    sqlite3_finalize(s);
  }
  // SQLite usually hands out a handle even when opening fails, so the close stands outside the
  // success branch.
  sqlite3_close(db);
  return out;
}

// Gives each test its own directory and database path. Stores held as locals in a test body are
// destroyed before TearDown runs, so their database is closed by the time the directory is
// removed.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = eng::MakeTempDataDir();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/prefs.db";
    // Lines logged by earlier tests would otherwise satisfy, or break, the RecentContains checks.
    eng::Log::ClearRecent();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Uses path_ as it stands at the call, so a test may redirect it first. Calling this again on
  // the same path stands for a restart of the program, provided that the previous store has been
  // destroyed.
  std::unique_ptr<eng::PrefsStore> Open(std::string* movedAside = nullptr) {
    return std::make_unique<eng::PrefsStore>(eng::MakeSqlitePrefsBackend(path_, movedAside));
  }

  std::string dir_, path_;
};

// A backend that records what it is asked to save and can be told to fail.
class RecordingBackend : public eng::PrefsBackend {
 public:
  // Kept outside the backend because the store owns the backend: a test can still read the saves
  // after the store is gone. It must outlive the store, whose destructor may save once more.
  struct Log {
    std::vector<std::vector<Change>> saves;
    bool fail = false;
  };
  explicit RecordingBackend(Log* log) : log_(log) {}
  std::vector<std::pair<std::string, eng::PrefValue>> LoadAll() override {
    // Tests count on these two entries as the state before the first frame: reads of Coins give
    // 40, and deleting playerName is a real change.
    return {{"Coins", int32_t{40}}, {"playerName", std::string("Ana")}};
  }
  bool Save(const std::vector<Change>& changes) override {
    // The batch is recorded before the result is decided, so saves counts attempts, including
    // failed ones.
    log_->saves.push_back(changes);
    return !log_->fail;
  }

 private:
  Log* log_;
};

// Turns a batch into a map so that tests can compare it without depending on the order of changes.
// Two changes for one key would collapse into the later one. Floats print with six decimals, so
// 0.5f becomes "float 0.500000".
std::map<std::string, std::string> Describe(const std::vector<eng::PrefsBackend::Change>& cs) {
  std::map<std::string, std::string> out;
  for (auto& c : cs) {
    // Checked first because the value of an erased key is not looked at.
    if (c.erased) {
      out[c.key] = "erased";
    } else if (auto* i = std::get_if<int32_t>(&c.value)) {
      out[c.key] = "int " + std::to_string(*i);
    } else if (auto* f = std::get_if<float>(&c.value)) {
      out[c.key] = "float " + std::to_string(*f);
    } else {
      out[c.key] = "text " + std::get<std::string>(c.value);
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reads, kinds, has and delete.

TEST(PrefsStoreTest, AbsentKeysGiveTheReadDefaults) {
  eng::PrefsStore store(eng::MakeMemoryPrefsBackend());
  EXPECT_EQ(store.GetInt("Coins"), 0);
  EXPECT_EQ(store.GetInt("Coins", 7), 7);
  EXPECT_EQ(store.GetFloat("MusicVolume"), 0.0f);
  EXPECT_EQ(store.GetFloat("MusicVolume", 0.3f), 0.3f);
  EXPECT_EQ(store.GetString("playerName"), "");
  EXPECT_EQ(store.GetString("playerName", "Guest"), "Guest");
  EXPECT_FALSE(store.HasKey("Coins"));
  // Reading with a default stores nothing, so the store is still empty after all these reads.
  EXPECT_EQ(store.Size(), 0u);
}

TEST(PrefsStoreTest, KindsDoNotCross) {
  eng::PrefsStore store(eng::MakeMemoryPrefsBackend());
  store.SetInt("i", 5);
  store.SetFloat("f", 0.75f);
  store.SetString("t", "12");
  // Each key read as another kind than it holds gives that read's default.
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "d"), "d");
  // The default -1 tells the cases apart: converting 0.75 to an int would give 0, which is also
  // the usual default.
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetString("f"), "");
  EXPECT_EQ(store.GetInt("t"), 0);
  EXPECT_EQ(store.GetFloat("t"), 0.0f);
  EXPECT_EQ(store.GetInt("i"), 5);
  EXPECT_EQ(store.GetFloat("f"), 0.75f);
  EXPECT_EQ(store.GetString("t"), "12");
  // A write of another kind replaces the value and its kind.
  store.SetString("i", "now text");
  EXPECT_EQ(store.GetInt("i", -9), -9);
  EXPECT_EQ(store.GetString("i"), "now text");
  // Still three keys: the text took the place of the int under "i" instead of standing beside it.
  EXPECT_EQ(store.Size(), 3u);
}

TEST(PrefsStoreTest, HasKeyAndDelete) {
  eng::PrefsStore store(eng::MakeMemoryPrefsBackend());
  store.SetInt("zero", 0);
  EXPECT_TRUE(store.HasKey("zero"));  // a stored 0 is still a stored value
  // Keys are case-sensitive.
  EXPECT_FALSE(store.HasKey("Zero"));
  store.DeleteKey("zero");
  EXPECT_FALSE(store.HasKey("zero"));
  // The default 4 differs from the deleted 0, so a leftover value would show.
  EXPECT_EQ(store.GetInt("zero", 4), 4);
  store.DeleteKey("never-there");  // harmless
  store.SetInt("a", 1);
  store.SetString("b", "x");
  store.DeleteAll();
  EXPECT_EQ(store.Size(), 0u);
  EXPECT_FALSE(store.HasKey("a"));
}

// ---------------------------------------------------------------------------------------------
// What reaches the backend at the end of a frame.

TEST(PrefsStoreTest, OneSavePerFrameWithTheLastValueOfEachKey) {
  RecordingBackend::Log log;
  eng::PrefsStore store(std::make_unique<RecordingBackend>(&log));
  EXPECT_EQ(store.GetInt("Coins"), 40);  // loaded values answer reads
  EXPECT_EQ(store.GetString("playerName"), "Ana");

  // Loading Coins and playerName must not count as changing them.
  store.CommitFrame();
  EXPECT_TRUE(log.saves.empty()) << "a frame without changes must not touch the backend";

  store.SetInt("Coins", 41);
  store.SetInt("Coins", 42);
  store.SetFloat("MusicVolume", 0.5f);
  store.SetString("tmp", "x");
  store.DeleteKey("tmp");  // written and deleted in one frame: ends as a delete
  store.DeleteKey("playerName");
  store.SetInt("same", 1);
  // Seven calls touch five keys: Coins, MusicVolume, tmp, playerName and same. Pending changes are
  // counted by key, not by call.
  EXPECT_EQ(store.PendingCount(), 5u);
  store.CommitFrame();
  // Has to be an ASSERT, since the next check indexes saves[0].
  ASSERT_EQ(log.saves.size(), 1u);
  EXPECT_EQ(Describe(log.saves[0]), (std::map<std::string, std::string>{
                                        {"Coins", "int 42"},
                                        {"MusicVolume", "float 0.500000"},
                                        {"tmp", "erased"},
                                        {"playerName", "erased"},
                                        {"same", "int 1"},
                                    }));
  EXPECT_EQ(store.PendingCount(), 0u);

  // Writing the value a key already holds is no change.
  store.SetInt("same", 1);
  store.SetInt("Coins", 42);
  store.CommitFrame();
  // Still the one save from before, as neither write left anything pending.
  EXPECT_EQ(log.saves.size(), 1u);
  // But a float's sign is a change.
  store.SetFloat("MusicVolume", 0.5f);
  // A new key is a change even though 0.0f is what a read of the absent key would give. This makes
  // the second save.
  store.SetFloat("z", 0.0f);
  store.CommitFrame();
  // 0.0f == -0.0f is true, so a plain comparison of values would miss this write. It makes the
  // third save.
  store.SetFloat("z", -0.0f);
  store.CommitFrame();
  EXPECT_EQ(log.saves.size(), 3u);
}

TEST(PrefsStoreTest, FailedSaveKeepsTheChangesForTheNextFrame) {
  RecordingBackend::Log log;
  eng::PrefsStore store(std::make_unique<RecordingBackend>(&log));
  log.fail = true;
  store.SetInt("Coins", 100);
  store.CommitFrame();
  EXPECT_EQ(store.PendingCount(), 1u);
  EXPECT_EQ(store.GetInt("Coins"), 100);  // memory still answers with the new value
  // Replaces the 100 that is still pending from the failed frame, so the retry must carry 150
  // alone, together with the new CarID.
  store.SetInt("Coins", 150);
  store.SetInt("CarID", 2);
  log.fail = false;
  store.CommitFrame();
  // The failed attempt is saves[0] and the retry is saves[1].
  ASSERT_EQ(log.saves.size(), 2u);
  EXPECT_EQ(Describe(log.saves[1]),
            (std::map<std::string, std::string>{{"Coins", "int 150"}, {"CarID", "int 2"}}));
  EXPECT_EQ(store.PendingCount(), 0u);
}

TEST(PrefsStoreTest, AbandonDropsPendingAndLaterWritesStayInMemory) {
  RecordingBackend::Log log;
  {
    eng::PrefsStore store(std::make_unique<RecordingBackend>(&log));
    store.SetInt("Coins", 1);
    // Pending changes are dropped, but memory keeps working: the next write can be read back and
    // yet never reaches the backend.
    store.Abandon();
    store.SetInt("Coins", 2);
    EXPECT_EQ(store.GetInt("Coins"), 2);
    store.CommitFrame();
  }  // the destructor saves nothing either
  EXPECT_TRUE(log.saves.empty());
}

TEST(PrefsStoreTest, DestructorCommitsWhatIsPending) {
  RecordingBackend::Log log;
  {
    eng::PrefsStore store(std::make_unique<RecordingBackend>(&log));
    // No CommitFrame follows, so the one save seen below can only come from the destructor.
    store.SetInt("Coins", 9);
  }
  ASSERT_EQ(log.saves.size(), 1u);
  EXPECT_EQ(Describe(log.saves[0]), (std::map<std::string, std::string>{{"Coins", "int 9"}}));
}

// ---------------------------------------------------------------------------------------------
// The SQLite file.

using SqlitePrefsTest = TempDirTest;

TEST_F(SqlitePrefsTest, ValuesSurviveReopening) {
  // The quote would end an SQL literal if the text were pasted into a statement. It serves as both
  // key and value, so both must pass through as plain data.
  const std::string nasty = "'); DROP TABLE prefs; --";
  // The explicit length keeps the embedded zero byte; built from a bare char pointer the string
  // would stop after "a".
  const std::string withNul("a\0b", 3);
  {
    auto store = Open();
    store->SetInt("max", std::numeric_limits<int32_t>::max());
    store->SetInt("min", std::numeric_limits<int32_t>::min());
    store->SetFloat("third", 1.0f / 3.0f);
    store->SetFloat("negzero", -0.0f);
    store->SetFloat("inf", std::numeric_limits<float>::infinity());
    store->SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store->SetFloat("tiny", std::numeric_limits<float>::denorm_min());
    store->SetString("playerName", "Zoë 🚗");
    store->SetString(nasty, nasty);
    store->SetString("nul", withNul);
    store->SetString("empty", "");
    store->SetInt("gone", 1);
    store->CommitFrame();
    // "gone" has already been committed, so this delete must remove a row from the file when the
    // store closes, not just cancel a pending write.
    store->DeleteKey("gone");
    store->SetInt("late", 5);  // pending at close: the destructor commits it
  }
  auto store = Open();
  // Thirteen keys were written in all, counting "late", and "gone" was deleted, which leaves
  // twelve.
  EXPECT_EQ(store->Size(), 12u);
  EXPECT_EQ(store->GetInt("max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(store->GetInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(store->GetFloat("third"), 1.0f / 3.0f);
  // The default is positive, so a lost key fails here too. The sign bit is tested because -0.0f
  // compares equal to 0.0f.
  EXPECT_TRUE(std::signbit(store->GetFloat("negzero", 1.0f)));
  EXPECT_EQ(store->GetFloat("inf"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(store->GetFloat("nan")));
  EXPECT_EQ(store->GetFloat("tiny"), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(store->GetString("playerName"), "Zoë 🚗");
  EXPECT_EQ(store->GetString(nasty), nasty);
  EXPECT_EQ(store->GetString("nul"), withNul);
  // An absent key also reads as "", so only HasKey shows that the empty string was really stored.
  EXPECT_TRUE(store->HasKey("empty"));
  EXPECT_FALSE(store->HasKey("gone"));
  EXPECT_EQ(store->GetInt("late"), 5);
  // WAL mode is recorded in the database file, so this separate connection sees what the store
  // set.
  EXPECT_EQ(RawQuery(path_, "PRAGMA journal_mode"), "wal");
}

TEST_F(SqlitePrefsTest, AFrameIsOneTransaction) {
  auto store = Open();
  store->SetInt("before", 1);
  store->CommitFrame();

  // Another writer holds the database: the frame's commit cannot happen, and none of it may be
  // half there.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, without waiting for a first write, so the store's
  // commit is sure to meet it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (int i = 0; i < 50; ++i) store->SetInt("batch" + std::to_string(i), i);
  store->CommitFrame();
  EXPECT_EQ(store->PendingCount(), 50u);
  EXPECT_TRUE(eng::Log::RecentContains("cannot save to " + path_));
  // Nothing was written in this transaction; ending it just releases the lock.
  ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(RawQuery(path_, "SELECT count(*) FROM prefs WHERE key LIKE 'batch%'"), "0");

  store->CommitFrame();  // the next frame retries and gets everything through
  EXPECT_EQ(store->PendingCount(), 0u);
  EXPECT_EQ(RawQuery(path_, "SELECT count(*) FROM prefs WHERE key LIKE 'batch%'"), "50");
  EXPECT_TRUE(eng::Log::RecentContains("works again"));
}

TEST_F(SqlitePrefsTest, AKillLosesNothingCommittedAtAnEarlierFrame) {
  constexpr int kKeys = 200;
  // The fixed seed gives the same series of delays on each run, though where the kill lands still
  // depends on scheduling.
  std::mt19937 rng(12345);
  // Frame numbers keep rising across rounds, so a value left from an earlier round cannot pass for
  // one from the current round.
  int next = 1;
  for (int round = 0; round < 3; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      // Opened after the fork, because an SQLite connection must not be carried into a child
      // process. The parent's store from the previous round was closed when that loop pass ended.
      eng::PrefsStore store(eng::MakeSqlitePrefsBackend(path_));
      for (int frame = next; frame < next + 100000; ++frame) {
        // All 200 keys and the note get the same frame number, so a commit that was only partly
        // applied would show as a mix of numbers.
        for (int k = 0; k < kKeys; ++k) store.SetInt("k" + std::to_string(k), frame);
        store.SetString("note", "frame " + std::to_string(frame));
        store.CommitFrame();
        // _exit leaves without running destructors or the test framework's exit work in the child.
        // The codes 3, 4 and 5 tell the parent which step ended the writer.
        if (store.PendingCount() != 0) _exit(3);
        // Sent after the commit, so each number the parent reads stands for a frame already saved.
        if (write(fds[1], &frame, sizeof frame) != sizeof frame) _exit(4);
      }
      _exit(5);
    }
    // While the parent holds a write end, the pipe never reports end of file, and the draining
    // loop after the kill would block forever.
    close(fds[1]);
    // Let it run a few frames, then kill it somewhere inside a later frame.
    int frame = 0, got = 0;
    // In the first round next is 1, so the parent reads up to frame 6 before the kill; later
    // rounds wait a little longer.
    const int killAfter = next + 5 + round * 4;
    while (frame < killAfter && read(fds[0], &frame, sizeof frame) == sizeof frame) ++got;
    ASSERT_GT(got, 0) << "the writer died before reporting a frame";
    // A delay of 0 to 2999 microseconds moves the kill to different points within a frame.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    // Waits until the child is really gone, so that its file locks are released before the
    // database is opened here.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited early with " << WEXITSTATUS(status);
    // The writer went on during the delay, so reports may still sit in the pipe. Draining it finds
    // the newest one; a stale number would make the check on f fail.
    int last = frame;  // the last frame the writer reported as committed
    while (read(fds[0], &frame, sizeof frame) == sizeof frame) last = frame;
    close(fds[0]);

    EXPECT_EQ(RawQuery(path_, "PRAGMA quick_check"), "ok");
    auto store = Open();
    EXPECT_FALSE(eng::Log::RecentContains("moved it aside"));
    // Every key holds the value of one and the same frame: the last reported one, or the next
    // one when the kill came after its commit but before its report.
    int f = store->GetInt("k0", -1);
    EXPECT_TRUE(f == last || f == last + 1) << "found frame " << f << ", last reported " << last;
    for (int k = 0; k < kKeys; ++k) ASSERT_EQ(store->GetInt("k" + std::to_string(k), -1), f) << k;
    EXPECT_EQ(store->GetString("note"), "frame " + std::to_string(f));
    EXPECT_EQ(store->Size(), static_cast<size_t>(kKeys + 1));
    next = f + 1;
  }
}

TEST_F(SqlitePrefsTest, RowsOfUnknownKindAreSkippedAndKept) {
  {
    auto store = Open();
    store->SetInt("good", 1);
  }
  // Written once the store is closed. 'odd' has a kind the store does not know, 'mismatch' holds
  // text where kind 0 needs a number, and 1099511627776 is 2^40, too large for an int32_t.
  RawExec(path_,
          "INSERT INTO prefs VALUES('odd', 9, 'x');"
          "INSERT INTO prefs VALUES('mismatch', 0, 'text');"
          "INSERT INTO prefs VALUES('huge', 0, 1099511627776);");
  {
    auto store = Open();
    // Skipped rows stay out of memory, so they do not count towards Size.
    EXPECT_EQ(store->Size(), 1u);
    EXPECT_EQ(store->GetInt("good"), 1);
    EXPECT_TRUE(eng::Log::RecentContains("key 'odd' has unknown kind 9"));
    EXPECT_TRUE(eng::Log::RecentContains("key 'mismatch'"));
    EXPECT_TRUE(eng::Log::RecentContains("key 'huge'"));
    // Leaves a change pending for the destructor, so a save really runs while the skipped rows are
    // in the table.
    store->SetInt("good", 2);
  }
  // Skipped rows are not thrown away by later saves.
  EXPECT_EQ(RawQuery(path_, "SELECT count(*) FROM prefs"), "4");
  EXPECT_EQ(RawQuery(path_, "SELECT value FROM prefs WHERE key='good'"), "2");
}

TEST_F(SqlitePrefsTest, AnUnusablePathKeepsPrefsInMemory) {
  WriteFile(dir_ + "/file", "x");
  path_ = dir_ + "/file/prefs.db";  // a file stands where the dir should be
  auto store = Open();
  EXPECT_TRUE(eng::Log::RecentContains("cannot"));
  EXPECT_TRUE(eng::Log::RecentContains(path_));
  store->SetInt("Coins", 3);
  // With no usable file the commit must neither crash nor lose the value from memory.
  store->CommitFrame();
  EXPECT_EQ(store->GetInt("Coins"), 3);
  EXPECT_EQ(ReadFile(dir_ + "/file"), "x");
}

// ---------------------------------------------------------------------------------------------
// Damaged and foreign files are moved aside, never overwritten (every kind of damaged store is
// in prefs_fault_test.cpp).

TEST_F(SqlitePrefsTest, MovingAsideNeverClobbersAnEarlierFile) {
  // Decoys under the names the next few seconds would give.
  std::vector<std::string> decoys;
  // The name is built from the current second, so decoys for this second and the next two cover a
  // test that runs across a second boundary.
  for (int s = 0; s < 3; ++s) {
    std::time_t t = std::time(nullptr) + s;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    decoys.push_back(path_ + ".damaged-" + buf);
    WriteFile(decoys.back(), "decoy " + std::to_string(s));
  }
  std::vector<std::string> moved;
  for (int i = 0; i < 2; ++i) {
    WriteFile(path_, "garbage number " + std::to_string(i));
    std::string m;
    // The returned store is a temporary destroyed at the end of this statement, which closes the
    // file before the next pass writes new garbage to path_.
    Open(&m);
    ASSERT_FALSE(m.empty());
    moved.push_back(m);
  }
  // Both moves may fall within one second, so the timestamp alone cannot keep the names apart.
  EXPECT_NE(moved[0], moved[1]);
  EXPECT_EQ(ReadFile(moved[0]), "garbage number 0");
  EXPECT_EQ(ReadFile(moved[1]), "garbage number 1");
  for (int s = 0; s < 3; ++s) EXPECT_EQ(ReadFile(decoys[s]), "decoy " + std::to_string(s));
}

// ---------------------------------------------------------------------------------------------
// The static facade.

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The facade's store is shared by the whole process, so the one in place is remembered here
    // and put back in TearDown. Each test starts with no store installed.
    saved_ = eng::PlayerPrefs::Store();
    eng::PlayerPrefs::Install(nullptr);
    eng::Log::ClearRecent();
  }
  void TearDown() override { eng::PlayerPrefs::Install(saved_); }
  eng::PrefsStore* saved_ = nullptr;
};

TEST_F(PlayerPrefsTest, WithoutAStoreReadsGiveDefaultsAndWritesAreDroppedWithOneWarning) {
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins", 3), 3);
  EXPECT_EQ(eng::PlayerPrefs::GetFloat("MusicVolume"), 0.0f);
  EXPECT_EQ(eng::PlayerPrefs::GetString("playerName", "x"), "x");
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("Coins"));
  eng::PlayerPrefs::SetInt("Coins", 5);
  eng::PlayerPrefs::SetFloat("MusicVolume", 1.0f);
  eng::PlayerPrefs::SetString("playerName", "Bo");
  eng::PlayerPrefs::DeleteKey("Coins");
  eng::PlayerPrefs::Save();
  // Reads 0 and not 5, so the earlier SetInt was dropped rather than kept somewhere for later.
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 0);
  int warnings = 0;
  for (auto& line : eng::Log::Recent())
    if (line.find("no preference store") != std::string::npos) ++warnings;
  // One line in total for the whole run of calls above, not one for each call.
  EXPECT_EQ(warnings, 1);
}

TEST_F(PlayerPrefsTest, TalksToTheInstalledStore) {
  RecordingBackend::Log log;
  eng::PrefsStore store(std::make_unique<RecordingBackend>(&log));
  // Install is given the address of a local, so the facade merely borrows the store; TearDown
  // points it elsewhere afterwards.
  eng::PlayerPrefs::Install(&store);
  EXPECT_EQ(eng::PlayerPrefs::GetInt("Coins"), 40);
  eng::PlayerPrefs::SetInt("Coins", 41);
  eng::PlayerPrefs::DeleteKey("playerName");
  EXPECT_EQ(store.GetInt("Coins"), 41);
  EXPECT_FALSE(eng::PlayerPrefs::HasKey("playerName"));
  // Saves at once, with no CommitFrame from the test.
  eng::PlayerPrefs::Save();
  EXPECT_EQ(log.saves.size(), 1u);
  EXPECT_EQ(store.PendingCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Data dir paths.

namespace {
// Sets or unsets an environment variable for the length of a scope and then restores it. Nested
// uses unwind in reverse order. The name is kept as a bare pointer, so it must outlive the object;
// the tests pass literals.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied because the pointer from getenv may become invalid once the variable is changed. The
    // optional keeps a variable that was unset apart from one set to "", so each is restored as it
    // was.
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};
}  // namespace

TEST(PathsTest, ResolvesTheDataDir) {
  ScopedEnv home("HOME", "/home/player");
  {
    ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
    EXPECT_EQ(eng::ResolveDataDir("/given/dir/"), "/given/dir/");
    // The "." disappears and "a/.." cancels out, which leaves /given/dir.
    EXPECT_EQ(eng::ResolveDataDir("/given/./a/../dir"), "/given/dir");
    EXPECT_EQ(eng::ResolveDataDir(""), "/data/xdg/tightspot");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/xdg");  // not absolute: ignored
    EXPECT_EQ(eng::ResolveDataDir(""), "/home/player/.local/share/tightspot");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(eng::ResolveDataDir(""), "/home/player/.local/share/tightspot");
  }
  std::string rel = eng::ResolveDataDir("saves");
  // A relative argument is resolved against the current directory, so the result is absolute.
  EXPECT_EQ(rel, (fs::current_path() / "saves").string());
}

TEST(PathsTest, CreatesDirsAndSaysWhyNot) {
  std::string tmp = eng::MakeTempDataDir();
  ASSERT_FALSE(tmp.empty());
  std::string other = eng::MakeTempDataDir();
  EXPECT_NE(tmp, other);
  struct stat st;
  ASSERT_EQ(stat(tmp.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must give access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string error;
  EXPECT_TRUE(eng::MakeDirs(tmp + "/a/b/c", &error)) << error;
  EXPECT_TRUE(fs::is_directory(tmp + "/a/b/c"));
  EXPECT_TRUE(eng::MakeDirs(tmp + "/a/b/c", &error)) << "an existing dir is fine";
  EXPECT_EQ(eng::PrepareDataDir(tmp + "/d"), tmp + "/d");
  EXPECT_TRUE(fs::is_directory(tmp + "/d"));

  WriteFile(tmp + "/file", "x");
  // The path exists but is a regular file, which must not pass as an existing directory.
  EXPECT_FALSE(eng::MakeDirs(tmp + "/file", &error));
  EXPECT_NE(error.find(tmp + "/file"), std::string::npos) << error;
  EXPECT_FALSE(eng::MakeDirs(tmp + "/file/sub", &error));
  EXPECT_NE(error.find("cannot create data dir " + tmp + "/file/sub"), std::string::npos) << error;
  eng::Log::ClearRecent();
  // Failure is reported as an empty string plus a log line, where MakeDirs gives false and an
  // error text.
  EXPECT_EQ(eng::PrepareDataDir(tmp + "/file/sub"), "");
  EXPECT_TRUE(eng::Log::RecentContains(tmp + "/file/sub"));
  fs::remove_all(tmp);
  fs::remove_all(other);
}

TEST(PathsTest, DataFileTakesOnlyPlainNames) {
  EXPECT_EQ(eng::DataFile("/d", "prefs.db"), "/d/prefs.db");
  EXPECT_EQ(eng::DataFile("/d/", "events.jsonl"), "/d/events.jsonl");
  for (std::string_view bad : {"", ".", "..", "../prefs.db", "a/b", "/etc/passwd"})
    EXPECT_EQ(eng::DataFile("/d", bad), "") << bad;
  // The explicit length keeps the zero byte in the name. A C file call would stop at it and open
  // "a" instead.
  EXPECT_EQ(eng::DataFile("/d", std::string_view("a\0b", 3)), "");
  // PrepareDataDir returns "" on failure, so passing that on gives "" again and not "/prefs.db" in
  // the root directory.
  EXPECT_EQ(eng::DataFile("", "prefs.db"), "");
}
