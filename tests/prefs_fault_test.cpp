// The preference store against a failing disk and a hostile user: one table of damaged stores.
// Each case starts from a store written by a good run, damages it, and checks that the store
// opens (the game starts), that the log says what was done, and that every value that can still
// be read is kept.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, eng::PrefValue>;

constexpr int kGoodRows = 400;
constexpr size_t kPage = 4096;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Describe(const eng::PrefValue& v) {
  if (auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return "float " + std::to_string(*f);
  return "text '" + std::get<std::string>(v) + "'";
}

// What a good run wrote: ints, floats and texts, enough rows for the table and its key index to
// have inner pages.
Values WriteGoodStore(const std::string& path) {
  Values good;
  eng::PrefsStore store(eng::MakeSqlitePrefsBackend(path));
  for (int i = 0; i < kGoodRows; ++i) {
    std::string key = fmt::format("key{:03}", i);
    eng::PrefValue v;
    switch (i % 3) {
      case 0:
        v = int32_t{i * 7 - 1000};
        break;
      case 1:
        v = static_cast<float>(i) + 0.25f;
        break;
      default:
        v = std::string(60, static_cast<char>('a' + i % 26)) + std::to_string(i);
    }
    if (auto* n = std::get_if<int32_t>(&v)) store.SetInt(key, *n);
    if (auto* f = std::get_if<float>(&v)) store.SetFloat(key, *f);
    if (auto* t = std::get_if<std::string>(&v)) store.SetString(key, *t);
    good[key] = v;
  }
  return good;
}

// The value the store holds under `key`, read as the kind of `like`.
std::optional<eng::PrefValue> Read(const eng::PrefsStore& s, const std::string& key,
                                   const eng::PrefValue& like) {
  if (!s.HasKey(key)) return std::nullopt;
  if (std::holds_alternative<int32_t>(like)) return s.GetInt(key, -77777);
  if (std::holds_alternative<float>(like)) return s.GetFloat(key, -77777.0f);
  return s.GetString(key, "<absent>");
}

bool Same(const eng::PrefValue& a, const eng::PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a))
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

// Page numbers of one b-tree's pages of a type ("internal", "leaf"), from the dbstat table.
std::vector<size_t> Pages(const std::string& path, const std::string& tree, const char* type) {
  std::vector<size_t> out;
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2", -1, &s,
                     nullptr);
  sqlite3_bind_text(s, 1, tree.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(s, 2, type, -1, SQLITE_TRANSIENT);
  while (sqlite3_step(s) == SQLITE_ROW)
    out.push_back(static_cast<size_t>(sqlite3_column_int(s, 0)));
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// Overwrites page `n` (1-based) with a byte pattern.
void DamagePage(const std::string& path, size_t n) {
  std::string bytes = Slurp(path);
  ASSERT_GE(bytes.size(), n * kPage);
  for (size_t i = (n - 1) * kPage; i < n * kPage; ++i) bytes[i] = static_cast<char>(0x55 ^ i);
  Spit(path, bytes);
}

void Truncate(const std::string& path, size_t size) {
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size)), 0);
}

void Reset(const std::string& path) {
  fs::remove(path);
}

// What a case must keep.
enum class Keeps {
  kEvery,    // every good value, in the live store
  kSome,     // at least `atLeast` good values and none wrong (the rest was on lost pages)
  kNothing,  // the live store starts empty: there was nothing of ours in it
  kInMemory  // the path is no file to keep a store in: the run goes on in memory, path untouched
};

struct StoreFault {
  const char* name;
  // Damages the good store at `path` (may change `good` to what the store now holds).
  std::function<void(const std::string& path, Values& good)> damage;
  const char* says;  // what the log must contain
  Keeps keeps;
  const char* aside = nullptr;  // "damaged" or "foreign": moved aside, bytes and side files intact
  size_t atLeast = 0;
  // 0: the store can be written. Else the open runs as another user who cannot write the file
  // (1) or the data dir (2).
  int readOnly = 0;
};

void WriteForeignWal(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; CREATE TABLE scores(name TEXT, points INTEGER);"
               "INSERT INTO scores VALUES('a', 1), ('b', 2), ('c', 3);",
               nullptr, nullptr, nullptr);
  // Closed without a checkpoint: the rows live only in the WAL side file.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close(db);
}

void RawSql(const std::string& path, const char* sql, bool checkpoint = true) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << sql;
  sqlite3_free(err);
  if (!checkpoint) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_close(db);
}

std::string Garbage(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = static_cast<char>(seed >> 16);
  }
  return s;
}

const StoreFault kFaults[] = {
    // Files that are no store at all.
    {"ZeroLength", [](auto& p, Values& g) { Spit(p, ""), g.clear(); }, "is empty", Keeps::kNothing},
    {"Garbage",
     [](auto& p, Values& g) {
       std::string s;
       for (int i = 0; i < 200; ++i) s += "this is not a database ";
       Spit(p, s);
       g.clear();
     },
     "is damaged", Keeps::kNothing, "damaged"},
    {"ShortHeader", [](auto& p, Values& g) { Spit(p, "SQLite format 3"), g.clear(); }, "is damaged",
     Keeps::kNothing, "damaged"},
    // Damaged stores of ours: what can still be read is salvaged.
    {"GarbageHeader",
     [](auto& p, Values&) {
       std::string b = Slurp(p);
       b.replace(0, 100, Garbage(100, 7));
       Spit(p, b);
     },
     "salvaged 400 ", Keeps::kEvery, "damaged"},
    {"TruncatedToHalf", [](auto& p, Values&) { Truncate(p, fs::file_size(p) / kPage / 2 * kPage); },
     "salvaged", Keeps::kSome, "damaged", 100},
    {"MissingLastByte", [](auto& p, Values&) { Truncate(p, fs::file_size(p) - 1); },
     "ends in a partial page", Keeps::kEvery},
    {"BrokenPages",
     [](auto& p, Values&) {
       DamagePage(p, 3);
       DamagePage(p, 4);
     },
     "salvaged", Keeps::kSome, "damaged", kGoodRows - 140},
    {"DamagedInnerTablePage",
     [](auto& p, Values&) {
       auto inner = Pages(p, "prefs", "internal");
       ASSERT_FALSE(inner.empty());
       DamagePage(p, inner[0]);
     },
     "salvaged 400 ", Keeps::kEvery, "damaged"},
    {"DamagedInnerIndexPage",
     [](auto& p, Values&) {
       auto inner = Pages(p, "sqlite_autoindex_prefs_1", "internal");
       ASSERT_FALSE(inner.empty());
       DamagePage(p, inner[0]);
     },
     "salvaged 400 ", Keeps::kEvery, "damaged"},
    {"DamagedLeafPage",
     [](auto& p, Values&) {
       auto leaves = Pages(p, "prefs", "leaf");
       ASSERT_GT(leaves.size(), 2u);
       DamagePage(p, leaves[1]);
     },
     "salvaged", Keeps::kSome, "damaged", kGoodRows - 100},
    // Files of other applications (or made to look so) are moved aside whole.
    {"ForeignSqliteFile",
     [](auto& p, Values& g) {
       Reset(p), g.clear();
       RawSql(p,
              "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1)");
     },
     "not a preferences file of this game", Keeps::kNothing, "foreign"},
    {"ForeignWal", [](auto& p, Values& g) { Reset(p), g.clear(), WriteForeignWal(p); },
     "not a preferences file of this game", Keeps::kNothing, "foreign"},
    {"ExtraTable", [](auto& p, Values& g) { RawSql(p, "CREATE TABLE extra(x)"), g.clear(); },
     "not a preferences file of this game", Keeps::kNothing, "foreign"},
    {"OtherApplicationId",
     [](auto& p, Values& g) { RawSql(p, "PRAGMA application_id=42"), g.clear(); },
     "application id 0x2a", Keeps::kNothing, "foreign"},
    {"WrongColumns",
     [](auto& p, Values& g) {
       Reset(p), g.clear();
       RawSql(p,
              "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT); INSERT INTO prefs VALUES('a', "
              "'5')");
     },
     "other columns", Keeps::kNothing, "foreign"},
    // Things that are no regular file.
    {"Directory", [](auto& p, Values& g) { Reset(p), g.clear(), fs::create_directory(p); },
     "not a regular file", Keeps::kInMemory},
    {"DanglingLink",
     [](auto& p, Values& g) { Reset(p), g.clear(), fs::create_symlink(p + ".gone/prefs.db", p); },
     "dangling link", Keeps::kInMemory},
    {"DevNull", [](auto& p, Values& g) { Reset(p), g.clear(), fs::create_symlink("/dev/null", p); },
     "not a regular file", Keeps::kInMemory},
    {"Fifo",
     [](auto& p, Values& g) {
       Reset(p), g.clear();
       ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
     },
     "not a regular file", Keeps::kInMemory},
    // Side files: a run that was killed, or stray garbage next to a good store.
    {"GarbageWal", [](auto& p, Values&) { Spit(p + "-wal", Garbage(5000, 1)); }, "left behind",
     Keeps::kEvery},
    {"GarbageShm", [](auto& p, Values&) { Spit(p + "-shm", Garbage(32768, 2)); }, "left behind",
     Keeps::kEvery},
    {"GarbageJournal", [](auto& p, Values&) { Spit(p + "-journal", Garbage(5000, 3)); },
     "left behind", Keeps::kEvery},
    {"UncheckpointedWal",
     [](auto& p, Values& g) {
       RawSql(p, "UPDATE prefs SET value = -5 WHERE key = 'key000'", false);
       g["key000"] = int32_t{-5};
     },
     "left behind", Keeps::kEvery},
    {"BadRows",
     [](auto& p, Values&) {
       RawSql(p,
              "INSERT INTO prefs VALUES('odd', 9, 'x'); INSERT INTO prefs VALUES('mismatch', 0, "
              "'text'); INSERT INTO prefs VALUES('huge', 0, 1099511627776)");
     },
     "key 'odd' has unknown kind 9", Keeps::kEvery},
    // Stores this user may read but not write.
    {"ReadOnlyFile", [](auto&, Values&) {}, "cannot be saved", Keeps::kEvery, nullptr, 0, 1},
    {"ReadOnlyDataDir", [](auto&, Values&) {}, "cannot be saved", Keeps::kEvery, nullptr, 0, 2},
};

class StoreFaultTest : public ::testing::TestWithParam<StoreFault> {
 protected:
  void SetUp() override {
    dir_ = eng::MakeTempDataDir();
    ASSERT_FALSE(dir_.empty());
    path_ = dir_ + "/prefs.db";
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }

  std::unique_ptr<eng::PrefsStore> Open() {
    return std::make_unique<eng::PrefsStore>(eng::MakeSqlitePrefsBackend(path_));
  }

  // Opens the damaged store and returns what went wrong, one problem a line.
  std::string Check(const StoreFault& c, const Values& good, const std::string& bytes,
                    const std::string& wal) {
    std::string problems;
    auto fail = [&](const std::string& what) { problems += what + "\n"; };
    fs::file_status before = fs::symlink_status(path_);
    eng::Log::ClearRecent();
    auto store = Open();  // the game starts
    if (!eng::Log::RecentContains(c.says)) fail(fmt::format("the log does not say '{}'", c.says));
    if (c.keeps != Keeps::kEvery && c.keeps != Keeps::kSome && !eng::Log::RecentContains(path_))
      fail("the log does not name " + path_);

    size_t kept = 0, lost = 0;
    for (auto& [key, v] : good) {
      auto got = Read(*store, key, v);
      if (!got) {
        if (c.keeps == Keeps::kEvery && ++lost <= 3)
          fail(fmt::format("lost {} = {}", key, Describe(v)));
      } else if (!Same(*got, v)) {
        fail(fmt::format("{} reads {}, was {}", key, Describe(*got), Describe(v)));
      } else {
        ++kept;
      }
    }
    if (lost > 3) fail(fmt::format("lost {} values in all", lost));
    if (c.keeps == Keeps::kSome && kept < c.atLeast)
      fail(fmt::format("kept {} of {} values, expected at least {}", kept, good.size(), c.atLeast));
    if ((c.keeps == Keeps::kNothing || c.keeps == Keeps::kInMemory) && store->Size() != 0)
      fail(fmt::format("starts with {} values", store->Size()));

    // A damaged store says how much of it was salvaged, and how much is lost where it can tell.
    if (c.aside && std::string_view(c.aside) == "damaged") {
      if (!eng::Log::RecentContains(fmt::format("salvaged {} row(s)", kept)))
        fail(fmt::format("the log does not say 'salvaged {} row(s)'", kept));
      if (!eng::Log::RecentContains("that could be counted") &&
          !eng::Log::RecentContains(fmt::format("({} lost)", good.size() - kept)))
        fail(fmt::format("the log does not say '({} lost)'", good.size() - kept));
    }

    // Moved aside whole, next to the store.
    std::string moved;
    for (auto& e : fs::directory_iterator(dir_)) {
      std::string n = e.path().string();
      if (c.aside && n.rfind(path_ + "." + c.aside + "-", 0) == 0 && n.find("-wal") == n.npos &&
          n.find("-shm") == n.npos && n.find("-journal") == n.npos)
        moved = n;
    }
    if (c.aside) {
      if (moved.empty()) {
        fail(fmt::format("not moved aside as {}", c.aside));
      } else {
        if (Slurp(moved) != bytes) fail("the file moved aside lost its bytes");
        if (!wal.empty() && Slurp(moved + "-wal") != wal) fail("its WAL did not go along intact");
        if (!eng::Log::RecentContains(moved)) fail("the log does not name " + moved);
      }
    } else if (!moved.empty()) {
      fail("moved aside to " + moved);
    }

    // The run writes on; the next run sees what can be saved.
    store->SetInt("afterwards", 321);
    if (store->GetInt("afterwards") != 321) fail("a write is not read back");
    store.reset();
    if (c.keeps == Keeps::kInMemory) {
      fs::file_status after = fs::symlink_status(path_);
      if (after.type() != before.type()) fail("the thing at the path was changed");
      if (fs::exists(path_ + ".gone")) fail("something was made where the link points");
      return problems;
    }
    eng::Log::ClearRecent();
    store = Open();
    if (c.readOnly) {
      if (store->HasKey("afterwards")) fail("a read-only store was written");
      if (!eng::Log::RecentContains("cannot be saved")) fail("the second run does not say why");
    } else if (store->GetInt("afterwards") != 321) {
      fail("a later write was not saved");
    }
    if (eng::Log::RecentContains("moved it aside")) fail("the second run moved the store aside");
    size_t again = 0;
    for (auto& [key, v] : good) {
      auto got = Read(*store, key, v);
      if (got && Same(*got, v)) ++again;
    }
    if (again != kept)
      fail(fmt::format("the second run reads {} good values, not {}", again, kept));
    if (!c.readOnly && fs::exists(path_ + "-journal")) fail("the journal is still there");
    return problems;
  }

  std::string dir_, path_;
};

TEST_P(StoreFaultTest, OpensSaysWhatItDidAndKeepsWhatCanBeRead) {
  const StoreFault& c = GetParam();
  Values good = WriteGoodStore(path_);
  c.damage(path_, good);
  if (HasFatalFailure()) return;
  const std::string bytes = fs::is_regular_file(fs::symlink_status(path_)) ? Slurp(path_) : "";
  const std::string wal = fs::exists(path_ + "-wal") ? Slurp(path_ + "-wal") : "";

  // A hang in the open fails the test instead of stalling the run.
  alarm(60);
  std::string problems;
  if (!c.readOnly) {
    problems = Check(c, good, bytes, wal);
  } else {
    // Someone who may read the store but not write the file (or create files in the dir). Root
    // writes anything, so the check then runs as the unprivileged user "nobody".
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    ASSERT_EQ(::chmod(dir_.c_str(), c.readOnly == 2 ? 0555 : 0755), 0);
    ASSERT_EQ(::chmod(path_.c_str(), c.readOnly == 1 ? 0444 : 0644), 0);
    if (root) {
      ASSERT_EQ(::chown(c.readOnly == 1 ? dir_.c_str() : path_.c_str(), nobody, nobody), 0);
      if (c.readOnly == 1) {
        ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
      }
    }
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      std::string out;
      if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
        out = "cannot become nobody\n";
      } else {
        out = Check(c, good, bytes, wal);
      }
      ssize_t n = ::write(fds[1], out.data(), out.size());
      ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) problems.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": the check died";
  }
  alarm(0);
  EXPECT_EQ(problems, "") << "store fault " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
