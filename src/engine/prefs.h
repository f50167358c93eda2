#pragma once
// The persistent key-value store: 32-bit integers, 32-bit floats and texts under text keys.
// Reads are answered from memory; writes are visible at once and reach disk in one transaction
// at the end of the frame (CommitFrame), on Flush and on quit. A key holds one kind at a time;
// reading it as another kind gives the read default.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace eng {

using PrefValue = std::variant<int32_t, float, std::string>;

// Where the values live between runs. The in-memory map lives in PrefsStore; a backend only
// loads everything once and then saves batches of changes.
class PrefsBackend {
 public:
  struct Change {
    std::string key;
    bool erased = false;
    PrefValue value;
  };
  virtual ~PrefsBackend() = default;
  // Every stored pair. Called once when the store opens.
  virtual std::vector<std::pair<std::string, PrefValue>> LoadAll() = 0;
  // Applies the changes atomically (all or nothing). Returns false and logs on failure.
  virtual bool Save(const std::vector<Change>& changes) = 0;
  // Closes without saving anything more (used to simulate a kill).
  virtual void Abandon() {}
};

// A backend that keeps nothing: a store for tests and for --no-save runs.
std::unique_ptr<PrefsBackend> MakeMemoryPrefsBackend();
// The SQLite file backend. A foreign file is moved aside (never overwritten) with a clear log
// line naming both paths, and the store starts empty. A damaged one is moved aside too, after
// every row that can still be read is salvaged into the new store (the log says how many were
// saved and lost). `movedAside` receives the new path of such a file, when given. Anything at
// the path that is no regular file (a FIFO, a directory, a dangling link, a device) is reported
// and the run keeps its preferences in memory. A store that can be read but not written is
// loaded, with a log line that changes cannot be saved.
std::unique_ptr<PrefsBackend> MakeSqlitePrefsBackend(const std::string& path,
                                                     std::string* movedAside = nullptr);

class PrefsStore {
 public:
  explicit PrefsStore(std::unique_ptr<PrefsBackend> backend);
  ~PrefsStore();  // commits what is pending
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t def = 0) const;
  float GetFloat(std::string_view key, float def = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view def = {}) const;
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();
  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);
  // Writes several integers that only make sense together (a purchase: the item and the lower
  // balance) and commits them now, with whatever else is pending, in one transaction: a process
  // that dies at any moment keeps all of them or none. When the disk refuses the commit they
  // stay pending together and the next commit tries them again as one.
  void SetIntsTogether(std::initializer_list<std::pair<std::string_view, int32_t>> values);

  // Commits the writes of this frame in one transaction. Cheap when nothing changed.
  void CommitFrame();
  // Writes everything pending now.
  void Flush() { CommitFrame(); }
  // Drops pending writes and closes the backend without saving (an abrupt end of the process).
  void Abandon();
  size_t PendingCount() const;
  size_t Size() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The game's static facade over the store of the running engine.
class PlayerPrefs {
 public:
  static int32_t GetInt(std::string_view key, int32_t def = 0);
  static float GetFloat(std::string_view key, float def = 0.0f);
  static std::string GetString(std::string_view key, std::string_view def = {});
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void SetInt(std::string_view key, int32_t value);
  static void SetFloat(std::string_view key, float value);
  static void SetString(std::string_view key, std::string_view value);
  static void SetIntsTogether(std::initializer_list<std::pair<std::string_view, int32_t>> values);
  static void Save();
  // The store the facade talks to; the engine installs it at start.
  static PrefsStore* Store();
  static void Install(PrefsStore* store);
};

}  // namespace eng
