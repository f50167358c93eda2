#include "engine/prefs.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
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

// A connection to an existing file. `immutable` reads the main file only, with no locks and no
// side files: the one way to read a WAL store in a dir where its -shm cannot be made.
int OpenExisting(const std::string& path, int flags, bool immutable, sqlite3** db) {
  if (!immutable) return sqlite3_open_v2(path.c_str(), db, flags, nullptr);
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += fmt::format("%{:02X}", c);
    }
  }
  uri += "?immutable=1";
  return sqlite3_open_v2(uri.c_str(), db, flags | SQLITE_OPEN_URI, nullptr);
}

// What the file at a path holds.
enum class Verdict { kOurs, kDamaged, kForeign, kUnavailable };

// Looks at an existing file through a read-only connection, so that nothing in a damaged or
// foreign file is changed (a read-only connection never checkpoints a foreign WAL). `code`
// receives the SQLite error of a kUnavailable verdict.
Verdict Inspect(const std::string& path, bool immutable, std::string* why, int* code) {
  sqlite3* db = nullptr;
  int rc = OpenExisting(path, SQLITE_OPEN_READONLY, immutable, &db);
  struct Closer {
    sqlite3* db;
    ~Closer() { sqlite3_close(db); }
  } closer{db};
  auto fail = [&](int err, const char* what) {
    if (db && err != SQLITE_OK && err != SQLITE_ROW) err = sqlite3_extended_errcode(db);
    *why = fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(err));
    *code = err;
    return ReadErrorIsDamage(err) ? Verdict::kDamaged : Verdict::kUnavailable;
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

// One stored column, as SQLite or the page reader found it.
struct Column {
  int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
  int64_t i = 0;
  double d = 0.0;
  std::string text;
};

// The value of a row of `kind`, or nothing when the row does not hold a value of its kind.
std::optional<PrefValue> ValueOf(int64_t kind, const Column& c) {
  if (kind == kKindInt && c.type == SQLITE_INTEGER) {
    if (c.i >= std::numeric_limits<int32_t>::min() && c.i <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(c.i);
  } else if (kind == kKindFloat && c.type == SQLITE_FLOAT) {
    return static_cast<float>(c.d);
  } else if (kind == kKindFloat && c.type == SQLITE_INTEGER) {
    return static_cast<float>(static_cast<double>(c.i));
  } else if (kind == kKindFloat && c.type == SQLITE_NULL) {
    // SQLite keeps NaN as NULL.
    return std::numeric_limits<float>::quiet_NaN();
  } else if (kind == kKindText && c.type == SQLITE_TEXT) {
    return c.text;
  }
  return std::nullopt;
}

Column ColumnAt(sqlite3_stmt* s, int col) {
  Column c;
  c.type = sqlite3_column_type(s, col);
  if (c.type == SQLITE_INTEGER) c.i = sqlite3_column_int64(s, col);
  if (c.type == SQLITE_FLOAT) c.d = sqlite3_column_double(s, col);
  if (c.type == SQLITE_TEXT) c.text = ColumnText(s, col);
  return c;
}

using Rows = std::vector<std::pair<std::string, PrefValue>>;

// ---------------------------------------------------------------------------------------------
// Salvage: the rows that can still be read from a damaged store. First through SQLite (a table
// scan, then each row the key index still knows, one by one), then straight from the table's
// leaf pages in the file, which also finds rows that sit under a damaged inner page or behind a
// damaged header.

struct Salvaged {
  Rows rows;
  size_t lost = 0;        // rows known to be there that could not be read
  bool lostKnown = true;  // false when the key index could not be read to the end either
};

uint64_t ReadBigEndian(const std::string& b, size_t at, int n) {
  uint64_t v = 0;
  for (int k = 0; k < n; ++k) v = (v << 8) | static_cast<unsigned char>(b[at + k]);
  return v;
}

// A SQLite varint at `*at`, not reading past `end`. False when it runs off the end.
bool ReadVarint(const std::string& b, size_t* at, size_t end, uint64_t* out) {
  uint64_t v = 0;
  for (int k = 0; k < 9; ++k) {
    if (*at >= end) return false;
    unsigned char c = static_cast<unsigned char>(b[(*at)++]);
    if (k == 8) {
      *out = (v << 8) | c;
      return true;
    }
    v = (v << 7) | (c & 0x7f);
    if (!(c & 0x80)) {
      *out = v;
      return true;
    }
  }
  return false;
}

// Decodes one record of our table (key, kind, value). False for anything else.
bool DecodeRecord(const std::string& r, std::string* key, int64_t* kind, Column* value) {
  size_t at = 0;
  uint64_t headerSize;
  if (!ReadVarint(r, &at, r.size(), &headerSize) || headerSize > r.size() || headerSize < 2)
    return false;
  std::vector<uint64_t> types;
  while (at < headerSize) {
    uint64_t t;
    if (!ReadVarint(r, &at, headerSize, &t)) return false;
    types.push_back(t);
  }
  if (types.size() != 3) return false;
  size_t body = headerSize;
  Column cols[3];
  for (int k = 0; k < 3; ++k) {
    uint64_t t = types[k];
    Column& c = cols[k];
    static const int kIntSize[] = {0, 1, 2, 3, 4, 6, 8};
    if (t == 0) {
      c.type = SQLITE_NULL;
    } else if (t <= 6) {
      size_t n = static_cast<size_t>(kIntSize[t]);
      if (body + n > r.size()) return false;
      uint64_t u = ReadBigEndian(r, body, static_cast<int>(n));
      int shift = 64 - static_cast<int>(n) * 8;
      c.type = SQLITE_INTEGER;
      c.i = static_cast<int64_t>(u << shift) >> shift;  // sign-extend
      body += n;
    } else if (t == 7) {
      if (body + 8 > r.size()) return false;
      c.type = SQLITE_FLOAT;
      c.d = std::bit_cast<double>(ReadBigEndian(r, body, 8));
      body += 8;
    } else if (t == 8 || t == 9) {
      c.type = SQLITE_INTEGER;
      c.i = t == 9;
    } else if (t >= 12) {
      size_t n = static_cast<size_t>((t - 12) / 2);
      if (body + n > r.size()) return false;
      c.type = (t & 1) ? SQLITE_TEXT : SQLITE_BLOB;
      c.text = r.substr(body, n);
      body += n;
    } else {
      return false;  // 10 and 11 are reserved
    }
  }
  if (body != r.size() || cols[0].type != SQLITE_TEXT || cols[1].type != SQLITE_INTEGER)
    return false;
  *key = std::move(cols[0].text);
  *kind = cols[1].i;
  *value = std::move(cols[2]);
  return true;
}

// Rows read from the table leaf pages of a file with pages of `pageSize` bytes. Pages on the
// free list (when the header still says which) hold old rows and are left out. `badCells`
// counts cells of table leaves that could not be read.
Rows ScanLeafPages(const std::string& file, size_t pageSize, size_t reserved, size_t* badCells) {
  Rows rows;
  *badCells = 0;
  const size_t pages = file.size() / pageSize;
  const size_t usable = pageSize - reserved;
  if (pages < 2 || usable < 480) return rows;
  std::vector<bool> skip(pages + 1, false);
  if (file.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0) {
    uint64_t trunk = ReadBigEndian(file, 32, 4);
    for (size_t guard = 0; trunk >= 1 && trunk <= pages && !skip[trunk] && guard < pages; ++guard) {
      skip[trunk] = true;
      size_t at = (trunk - 1) * pageSize;
      uint64_t leaves = ReadBigEndian(file, at + 4, 4);
      for (uint64_t k = 0; k < leaves && 8 + 4 * k + 4 <= usable; ++k) {
        uint64_t leaf = ReadBigEndian(file, at + 8 + 4 * k, 4);
        if (leaf >= 1 && leaf <= pages) skip[leaf] = true;
      }
      trunk = ReadBigEndian(file, at, 4);
    }
  }
  const size_t maxLocal = usable - 35;
  const size_t minLocal = (usable - 12) * 32 / 255 - 23;
  for (size_t n = 2; n <= pages; ++n) {
    if (skip[n]) continue;
    const size_t page = (n - 1) * pageSize;
    if (static_cast<unsigned char>(file[page]) != 0x0D) continue;  // not a table leaf
    const size_t cells = ReadBigEndian(file, page + 3, 2);
    for (size_t k = 0; k < cells && 8 + 2 * k + 2 <= usable; ++k) {
      size_t at = page + ReadBigEndian(file, page + 8 + 2 * k, 2);
      const size_t end = page + usable;
      uint64_t size, rowid;
      if (at >= end || !ReadVarint(file, &at, end, &size) || !ReadVarint(file, &at, end, &rowid) ||
          size > (1u << 30)) {
        ++*badCells;
        continue;
      }
      size_t local = size;
      if (size > maxLocal) {
        local = minLocal + (size - minLocal) % (usable - 4);
        if (local > maxLocal) local = minLocal;
      }
      if (at + local + (local < size ? 4 : 0) > end) {
        ++*badCells;
        continue;
      }
      std::string record = file.substr(at, local);
      // The rest of a long row is on a chain of overflow pages.
      uint64_t next = local < size ? ReadBigEndian(file, at + local, 4) : 0;
      for (size_t guard = 0; record.size() < size && guard < pages; ++guard) {
        if (next < 2 || next > pages) break;
        size_t op = (next - 1) * pageSize;
        size_t take = std::min<size_t>(usable - 4, size - record.size());
        record.append(file, op + 4, take);
        next = ReadBigEndian(file, op, 4);
      }
      std::string key;
      int64_t kind = -1;
      Column value;
      std::optional<PrefValue> v;
      if (record.size() == size && DecodeRecord(record, &key, &kind, &value) &&
          (v = ValueOf(kind, value))) {
        rows.emplace_back(std::move(key), std::move(*v));
      } else {
        ++*badCells;
      }
    }
  }
  return rows;
}

Salvaged Salvage(const std::string& path) {
  Salvaged out;
  std::unordered_map<std::string, PrefValue> found;
  std::unordered_set<std::string> known;  // keys the index lists
  bool indexRead = false;

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    int rc;
    std::unordered_set<int64_t> seen;
    {
      Stmt q(db, "SELECT rowid, key, kind, value FROM prefs", &rc);
      while (rc == SQLITE_OK && sqlite3_step(q.get()) == SQLITE_ROW) {
        seen.insert(sqlite3_column_int64(q.get(), 0));
        if (auto v = ValueOf(sqlite3_column_int64(q.get(), 2), ColumnAt(q.get(), 3)))
          found.emplace(ColumnText(q.get(), 1), std::move(*v));
      }
    }
    std::vector<int64_t> rowids;
    {
      Stmt q(db, "SELECT key, rowid FROM prefs INDEXED BY sqlite_autoindex_prefs_1", &rc);
      while (q && (rc = sqlite3_step(q.get())) == SQLITE_ROW) {
        known.insert(ColumnText(q.get(), 0));
        int64_t id = sqlite3_column_int64(q.get(), 1);
        if (!seen.contains(id)) rowids.push_back(id);
      }
      indexRead = rc == SQLITE_DONE;
    }
    Stmt one(db, "SELECT key, kind, value FROM prefs WHERE rowid = ?1", &rc);
    for (int64_t id : rowids) {
      if (rc != SQLITE_OK) break;
      sqlite3_reset(one.get());
      sqlite3_bind_int64(one.get(), 1, id);
      if (sqlite3_step(one.get()) != SQLITE_ROW) continue;
      if (auto v = ValueOf(sqlite3_column_int64(one.get(), 1), ColumnAt(one.get(), 2)))
        found.emplace(ColumnText(one.get(), 0), std::move(*v));
    }
  }
  sqlite3_close(db);

  // The pages themselves. A page size the header no longer tells is guessed: the one that reads
  // the most rows.
  std::string file;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && file.size() < (size_t{1} << 30))
        file.append(buf, n);
      std::fclose(f);
    }
  }
  Rows best;
  size_t bestBad = 0;
  if (file.size() >= 100) {
    size_t headerSize = ReadBigEndian(file, 16, 2);
    if (headerSize == 1) headerSize = 65536;
    const size_t reserved = static_cast<unsigned char>(file[20]);
    const bool headerOk = file.compare(0, 16, std::string("SQLite format 3\0", 16)) == 0 &&
                          headerSize >= 512 && headerSize <= 65536 &&
                          (headerSize & (headerSize - 1)) == 0;
    for (size_t size = 512; size <= 65536; size *= 2) {
      if (headerOk && size != headerSize) continue;
      size_t bad = 0;
      Rows rows = ScanLeafPages(file, size, headerOk ? reserved : 0, &bad);
      if (rows.size() > best.size()) {
        best = std::move(rows);
        bestBad = bad;
      }
    }
  }
  // What SQLite read is the better copy (it sees the WAL); the pages fill in the rest.
  size_t badCells = bestBad;
  for (auto& [k, v] : best) {
    if (found.contains(k)) continue;
    found.emplace(std::move(k), std::move(v));
  }
  for (auto& kv : found) {
    known.erase(kv.first);
    out.rows.emplace_back(kv.first, std::move(kv.second));
  }
  out.lost = std::max(known.size(), badCells);
  out.lostKnown = indexRead;
  return out;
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
      ReportFailure(readOnly_ ? "it cannot be written" : "the file could not be opened");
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
    struct stat lst;
    if (::lstat(path_.c_str(), &lst) == 0) {
      // Only a regular file (or a link to one) can hold the store: SQLite would block in open on
      // a FIFO and write into the void on /dev/null.
      struct stat st;
      if (::stat(path_.c_str(), &st) != 0) {
        int err = errno;
        if (S_ISLNK(lst.st_mode) && err == ENOENT) {
          Log::Error(
              "[Prefs] {} is a dangling link (to {}); this run keeps preferences in memory "
              "only",
              path_, LinkTarget());
        } else {
          Log::Error("[Prefs] cannot look at {} ({}); this run keeps preferences in memory only",
                     path_, std::strerror(err));
        }
        return;
      }
      if (!S_ISREG(st.st_mode)) {
        Log::Error(
            "[Prefs] {} is not a regular file ({}); this run keeps preferences in memory "
            "only",
            path_, FileKind(st.st_mode));
        return;
      }
      std::string sides;
      for (const char* suffix : kSideSuffixes)
        if (FileExists(path_ + suffix)) sides += (sides.empty() ? "" : ", ") + path_ + suffix;
      if (!sides.empty()) {
        Log::Info(
            "[Prefs] {} left behind by a run that did not close the store (or in use by "
            "another); SQLite recovers from it",
            sides);
      }
      if (st.st_size == 0) {
        // SQLite reads a zero-length file as an empty database: nothing to keep or move.
        Log::Warn("[Prefs] {} is empty (0 bytes); starting with empty preferences", path_);
      } else {
        WarnOfPartialPage(st.st_size);
        if (!InspectExisting(movedAside)) return;
      }
    }
    if (OpenReadWrite() && LoadRows() && StoreSalvaged()) return;
    Close();
    if (damagedOnLoad_) {
      // Damage found only while reading the rows: salvage, set the file aside, start over once.
      if (SetAside("damaged", loadError_, movedAside) && OpenReadWrite() && LoadRows() &&
          StoreSalvaged())
        return;
      Close();
      loaded_ = std::move(salvaged_);
      return;
    }
    if (!cannotWrite_.empty()) OpenForReading();
  }

  // A file cut short inside its last page: SQLite reads the missing bytes as zeros, which the
  // checks that follow may or may not notice.
  void WarnOfPartialPage(off_t size) {
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return;
    unsigned char h[18];
    const bool ok = std::fread(h, 1, sizeof h, f) == sizeof h;
    std::fclose(f);
    if (!ok || std::memcmp(h, "SQLite format 3", 16) != 0) return;
    off_t page = (h[16] << 8) | h[17];
    if (page == 1) page = 65536;
    if (page >= 512 && size % page != 0) {
      Log::Warn(
          "[Prefs] {} ends in a partial page ({} bytes, pages of {}); the missing bytes "
          "read as zeros",
          path_, static_cast<int64_t>(size), static_cast<int64_t>(page));
    }
  }

  // Looks at the existing file and deals with what it is. False: the run goes on in memory.
  bool InspectExisting(std::string* movedAside) {
    std::string why;
    int code = SQLITE_OK;
    Verdict v = Inspect(path_, false, &why, &code);
    const int primary = code & 0xff;
    if (v == Verdict::kUnavailable && primary != SQLITE_BUSY && primary != SQLITE_LOCKED) {
      // A hot journal or a WAL to recover needs a connection that may write; a read-only one
      // gives up ("attempt to write a readonly database"). Let SQLite recover the file (what any
      // read-write open does), then look again: a store that can be written is never left for
      // memory only.
      std::string how;
      if (RecoverWithWriter(&how)) {
        Log::Info("[Prefs] {}: {}; recovered it with a read-write open", path_, why);
        v = Inspect(path_, false, &why, &code);
      } else if ((primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN) &&
                 !FileExists(path_ + "-wal")) {
        // Nothing to recover and no way to make the -shm (a read-only dir): read the file as it
        // is.
        immutable_ = true;
        cannotWrite_ = how;
        v = Inspect(path_, true, &why, &code);
      }
    }
    if (v == Verdict::kUnavailable) {
      Log::Error("[Prefs] cannot read {} ({}); this run keeps preferences in memory only", path_,
                 why);
      return false;
    }
    if (v == Verdict::kDamaged || v == Verdict::kForeign) {
      if (!SetAside(v == Verdict::kDamaged ? "damaged" : "foreign", why, movedAside)) {
        loaded_ = std::move(salvaged_);
        return false;
      }
    }
    return true;
  }

  // Opens the file read-write (never creating it) and reads its schema, which makes SQLite
  // roll back a hot journal. True when that worked; `why` says what failed otherwise.
  bool RecoverWithWriter(std::string* why) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    bool ok = rc == SQLITE_OK && sqlite3_db_readonly(db, "main") == 0;
    if (ok) {
      // Close as a reader would: merging a WAL into a file not yet known to be ours is not for
      // this step.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      sqlite3_busy_timeout(db, 500);
      rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
      ok = rc == SQLITE_OK;
    }
    *why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (ok == false && rc == SQLITE_OK) *why = "the file is read-only";
    sqlite3_close(db);
    return ok;
  }

  // A store that can be read but not written: its values are loaded, and changes stay in memory.
  void OpenForReading() {
    int rc = OpenExisting(path_, SQLITE_OPEN_READONLY, immutable_, &db_);
    if (rc != SQLITE_OK && !immutable_ && !FileExists(path_ + "-wal")) {
      sqlite3_close(db_);
      db_ = nullptr;
      immutable_ = true;
      rc = OpenExisting(path_, SQLITE_OPEN_READONLY, true, &db_);
    }
    if (rc != SQLITE_OK || !LoadRows()) {
      Log::Error("[Prefs] cannot read {} ({}); this run keeps preferences in memory only", path_,
                 LastError());
      Close();
      return;
    }
    Log::Error(
        "[Prefs] {} cannot be written ({}); its {} value(s) are loaded, but changes this "
        "run cannot be saved",
        path_, cannotWrite_, loaded_.size());
    Close();
    readOnly_ = true;
  }

  std::string LinkTarget() const {
    char buf[4096];
    ssize_t n = ::readlink(path_.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("?");
  }

  static const char* FileKind(mode_t m) {
    if (S_ISDIR(m)) return "a directory";
    if (S_ISFIFO(m)) return "a FIFO";
    if (S_ISCHR(m)) return "a character device";
    if (S_ISBLK(m)) return "a block device";
    if (S_ISSOCK(m)) return "a socket";
    return "not a file";
  }

  bool SetAside(const char* label, const std::string& why, std::string* movedAside) {
    const bool foreign = std::strcmp(label, "foreign") == 0;
    const char* what = foreign ? "not a preferences file of this game" : "damaged";
    std::string salvage;
    if (!foreign) {
      // Read what can still be read before the file goes.
      Salvaged s = Salvage(path_);
      salvaged_ = std::move(s.rows);
      salvage = fmt::format(
          "salvaged {} row(s) from it into {} ({} lost{})", salvaged_.size(), "{}", s.lost,
          s.lostKnown ? "" : " that could be counted: its key index is damaged too");
    }
    std::string err;
    std::string target = MoveAside(path_, label, &err);
    if (target.empty()) {
      Log::Error(
          "[Prefs] {} is {} ({}) and {}; it is left untouched and this run keeps "
          "preferences in memory only{}{}",
          path_, what, why, err, foreign ? "" : "; ", fmt::format(fmt::runtime(salvage), "memory"));
      return false;
    }
    if (foreign) {
      Log::Error("[Prefs] {} is {} ({}); moved it aside to {} and starting with empty preferences",
                 path_, what, why, target);
    } else {
      Log::Error("[Prefs] {} is {} ({}); moved it aside to {} and {}", path_, what, why, target,
                 fmt::format(fmt::runtime(salvage), "a new store"));
    }
    if (movedAside) *movedAside = target;
    loaded_.clear();
    return true;
  }

  // Writes the rows salvaged from a damaged file into the new store.
  bool StoreSalvaged() {
    if (salvaged_.empty()) return true;
    std::vector<Change> changes;
    changes.reserve(salvaged_.size());
    for (auto& [k, v] : salvaged_) changes.push_back({k, false, v});
    if (!Save(changes)) return false;
    loaded_ = std::move(salvaged_);
    salvaged_.clear();
    return true;
  }

  bool OpenReadWrite() {
    if (immutable_) return false;  // known already: the file or its dir cannot be written
    int rc =
        sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return OpenFailed("open");
    if (sqlite3_db_readonly(db_, "main") == 1) {
      cannotWrite_ = "the file is read-only";
      return false;
    }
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
    const int primary = rc & 0xff;
    if (ReadErrorIsDamage(rc)) {
      damagedOnLoad_ = true;
      loadError_ = fmt::format("{}: {}", what, err);
    } else if ((primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN ||
                primary == SQLITE_PERM || primary == SQLITE_IOERR) &&
               FileExists(path_)) {
      // Perhaps it can still be read: Open tries that and says so.
      cannotWrite_ = fmt::format("{}: {}", what, err);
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
      if (auto v = ValueOf(kind, ColumnAt(s, 2))) {
        rows.emplace_back(std::move(key), std::move(*v));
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
  Rows salvaged_;            // rows read from a damaged file, for the new store
  std::string cannotWrite_;  // why the existing file cannot be opened for writing
  bool immutable_ = false;   // read the file without side files (a read-only dir)
  bool readOnly_ = false;    // loaded, but nothing can be saved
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

void PrefsStore::SetIntsTogether(
    std::initializer_list<std::pair<std::string_view, int32_t>> values) {
  for (const auto& [key, value] : values) impl_->Set(key, value);
  CommitFrame();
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
void PlayerPrefs::SetIntsTogether(
    std::initializer_list<std::pair<std::string_view, int32_t>> values) {
  if (values.size() == 0) return;
  if (PrefsStore* s = WritableStore(values.begin()->first)) s->SetIntsTogether(values);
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
