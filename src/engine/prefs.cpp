#include "engine/prefs.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/log.h"

namespace eng {
namespace {

// ---------------------------------------------------------------------------------------------
// In-memory map with lookups by string_view (no allocation on reads).

struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
struct KeyEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

using ValueMap = std::unordered_map<std::string, PrefValue, KeyHash, KeyEq>;
using KeySet = std::unordered_set<std::string, KeyHash, KeyEq>;

bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const float* fa = std::get_if<float>(&a)) {
    // Bitwise, so that 0.0 and -0.0 (and NaN payloads) count as changes.
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
  return a == b;
}

// ---------------------------------------------------------------------------------------------
// Memory backend.

class MemoryBackend final : public PrefsBackend {
 public:
  std::vector<std::pair<std::string, PrefValue>> LoadAll() override { return {}; }
  bool Save(const std::vector<Change>&) override { return true; }
};

// ---------------------------------------------------------------------------------------------
// SQLite backend.

// Marks the file as ours in the database header.
constexpr int32_t kApplicationId = 0x54535046;  // "TSPF"

enum Kind : int { kKindInt = 0, kKindFloat = 1, kKindText = 2 };

bool FileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool ReadErrorIsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Renames `from` to `to` unless `to` exists. Returns 0 or an errno value.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  // File systems without RENAME_NOREPLACE: a hard link fails atomically when `to` exists.
  if (::link(from.c_str(), to.c_str()) != 0) {
    int err = errno;
    if (err == EEXIST) return err;
    // No hard links either: check, then rename (a small race, on odd file systems only).
    if (FileExists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

std::string TimeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

const char* const kSideSuffixes[] = {"-wal", "-shm", "-journal"};

// Moves `path` and its side files to `path.<label>-<time>[-n]`, never over an existing file.
// Returns the new path of the main file, or empty (with `error` set) when it could not be moved.
std::string MoveAside(const std::string& path, const char* label, std::string* error) {
  std::string base = path + "." + label + "-" + TimeStamp();
  for (int n = 1; n < 1000; ++n) {
    std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    bool taken = FileExists(target);
    for (const char* s : kSideSuffixes) taken = taken || FileExists(target + s);
    if (taken) continue;
    int err = RenameNoReplace(path, target);
    if (err == EEXIST) continue;
    if (err != 0) {
      *error = fmt::format("cannot rename it to {}: {}", target, std::strerror(err));
      return {};
    }
    for (const char* s : kSideSuffixes) {
      std::string side = path + s;
      if (!FileExists(side)) continue;
      int serr = RenameNoReplace(side, target + s);
      if (serr != 0) {
        // A stale side file next to a fresh database would be replayed into it: refuse.
        *error = fmt::format("moved it to {} but cannot move {} along: {}", target, side,
                             std::strerror(serr));
        return {};
      }
    }
    return target;
  }
  *error = "no free name to move it to";
  return {};
}

class Stmt {
 public:
  Stmt() = default;
  Stmt(sqlite3* db, const char* sql, int* rc) {
    *rc = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
  }
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  Stmt(Stmt&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

std::string ColumnText(sqlite3_stmt* s, int col) {
  const unsigned char* p = sqlite3_column_text(s, col);
  int n = sqlite3_column_bytes(s, col);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// What the file at a path holds.
enum class Verdict { kOurs, kDamaged, kForeign, kUnavailable };

// Looks at an existing file through a read-only connection, so that nothing in a damaged or
// foreign file is changed (a read-only connection never checkpoints a foreign WAL).
Verdict Inspect(const std::string& path, std::string* why) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close(db); }
  } closer{db};
  auto fail = [&](int code, const char* what) {
    *why = fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    return ReadErrorIsDamage(code) ? Verdict::kDamaged : Verdict::kUnavailable;
  };
  if (rc != SQLITE_OK) return fail(rc, "open");
  sqlite3_busy_timeout(db, 500);

  {
    Stmt q(db, "PRAGMA quick_check", &rc);
    if (rc != SQLITE_OK) return fail(rc, "quick_check");
    rc = sqlite3_step(q.get());
    if (rc != SQLITE_ROW) return fail(rc, "quick_check");
    std::string first = ColumnText(q.get(), 0);
    if (first != "ok") {
      *why = "quick_check: " + first;
      return Verdict::kDamaged;
    }
  }
  {
    Stmt q(db, "PRAGMA application_id", &rc);
    if (rc != SQLITE_OK || sqlite3_step(q.get()) != SQLITE_ROW) return fail(rc, "application_id");
    int32_t id = sqlite3_column_int(q.get(), 0);
    if (id != 0 && id != kApplicationId) {
      *why = fmt::format("application id {:#x} is not ours", static_cast<uint32_t>(id));
      return Verdict::kForeign;
    }
  }
  bool hasPrefs = false;
  {
    Stmt q(db, "SELECT type, name FROM sqlite_master", &rc);
    if (rc != SQLITE_OK) return fail(rc, "schema");
    std::vector<std::string> others;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
      std::string type = ColumnText(q.get(), 0), name = ColumnText(q.get(), 1);
      if (type == "table" && name == "prefs") {
        hasPrefs = true;
      } else if (!(type == "index" && name == "sqlite_autoindex_prefs_1")) {
        others.push_back(type + " " + name);
      }
    }
    if (rc != SQLITE_DONE) return fail(rc, "schema");
    if (!others.empty()) {
      std::string list;
      for (auto& o : others) list += (list.empty() ? "" : ", ") + o;
      *why = "holds other objects than ours (" + list + ")";
      return Verdict::kForeign;
    }
  }
  if (hasPrefs) {
    Stmt q(db, "SELECT name, type, pk FROM pragma_table_info('prefs')", &rc);
    if (rc != SQLITE_OK) return fail(rc, "columns");
    std::vector<std::string> cols;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
      cols.push_back(ColumnText(q.get(), 0) + ":" + ColumnText(q.get(), 1) + ":" +
                     std::to_string(sqlite3_column_int(q.get(), 2)));
    }
    if (rc != SQLITE_DONE) return fail(rc, "columns");
    const std::vector<std::string> ours = {"key:TEXT:1", "kind:INTEGER:0", "value::0"};
    if (cols != ours) {
      std::string list;
      for (auto& c : cols) list += (list.empty() ? "" : ", ") + c.substr(0, c.find(':'));
      *why = "its prefs table has other columns (" + list + ")";
      return Verdict::kForeign;
    }
  }
  return Verdict::kOurs;
}

class SqliteBackend final : public PrefsBackend {
 public:
  SqliteBackend(std::string path, std::string* movedAside) : path_(std::move(path)) {
    Open(movedAside);
  }
  ~SqliteBackend() override { Close(); }

  std::vector<std::pair<std::string, PrefValue>> LoadAll() override { return std::move(loaded_); }

  bool Save(const std::vector<Change>& changes) override {
    if (!db_) {
      ReportFailure("the file could not be opened");
      return false;
    }
    if (changes.empty()) return true;
    if (!Exec("BEGIN IMMEDIATE")) return ReportFailure(LastError());
    for (const Change& c : changes) {
      if (!SaveOne(c)) {
        std::string err = LastError();
        Exec("ROLLBACK");
        return ReportFailure(fmt::format("key '{}': {}", c.key, err));
      }
    }
    if (!Exec("COMMIT")) {
      std::string err = LastError();
      Exec("ROLLBACK");
      return ReportFailure(err);
    }
    if (failures_ > 0) {
      Log::Info("[Prefs] saving to {} works again after {} failed attempts", path_, failures_);
      failures_ = 0;
    }
    return true;
  }

  void Abandon() override { Close(); }

 private:
  void Open(std::string* movedAside) {
    if (FileExists(path_)) {
      std::string why;
      Verdict v = Inspect(path_, &why);
      if (v == Verdict::kUnavailable) {
        Log::Error("[Prefs] cannot read {} ({}); this run keeps preferences in memory only", path_,
                   why);
        return;
      }
      if (v == Verdict::kDamaged || v == Verdict::kForeign) {
        if (!SetAside(v == Verdict::kDamaged ? "damaged" : "foreign", why, movedAside)) return;
      }
    }
    if (OpenReadWrite() && LoadRows()) return;
    Close();
    if (!damagedOnLoad_) return;
    // Damage found only while reading the rows: set the file aside and start over once.
    if (SetAside("damaged", loadError_, movedAside) && OpenReadWrite() && LoadRows()) return;
    Close();
  }

  bool SetAside(const char* label, const std::string& why, std::string* movedAside) {
    const bool foreign = std::strcmp(label, "foreign") == 0;
    const char* what = foreign ? "not a preferences file of this game" : "damaged";
    std::string err;
    std::string target = MoveAside(path_, label, &err);
    if (target.empty()) {
      Log::Error(
          "[Prefs] {} is {} ({}) and {}; it is left untouched and this run keeps "
          "preferences in memory only",
          path_, what, why, err);
      return false;
    }
    Log::Error("[Prefs] {} is {} ({}); moved it aside to {} and starting with empty preferences",
               path_, what, why, target);
    if (movedAside) *movedAside = target;
    loaded_.clear();
    return true;
  }

  bool OpenReadWrite() {
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return OpenFailed("open");
    sqlite3_busy_timeout(db_, 200);
    // WAL with synchronous=NORMAL: a commit is in the OS once COMMIT returns, so a killed process
    // loses nothing committed; only a power cut may drop the last commits (never corrupting).
    {
      Stmt q(db_, "PRAGMA journal_mode=WAL", &rc);
      if (rc != SQLITE_OK || sqlite3_step(q.get()) != SQLITE_ROW) return OpenFailed("journal_mode");
      std::string mode = ColumnText(q.get(), 0);
      if (mode != "wal")
        Log::Warn("[Prefs] {}: WAL journal not available (mode {}); using it anyway", path_, mode);
    }
    if (!Exec("PRAGMA synchronous=NORMAL") ||
        !Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
              "kind INTEGER NOT NULL, value)") ||
        !Exec(fmt::format("PRAGMA application_id={}", kApplicationId).c_str())) {
      return OpenFailed("setup");
    }
    upsert_ = Stmt(db_,
                   "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) ON CONFLICT(key) DO "
                   "UPDATE SET kind = excluded.kind, value = excluded.value",
                   &rc);
    if (rc != SQLITE_OK) return OpenFailed("prepare");
    erase_ = Stmt(db_, "DELETE FROM prefs WHERE key = ?1", &rc);
    if (rc != SQLITE_OK) return OpenFailed("prepare");
    return true;
  }

  bool OpenFailed(const char* what) {
    int rc = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    std::string err = LastError();
    if (ReadErrorIsDamage(rc)) {
      damagedOnLoad_ = true;
      loadError_ = fmt::format("{}: {}", what, err);
    } else {
      Log::Error("[Prefs] cannot open {} ({}: {}); this run keeps preferences in memory only",
                 path_, what, err);
    }
    return false;
  }

  bool LoadRows() {
    int rc;
    Stmt q(db_, "SELECT key, kind, value FROM prefs", &rc);
    if (rc != SQLITE_OK) return OpenFailed("read");
    std::vector<std::pair<std::string, PrefValue>> rows;
    while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
      sqlite3_stmt* s = q.get();
      std::string key = ColumnText(s, 0);
      int64_t kind = sqlite3_column_int64(s, 1);
      int type = sqlite3_column_type(s, 2);
      if (kind == kKindInt && type == SQLITE_INTEGER) {
        int64_t v = sqlite3_column_int64(s, 2);
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
          rows.emplace_back(std::move(key), static_cast<int32_t>(v));
          continue;
        }
      } else if (kind == kKindFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        rows.emplace_back(std::move(key), static_cast<float>(sqlite3_column_double(s, 2)));
        continue;
      } else if (kind == kKindFloat && type == SQLITE_NULL) {
        rows.emplace_back(std::move(key), std::numeric_limits<float>::quiet_NaN());
        continue;
      } else if (kind == kKindText && type == SQLITE_TEXT) {
        rows.emplace_back(std::move(key), ColumnText(s, 2));
        continue;
      }
      static const char* const kTypeNames[] = {"?", "integer", "real", "text", "blob", "null"};
      if (kind != kKindInt && kind != kKindFloat && kind != kKindText) {
        Log::Warn("[Prefs] {}: key '{}' has unknown kind {}; skipped", path_, key, kind);
      } else {
        Log::Warn("[Prefs] {}: key '{}' of kind {} holds a bad {} value; skipped", path_, key, kind,
                  kTypeNames[std::clamp(type, 0, 5)]);
      }
    }
    if (rc != SQLITE_DONE) return OpenFailed("read");
    loaded_ = std::move(rows);
    return true;
  }

  bool SaveOne(const Change& c) {
    sqlite3_stmt* s = c.erased ? erase_.get() : upsert_.get();
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    sqlite3_bind_text(s, 1, c.key.data(), static_cast<int>(c.key.size()), SQLITE_STATIC);
    if (!c.erased) {
      if (const int32_t* i = std::get_if<int32_t>(&c.value)) {
        sqlite3_bind_int(s, 2, kKindInt);
        sqlite3_bind_int(s, 3, *i);
      } else if (const float* f = std::get_if<float>(&c.value)) {
        sqlite3_bind_int(s, 2, kKindFloat);
        // SQLite keeps NaN as NULL; the loader reads NULL of this kind back as NaN.
        if (std::isnan(*f)) {
          sqlite3_bind_null(s, 3);
        } else {
          sqlite3_bind_double(s, 3, *f);
        }
      } else {
        const std::string& t = std::get<std::string>(c.value);
        sqlite3_bind_int(s, 2, kKindText);
        sqlite3_bind_text(s, 3, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
      }
    }
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
  }

  bool Exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  std::string LastError() const { return db_ ? sqlite3_errmsg(db_) : "not open"; }

  // Logs the first failure of a run of failures and then only at powers of two.
  bool ReportFailure(const std::string& err) {
    ++failures_;
    if ((failures_ & (failures_ - 1)) == 0) {
      Log::Error(
          "[Prefs] cannot save to {} ({}); the changes stay in memory and are retried "
          "(failed {} time{})",
          path_, err, failures_, failures_ == 1 ? "" : "s");
    }
    return false;
  }

  void Close() {
    upsert_ = Stmt();
    erase_ = Stmt();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  Stmt upsert_, erase_;
  std::vector<std::pair<std::string, PrefValue>> loaded_;
  bool damagedOnLoad_ = false;
  std::string loadError_;
  uint64_t failures_ = 0;
};

}  // namespace

std::unique_ptr<PrefsBackend> MakeMemoryPrefsBackend() {
  return std::make_unique<MemoryBackend>();
}

std::unique_ptr<PrefsBackend> MakeSqlitePrefsBackend(const std::string& path,
                                                     std::string* movedAside) {
  return std::make_unique<SqliteBackend>(path, movedAside);
}

// ---------------------------------------------------------------------------------------------
// PrefsStore.

struct PrefsStore::Impl {
  std::unique_ptr<PrefsBackend> backend;
  ValueMap values;
  KeySet pending;  // keys written or deleted since the last successful commit

  template <typename T>
  const T* Find(std::string_view key) const {
    auto it = values.find(key);
    return it == values.end() ? nullptr : std::get_if<T>(&it->second);
  }

  void Set(std::string_view key, PrefValue v) {
    auto it = values.find(key);
    if (it != values.end()) {
      if (SameValue(it->second, v)) return;
      it->second = std::move(v);
      pending.emplace(it->first);
      return;
    }
    auto [pos, inserted] = values.emplace(std::string(key), std::move(v));
    pending.emplace(pos->first);
  }
};

PrefsStore::PrefsStore(std::unique_ptr<PrefsBackend> backend) : impl_(std::make_unique<Impl>()) {
  impl_->backend = backend ? std::move(backend) : MakeMemoryPrefsBackend();
  for (auto& [k, v] : impl_->backend->LoadAll())
    impl_->values.insert_or_assign(std::move(k), std::move(v));
}

PrefsStore::~PrefsStore() {
  CommitFrame();
  if (!impl_->pending.empty())
    Log::Error("[Prefs] {} changed preference(s) could not be saved at close",
               impl_->pending.size());
}

int32_t PrefsStore::GetInt(std::string_view key, int32_t def) const {
  const int32_t* v = impl_->Find<int32_t>(key);
  return v ? *v : def;
}

float PrefsStore::GetFloat(std::string_view key, float def) const {
  const float* v = impl_->Find<float>(key);
  return v ? *v : def;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view def) const {
  const std::string* v = impl_->Find<std::string>(key);
  return v ? *v : std::string(def);
}

bool PrefsStore::HasKey(std::string_view key) const {
  return impl_->values.contains(key);
}

void PrefsStore::DeleteKey(std::string_view key) {
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return;
  impl_->pending.emplace(it->first);
  impl_->values.erase(it);
}

void PrefsStore::DeleteAll() {
  for (auto& [k, v] : impl_->values) impl_->pending.emplace(k);
  impl_->values.clear();
}

void PrefsStore::SetInt(std::string_view key, int32_t value) {
  impl_->Set(key, value);
}
void PrefsStore::SetFloat(std::string_view key, float value) {
  impl_->Set(key, value);
}
void PrefsStore::SetString(std::string_view key, std::string_view value) {
  impl_->Set(key, std::string(value));
}

void PrefsStore::CommitFrame() {
  if (impl_->pending.empty()) return;
  if (!impl_->backend) {  // abandoned: nothing reaches disk any more
    impl_->pending.clear();
    return;
  }
  std::vector<PrefsBackend::Change> changes;
  changes.reserve(impl_->pending.size());
  for (const std::string& key : impl_->pending) {
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) {
      changes.push_back({key, true, PrefValue{}});
    } else {
      changes.push_back({key, false, it->second});
    }
  }
  // On failure the pending set stays, so the next frame tries again and nothing is lost.
  if (impl_->backend->Save(changes)) impl_->pending.clear();
}

void PrefsStore::Abandon() {
  impl_->pending.clear();
  if (impl_->backend) impl_->backend->Abandon();
  impl_->backend.reset();
}

size_t PrefsStore::PendingCount() const {
  return impl_->pending.size();
}
size_t PrefsStore::Size() const {
  return impl_->values.size();
}

// ---------------------------------------------------------------------------------------------
// PlayerPrefs facade.

namespace {
PrefsStore* g_store = nullptr;
bool g_warnedNoStore = false;

PrefsStore* WritableStore(std::string_view key) {
  if (!g_store && !g_warnedNoStore) {
    g_warnedNoStore = true;
    Log::Warn(
        "[PlayerPrefs] no preference store is installed; the write of '{}' and any later "
        "writes are dropped",
        key);
  }
  return g_store;
}
}  // namespace

int32_t PlayerPrefs::GetInt(std::string_view key, int32_t def) {
  return g_store ? g_store->GetInt(key, def) : def;
}
float PlayerPrefs::GetFloat(std::string_view key, float def) {
  return g_store ? g_store->GetFloat(key, def) : def;
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view def) {
  return g_store ? g_store->GetString(key, def) : std::string(def);
}
bool PlayerPrefs::HasKey(std::string_view key) {
  return g_store && g_store->HasKey(key);
}
void PlayerPrefs::DeleteKey(std::string_view key) {
  if (PrefsStore* s = WritableStore(key)) s->DeleteKey(key);
}
void PlayerPrefs::SetInt(std::string_view key, int32_t value) {
  if (PrefsStore* s = WritableStore(key)) s->SetInt(key, value);
}
void PlayerPrefs::SetFloat(std::string_view key, float value) {
  if (PrefsStore* s = WritableStore(key)) s->SetFloat(key, value);
}
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  if (PrefsStore* s = WritableStore(key)) s->SetString(key, value);
}
void PlayerPrefs::Save() {
  if (g_store) g_store->Flush();
}
PrefsStore* PlayerPrefs::Store() {
  return g_store;
}
void PlayerPrefs::Install(PrefsStore* store) {
  g_store = store;
  g_warnedNoStore = false;
}

}  // namespace eng
