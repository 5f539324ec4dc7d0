#pragma once
// The persistent key-value settings store (what a game keeps between runs: volume, best score, ...).
//
// One SQLite database file, in WAL mode, with exactly one table:
//
//   CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)
//
//   type   'int'    value is an INTEGER within the range of a 32-bit int
//          'float'  value is a REAL holding a 32-bit float (NULL stands for NaN, which SQLite cannot
//                   store; an INTEGER is accepted too, for hand edits)
//          'string' value is TEXT (bytes as given, normally UTF-8; may be empty)
//
// So a save can be read and edited with the sqlite3 command:
//   sqlite3 settings.db "SELECT key, type, value FROM prefs ORDER BY key"
//   sqlite3 settings.db "UPDATE prefs SET value = 3 WHERE key = 'lives'"
//
// Every write is its own committed transaction before the setter returns (or, inside a Batch, the
// batch's writes are one transaction when it ends), so a process killed right after a write loses nothing (synchronous=NORMAL: a power cut may lose the last writes, never the
// file). Reads come from an in-memory copy loaded at open. Single-threaded use only.
//
// A bad file never stops the game, and a good save is never abandoned. Only a file SQLite itself
// reports as corrupt or not a database, one that fails PRAGMA quick_check, holds tables but no prefs
// table, has a prefs table with other columns, or holds a row whose type is unknown or whose value does
// not fit its type, is reported in one line through the ProblemSink and renamed to "<file>.broken-<N>"
// (smallest free N >= 1; its -wal, -shm and -journal companions go along as "<file>.broken-<N>-wal" and
// so on, so sqlite3 can still open the moved copy). A fresh, empty store then starts at the original
// path. Any other trouble (a full disk, no permission to read or write, a folder the game cannot write,
// a folder where the file should be, a lock held by another program, an I/O error) leaves the file
// untouched: the store runs in memory for the session, says so in one line, and starts from the file's
// values whenever they can be read (read-only, or as an immutable file). When no file can be used at
// all the store runs in memory (":memory:") and says so in one line; writes then do not persist. A write
// that fails at run time (disk full, locked past the busy timeout, ...) is reported once per spell of
// failures; the in-memory value still changes, so the game goes on, and it is saved along with the next
// write that succeeds. An observer that throws is reported once and never stops the caller.
//
// An empty, valid SQLite file (e.g. zero bytes) is adopted as a new store. Keys and values are always
// bound as parameters of prepared statements, never put into SQL text.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

struct StoreEntry {
  std::string key;
  std::string type;  // "int", "float" or "string"
  nlohmann::json value;
};

// What a write or a reset looks like to an observer (the runtime traces store writes). It points into
// the store and holds only while the observer runs: nothing is copied for an observer that looks away.
// Cleared has an empty key and no value.
struct StoreEvent {
  enum class Kind { Written, Cleared } kind;
  std::string_view key;
  const std::variant<int, float, std::string>* value = nullptr;

  nlohmann::json valueJson() const;  // null when cleared
};

class SettingsStore {
 public:
  using ProblemSink = std::function<void(const std::string& line)>;  // one clear log line per problem
  using Observer = std::function<void(const StoreEvent&)>;

  // Opens or creates the database file (parent folders created). Never throws for a bad file: see
  // above. Without a ProblemSink, problem lines go to stderr.
  explicit SettingsStore(std::filesystem::path file, ProblemSink problems = {});  // empty path: in memory only
  ~SettingsStore();  // closes the database (checkpointing the WAL)
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  int getInt(std::string_view key, int defaultValue = 0) const;           // default when absent or not an int
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;  // default when absent or not a float
  // Default ("" unless given) when absent or not a string.
  std::string getString(std::string_view key, std::string_view defaultValue = "") const;
  bool hasKey(std::string_view key) const;  // true whatever the stored type; an empty string counts as present
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string_view value);  // creates or replaces (the type can change)
  void deleteAll();

  // Keys that change together (a purchase: the vehicle and the balance) are saved together: the
  // writes made while a Batch lives are seen at once by the getters and the observer, and committed
  // in one transaction when the outermost Batch ends, so a kill leaves all of them or none.
  class Batch {
   public:
    explicit Batch(SettingsStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    SettingsStore& store_;
  };

  void flush();  // forces the WAL into the main database file at once (checkpoint)
  std::vector<StoreEntry> entries() const;  // every key, sorted by key (for state dumps and tests)
  const std::filesystem::path& file() const;
  // Called after every write (Written, with key and value) and deleteAll (Cleared). It sees every change
  // the getters see, also one that could not be saved (that one is reported through the ProblemSink too).
  void setObserver(Observer observer);
  // Called after every write, reset and flush of any store, once the file holds it (the browser build
  // copies the save folder to lasting storage then). A plain function: no store owns it.
  using WriteHook = void (*)();
  static void setWriteHook(WriteHook hook);

  // Reads one key straight from a save file, bypassing any open store (what a crash would leave).
  // Returns "" on success, with `found` telling whether the key is there, or why the file could not
  // be read.
  static std::string readFromFile(const std::filesystem::path& file, std::string_view key, StoreEntry& out,
                                  bool& found);

 private:
  using Value = std::variant<int, float, std::string>;

  using Values = std::map<std::string, Value, std::less<>>;

  // Why the existing file cannot be used as a store ("" when it can). keepFile: leave it where it is
  // (read-only or locked by another program) instead of moving it aside.
  struct Verdict {
    std::string reason;
    bool keepFile = false;
  };

  void open();
  // Opens db_ on the existing file (`name` as SQLite is to open it, with `flags`) and checks it.
  Verdict inspect(Values& loaded, int flags, const std::string& name);
  void readWithoutWriting(Values& loaded);           // the values of a file that cannot be opened for writing
  std::string startFresh();                          // creates a new store file; "" or why it failed
  void startInMemory(const Values& seed);
  std::string prepare();                             // journal mode, table, statements; "" or why not
  std::string moveAside(std::filesystem::path& movedTo) const;  // "" or why it failed
  void closeDb(bool checkpoint);
  void write(std::string_view key, Value value);
  bool save(std::string_view key, const Value& value);  // one upsert; false when it failed
  void commitBatch();
  void notify(const StoreEvent& event);
  void report(const std::string& line) const;
  std::string lastError() const;

  std::filesystem::path file_;
  ProblemSink problems_;
  Observer observer_;
  Values cache_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  bool persistent_ = false;  // false when running on ":memory:" (or with no database at all)
  Values unsaved_;           // written while saving failed; saved by the next write that succeeds
  int batchDepth_ = 0;
  Values batched_;           // written inside the open batch, saved when it ends
  bool observerFailed_ = false;
};

}  // namespace eng
