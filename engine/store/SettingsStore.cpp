/*
 * Keeps typed key-value settings in a map that answers reads and mirrors them into one SQLite
 * table. Construction picks the mode: the file is accepted, left alone while the run works in
 * memory, or renamed aside and replaced by a new one. A write tries the database first, then
 * updates the map and tells the observer, so a failed save still changes what the game reads.
 * Failed rows wait in `unsaved_` and join the next write, while writes under a Batch gather in
 * `batched_` until the outermost one ends. An in-memory run takes the same path against a :memory:
 * database, or uses the map alone.
 */
#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <iostream>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

namespace eng {

namespace fs = std::filesystem;

namespace {

// `value` has no declared type on purpose of storage: SQLite then converts nothing, so an int
// comes back as INTEGER and a float as REAL, which inspect() relies on. A change here must be
// matched in kExpectedShape, or existing files are turned away.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)";
// The shape PRAGMA table_info must report for an existing prefs table (see describeColumns).
constexpr const char* kExpectedShape = "key TEXT PRIMARY KEY, type TEXT NOT NULL, value";
// A key that already exists is overwritten in place, type included, so a setting may change from
// int to string without a delete first.
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kClear = "DELETE FROM prefs";
constexpr int kBusyTimeoutMs = 250;  // another program (sqlite3 on the save) holding a lock briefly
// Files SQLite keeps beside a database under the same base name. They have to travel with it: the
// -wal file can hold commits that the main file lacks.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
constexpr const char* kInMemoryOnly = "settings are kept in memory only, changes will not be saved";

// Finalizes a statement used only inside one function.
struct LocalStatement {
  // Stays null when preparing fails; sqlite3_finalize accepts null, so early returns need no
  // special care.
  sqlite3_stmt* s = nullptr;
  LocalStatement() = default;
  LocalStatement(const LocalStatement&) = delete;
  LocalStatement& operator=(const LocalStatement&) = delete;
  ~LocalStatement() { sqlite3_finalize(s); }
};

// Gives "" for NULL. The byte count is used instead of a terminator search, so text with embedded
// zero bytes survives whole. The count is asked for after the text, because fetching the text may
// convert the value and change its size.
std::string columnText(sqlite3_stmt* s, int column) {
  const unsigned char* text = sqlite3_column_text(s, column);
  int bytes = sqlite3_column_bytes(s, column);
  return text ? std::string(reinterpret_cast<const char*>(text), std::size_t(bytes)) : std::string();
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A key or value as it appears in a log line: quoted, control bytes escaped, long ones cut.
std::string printable(std::string_view text) {
  // Counts input bytes, not output: 80 control bytes become 320 characters. The cut may fall
  // inside a UTF-8 sequence.
  constexpr std::size_t kMax = 80;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7f) {
      static const char* hex = "0123456789abcdef";
      out += "\\x";
      // High half first, then low half: a newline, 0x0a, gives hex[0] and hex[10], printed as
      // \x0a.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
  if (text.size() > kMax) out += "...";
  out += '"';
  return out;
}

std::string shown(const fs::path& p) { return "'" + p.string() + "'"; }

// With URI filenames compiled in, a relative name starting with "file:" or ":" would mean something else.
std::string sqliteName(const fs::path& p) {
  std::string s = p.string();
  if (p.is_relative() && (s.rfind("file:", 0) == 0 || (!s.empty() && s[0] == ':'))) s = "./" + s;
  return s;
}

// The path part of a file: URI, with everything but unreserved characters and '/' percent-encoded.
std::string uriPath(const fs::path& p) {
  // Encoding keeps a '?' or '#' in a folder name from ending the path early, and a '%' from being
  // decoded. A space, 0x20, becomes %20, so "my save" turns into "my%20save".
  std::string out;
  std::error_code ec;  // without a current folder the name is used as it is
  const fs::path full = fs::absolute(p, ec);
  for (unsigned char c : (ec ? p : full).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

fs::path withSuffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += std::string(suffix);
  return out;
}

// The overload is chosen by the argument's type alone. These words are what the `type` column
// stores and what inspect() compares against, so renaming one makes existing rows count as an
// unknown type.
const char* typeName(int) { return "int"; }
const char* typeName(float) { return "float"; }
const char* typeName(const std::string&) { return "string"; }

nlohmann::json toJson(const std::variant<int, float, std::string>& v) {
  return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
}

// Binds ?1 key, ?2 type, ?3 value of the upsert. The texts must outlive the step (SQLITE_STATIC).
void bindText(sqlite3_stmt* s, int index, std::string_view text) {
  // A default string_view has no data pointer, and binding nullptr would store NULL instead of "".
  sqlite3_bind_text64(s, index, text.data() ? text.data() : "", text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

// Fills the three parameters but does not step. `key` and a string `value` are bound without a
// copy, so both must stay alive and unchanged until the caller has stepped and cleared the
// statement.
void bindRow(sqlite3_stmt* s, std::string_view key, const std::variant<int, float, std::string>& value) {
  bindText(s, 1, key);
  std::visit(
      [s](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The type name is a string literal, so it outlives any step; -1 lets SQLite measure it.
        sqlite3_bind_text(s, 2, typeName(v), -1, SQLITE_STATIC);
        if constexpr (std::is_same_v<T, int>) sqlite3_bind_int(s, 3, v);
        else if constexpr (std::is_same_v<T, float>) sqlite3_bind_double(s, 3, double(v));  // NaN binds NULL
        else bindText(s, 3, v);
      },
      value);
}

// Worded with its article to fit the "holds ... but its type is" message built in inspect().
const char* storageClass(int sqliteType) {
  switch (sqliteType) {
    case SQLITE_INTEGER: return "an INTEGER";
    case SQLITE_FLOAT: return "a REAL";
    case SQLITE_TEXT: return "TEXT";
    case SQLITE_BLOB: return "a BLOB";
    default: return "NULL";
  }
}

}  // namespace

// The problem sink is stored before open() runs, because opening may already have something to
// report. No failure to open is signalled to the caller other than through that sink.
SettingsStore::SettingsStore(fs::path file, ProblemSink problems)
    : file_(std::move(file)), problems_(std::move(problems)) {
  open();
}

// The only close that asks for a checkpoint, so an orderly end folds the -wal file back into the
// main file.
SettingsStore::~SettingsStore() { closeDb(true); }

namespace {
// One hook for the whole process, shared by every store and read without a lock. It is called only
// for stores that are persistent.
SettingsStore::WriteHook writeHook = nullptr;
}  // namespace

// Passing nullptr turns the hook off.
void SettingsStore::setWriteHook(WriteHook hook) { writeHook = hook; }

// ---- opening --------------------------------------------------------------------------------------

void SettingsStore::open() {
  const std::string where = "settings store " + shown(file_);
  if (file_.empty()) {  // asked for: a store that lives only as long as the run (tests, tools)
    startInMemory({});
    return;
  }
  std::error_code ec;
  fs::path parent = file_.parent_path();
  if (!parent.empty()) {
    // Creates missing parents too; a folder that already exists is not an error.
    fs::create_directories(parent, ec);
    if (ec) {
      report(where + ": cannot create its folder (" + ec.message() + "); " + kInMemoryOnly);
      startInMemory({});
      return;
    }
  }

  // symlink_status looks at the link itself, so a link whose target is gone counts as present and
  // is not replaced by a fresh store.
  if (fs::symlink_status(file_, ec).type() == fs::file_type::not_found) {
    std::string error = startFresh();
    if (!error.empty()) {
      report(where + ": cannot create the file (" + error + "); " + kInMemoryOnly);
      startInMemory({});
    }
    return;
  }

  Values loaded;
  // Opened without the CREATE flag, so a file that vanishes in between gives an error instead of
  // an empty database. On success the connection stays open and prepare() goes on using it.
  Verdict verdict = inspect(loaded, SQLITE_OPEN_READWRITE, sqliteName(file_));
  if (verdict.reason.empty()) {
    persistent_ = true;
    // persistent_ has to be true by now, since prepare() sets up the journal mode only for a
    // persistent store.
    std::string error = prepare();
    if (error.empty()) {
      cache_ = std::move(loaded);
      return;
    }
    closeDb(false);
    report(where + ": cannot be written (" + error + "); using its values, but " + kInMemoryOnly);
    startInMemory(loaded);
    return;
  }
  closeDb(false);  // without a checkpoint: the file stays exactly as it was
  if (verdict.keepFile) {
    // For a read-only file inspect() has already read the rows, so `loaded` is normally filled. It
    // is empty after a failed open or read, and then the gentler ways of opening are tried.
    if (loaded.empty()) readWithoutWriting(loaded);
    report(where + ": " + verdict.reason + "; left as it is, " + (loaded.empty() ? "" : "its values are used but ") +
           kInMemoryOnly);
    startInMemory(loaded);
    return;
  }
  fs::path movedTo;
  // Reached only when the content itself was judged unusable. Whatever inspect() had put into
  // `loaded` up to that point is not used from here on.
  std::string error = moveAside(movedTo);
  if (!error.empty()) {
    report(where + ": " + verdict.reason + "; could not move it aside (" + error + "), so it is left as it is and " +
           kInMemoryOnly);
    startInMemory({});
    return;
  }
  // The old name is free now, so this creates a new file there instead of opening the old one.
  error = startFresh();
  if (!error.empty()) {
    report(where + ": " + verdict.reason + "; moved it to " + shown(movedTo) + " but cannot create a fresh store (" +
           error + "); " + kInMemoryOnly);
    startInMemory({});
    return;
  }
  report(where + ": " + verdict.reason + "; moved it to " + shown(movedTo) + " and started a fresh store");
}

// Opens `name` into db_ and checks it from the outside in: integrity, tables, columns, then each
// row. An empty reason means accepted. Otherwise `keepFile` tells open() whether to leave the file
// in place (true) or move it aside (false, the default the short returns rely on). db_ may be open
// in either case, so the caller has to close it after a refusal.
SettingsStore::Verdict SettingsStore::inspect(Values& loaded, int flags, const std::string& name) {
  auto readFailure = [this, &loaded](int rc) -> Verdict {
    // Rows read before the failure are dropped, so a half-read file does not pass for a full set
    // of values.
    loaded.clear();
    std::string message = lastError();
    // Extended codes are switched on, so the low byte is taken to get the basic one:
    // SQLITE_BUSY_RECOVERY is 261, and 261 & 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
      case SQLITE_NOTADB: return {"is not a SQLite database (" + message + ")"};
      case SQLITE_CORRUPT: return {"is corrupt (" + message + ")"};
      case SQLITE_BUSY:
      case SQLITE_LOCKED: return {"is locked by another program (" + message + ")", true};
      // Intact but read-only, in a folder where SQLite cannot create its -shm file.
      case SQLITE_READONLY: return {"cannot be read without writing (" + message + ")", true};
      // A full disk, a missing permission, an I/O error: the file may well be a good save.
      default: return {"cannot be read (" + message + ")", true};
    }
  };

  int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
  // SQLite usually hands out a connection even when opening fails, which is what lets lastError()
  // explain the failure below.
  if (db_) {
    sqlite3_extended_result_codes(db_, 1);
    // Until the file is accepted, closing it must not write into it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  }
  if (rc != SQLITE_OK) return {"cannot be opened (" + lastError() + ")", true};

  {
    LocalStatement check;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check.s, nullptr);
    if (rc != SQLITE_OK) return readFailure(rc);
    // Problems come as rows, a row may hold several lines, and a "*** in database main ***" header.
    std::string firstProblem;
    std::size_t moreProblems = 0;
    // A sound database yields the single row "ok". Otherwise only the first real problem is kept
    // as text and the others are counted, so the log line stays short.
    while ((rc = sqlite3_step(check.s)) == SQLITE_ROW) {
      std::string text = columnText(check.s, 0);
      if (text == "ok") continue;
      std::size_t start = 0;
      while (start <= text.size()) {
        // find() gives npos on the last line, and std::min turns that into the text's end. `start`
        // then becomes size + 1, which ends the loop. With "*** in database main ***\nPage 3 ..."
        // the first pass skips the header and the second keeps the page line.
        std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line.rfind("***", 0) == 0) continue;
        if (firstProblem.empty()) firstProblem = line;
        else ++moreProblems;
      }
    }
    // The loop also ends on an error, so only SQLITE_DONE proves that every row was seen. The same
    // test follows each loop below.
    if (rc != SQLITE_DONE) return readFailure(rc);
    if (!firstProblem.empty())
      return {"fails PRAGMA quick_check (" + firstProblem +
              (moreProblems ? ", and " + std::to_string(moreProblems) + " more" : std::string()) + ")"};
  }

  std::string prefsKind;
  std::string otherTables;
  {
    LocalStatement objects;
    rc = sqlite3_prepare_v2(db_, "SELECT type, name FROM sqlite_master", -1, &objects.s, nullptr);
    if (rc != SQLITE_OK) return readFailure(rc);
    while ((rc = sqlite3_step(objects.s)) == SQLITE_ROW) {
      std::string kind = columnText(objects.s, 0);
      std::string name = columnText(objects.s, 1);
      // SQLite's own entries, such as the automatic index behind the TEXT primary key, say nothing
      // about who owns the file.
      if (lower(name).rfind("sqlite_", 0) == 0) continue;
      if (lower(name) == "prefs") {
        prefsKind = kind;
      } else if (kind == "table" || kind == "view") {
        otherTables += (otherTables.empty() ? "" : ", ") + name;
      }
    }
    if (rc != SQLITE_DONE) return readFailure(rc);
  }
  // A database without any tables passes: it has no rows to load, and prepare() creates the table.
  // One that holds prefs next to other tables passes as well.
  if (prefsKind.empty() && !otherTables.empty())
    return {"holds other tables (" + otherTables + ") but no prefs table, so it belongs to something else"};
  if (!prefsKind.empty() && prefsKind != "table") return {"has a prefs " + prefsKind + ", not a prefs table"};

  if (prefsKind == "table") {
    std::string shape;
    {
      LocalStatement columns;
      rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &columns.s, nullptr);
      if (rc != SQLITE_OK) return readFailure(rc);
      while ((rc = sqlite3_step(columns.s)) == SQLITE_ROW) {
        // Columns of table_info: 1 is the name, 2 the declared type, 3 the NOT NULL flag, 5 the
        // place in the primary key. Case is evened out, so `Key text primary key` yields "key TEXT
        // PRIMARY KEY", while `value` without a type stays just "value".
        std::string column = lower(columnText(columns.s, 1));
        std::string declared = upper(columnText(columns.s, 2));
        if (!declared.empty()) column += " " + declared;
        if (sqlite3_column_int(columns.s, 3) != 0) column += " NOT NULL";
        if (sqlite3_column_int(columns.s, 5) != 0) column += " PRIMARY KEY";
        shape += (shape.empty() ? "" : ", ") + column;
      }
      if (rc != SQLITE_DONE) return readFailure(rc);
    }
    if (shape != kExpectedShape) return {"has a prefs table of another shape (" + shape + ")"};

    LocalStatement rows;
    rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &rows.s, nullptr);
    if (rc != SQLITE_OK) return readFailure(rc);
    while ((rc = sqlite3_step(rows.s)) == SQLITE_ROW) {
      // SQLite allows NULL in a TEXT primary key unless NOT NULL is declared, so the table's shape
      // does not rule this out.
      if (sqlite3_column_type(rows.s, 0) == SQLITE_NULL) return {"has a prefs row without a key"};
      std::string key = columnText(rows.s, 0);
      std::string type = columnText(rows.s, 1);
      // Read before any column call that could convert the value, since the storage class is what
      // gets compared with the type name.
      int storage = sqlite3_column_type(rows.s, 2);
      auto misfit = [&](const char* what) -> Verdict {
        return {"key " + printable(key) + " holds " + what + " but its type is '" + type + "'"};
      };
      if (type == "int") {
        if (storage != SQLITE_INTEGER) return misfit(storageClass(storage));
        sqlite3_int64 v = sqlite3_column_int64(rows.s, 2);
        // SQLite integers have 64 bits. With a 32-bit int, 3000000000 is above INT_MAX
        // (2147483647) and is refused here instead of being narrowed to another number.
        if (v < INT_MIN || v > INT_MAX) return misfit("an INTEGER out of range");
        loaded.insert_or_assign(std::move(key), Value(int(v)));
      } else if (type == "float") {
        float f;
        if (storage == SQLITE_FLOAT) {
          double d = sqlite3_column_double(rows.s, 2);
          // Infinity is let through, because a float can hold it. A finite 1e39 lies beyond
          // FLT_MAX, about 3.4e38, and has no float to become.
          if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX)) return misfit("a REAL out of range");
          // Values written by bindRow() were widened from float, so narrowing them gives back
          // exactly the same float.
          f = float(d);
        } else if (storage == SQLITE_INTEGER) {
          // bindRow() stores floats as REAL; an INTEGER here comes from another writer, such as a
          // hand edit that put 1 instead of 1.0.
          f = float(sqlite3_column_int64(rows.s, 2));
        } else if (storage == SQLITE_NULL) {
          f = std::numeric_limits<float>::quiet_NaN();  // SQLite stores a bound NaN as NULL
        } else {
          return misfit(storageClass(storage));
        }
        loaded.insert_or_assign(std::move(key), Value(f));
      } else if (type == "string") {
        if (storage != SQLITE_TEXT) return misfit(storageClass(storage));
        loaded.insert_or_assign(std::move(key), Value(columnText(rows.s, 2)));
      } else {
        return {"key " + printable(key) + " has an unknown type " + printable(type)};
      }
    }
    if (rc != SQLITE_DONE) return readFailure(rc);
  }

  // Checked last on purpose of order: all rows are in `loaded` by now, so open() can use them
  // although the file takes no writes. SQLite falls back to a read-only connection when a file is
  // write-protected, even if read-write was asked for.
  if (sqlite3_db_readonly(db_, "main") == 1) return {"cannot be written (the file is read-only)", true};
  return {};
}

void SettingsStore::readWithoutWriting(Values& loaded) {
  // Read-only first, which still sees the -wal file; then as an immutable file, which needs no -shm
  // file and no lock at all (a full disk, a folder the game may not write).
  const std::string uri = "file:" + uriPath(file_);
  for (const char* query : {"?mode=ro", "?immutable=1"}) {
    Values values;
    // The verdict is ignored: a read-only connection ends with the "read-only" reason even when
    // every row was read. What counts is whether any values came back; if neither attempt brings
    // some, `loaded` stays as it was.
    inspect(values, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, uri + query);
    closeDb(false);
    if (!values.empty()) {
      loaded = std::move(values);
      return;
    }
  }
}

// Creates the file and makes it ready for writing; returns "" on success, otherwise the error.
// After a failure db_ is closed and persistent_ is false, so the caller can go on with
// startInMemory(). It does not touch cache_.
std::string SettingsStore::startFresh() {
  closeDb(false);
  int rc = sqlite3_open_v2(sqliteName(file_).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    // The message is fetched first, because it belongs to the connection that closeDb() is about
    // to drop.
    std::string error = lastError();
    closeDb(false);
    return error;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  persistent_ = true;
  std::string error = prepare();
  if (!error.empty()) {
    closeDb(false);
    persistent_ = false;
  }
  return error;
}

// Switches the store to a run without a file, starting from the values in `seed`. persistent_ is
// cleared before prepare(), which then leaves out the journal setup, and the write hook stays
// silent from here on.
void SettingsStore::startInMemory(const Values& seed) {
  closeDb(false);
  persistent_ = false;
  cache_ = seed;
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      !prepare().empty()) {
    closeDb(false);  // the cache alone carries the values
    return;
  }
  // Mirror the cache so the in-memory database holds what the game sees.
  for (const auto& [key, value] : seed) {
    bindRow(upsert_, key, value);
    sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
  }
}

// Makes an open db_ ready for writes; returns "" or the error. The order matters: the journal mode
// comes before the first write, and the table must exist before the two statements naming it can
// be compiled. On failure a statement may already be set; closeDb() releases it.
std::string SettingsStore::prepare() {
  auto exec = [this](const char* sql) -> std::string {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? std::string() : lastError();
  };
  if (persistent_) {
    std::string mode;
    {
      LocalStatement journal;
      if (sqlite3_prepare_v2(db_, "PRAGMA journal_mode=WAL", -1, &journal.s, nullptr) != SQLITE_OK ||
          sqlite3_step(journal.s) != SQLITE_ROW)
        return lastError();
      mode = lower(columnText(journal.s, 0));
    }
    if (mode != "wal")
      report("settings store " + shown(file_) + ": cannot use WAL journal mode (it stays '" + mode +
             "'); every write is still committed at once");
    // With WAL, NORMAL syncs at checkpoints and not at each commit. A power cut may lose the
    // latest commits but does not damage the database.
    if (std::string error = exec("PRAGMA synchronous=NORMAL"); !error.empty()) return error;
  }
  if (std::string error = exec(kCreateTable); !error.empty()) return error;
  if (sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v3(db_, kClear, -1, SQLITE_PREPARE_PERSISTENT, &clear_, nullptr) != SQLITE_OK)
    return lastError();
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);  // accepted: checkpoint on close
  return {};
}

// Renames the file and its companions to the first free ".broken-<n>" name. The database must be
// closed before, as open() does. `movedTo` is set only when everything was moved.
std::string SettingsStore::moveAside(fs::path& movedTo) const {
  // 0: the name is free, 1: taken, -1: cannot tell.
  auto state = [](const fs::path& p) {
    std::error_code ec;
    fs::file_type type = fs::symlink_status(p, ec).type();
    if (type == fs::file_type::not_found) return 0;
    return type == fs::file_type::none ? -1 : 1;
  };
  // A number is free only if the name and all its companion names are. If "prefs.db.broken-1" is
  // gone but "prefs.db.broken-1-wal" remains, number 2 is taken, so an old log never ends up
  // beside a newer file.
  for (unsigned n = 1; n < 1000000; ++n) {
    fs::path target = withSuffix(file_, ".broken-" + std::to_string(n));
    int taken = state(target);
    for (const char* companion : kCompanions) {
      if (taken != 0) break;
      taken = state(withSuffix(target, companion));
    }
    if (taken < 0) return "cannot check whether " + shown(target) + " exists";
    if (taken > 0) continue;
    std::error_code ec;
    // The main file goes first: if this rename fails, nothing has been moved yet.
    fs::rename(file_, target, ec);
    if (ec) return ec.message();
    // Each companion keeps its suffix after the new name, "x.broken-1-wal" for "x.broken-1", which
    // is where SQLite looks for it when the moved file is opened.
    for (const char* companion : kCompanions) {
      fs::path from = withSuffix(file_, companion);
      if (state(from) == 0) continue;
      fs::rename(from, withSuffix(target, companion), ec);
      if (ec) return "moved the file to " + shown(target) + " but not its " + companion + " file: " + ec.message();
    }
    movedTo = target;
    return {};
  }
  return "no free .broken-<N> name";
}

// Can be called at any time, even with nothing open. The statements go first, since they belong to
// the connection. With `checkpoint` false, SQLite is also told not to run its own checkpoint on
// closing, which leaves the main file untouched. persistent_ is not changed here.
void SettingsStore::closeDb(bool checkpoint) {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(clear_);
  upsert_ = clear_ = nullptr;
  if (!db_) return;
  if (checkpoint && persistent_) {
    // TRUNCATE copies the whole log into the main file and cuts the -wal file to zero length.
    // Running it explicitly makes a failure visible, which the implicit one in closing would not.
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
      report("settings store " + shown(file_) + ": could not checkpoint on close (" + lastError() +
             "); the values are safe in the -wal file");
  } else if (!checkpoint) {
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Describes the latest failed call on db_, so it has to be read before the next call on that
// connection. A null db_ after an open means SQLite could not allocate one.
std::string SettingsStore::lastError() const {
  if (!db_) return "out of memory";
  std::string message = sqlite3_errmsg(db_);
  if (int err = sqlite3_system_errno(db_); err != 0) message += ": " + std::generic_category().message(err);
  return message;
}

void SettingsStore::report(const std::string& text) const {
  std::string line = text;  // one line, whatever an error message or a path holds
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  if (problems_) problems_(line);
  else std::cerr << line << '\n';
}

// ---- reading --------------------------------------------------------------------------------------

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return defaultValue;
  // No conversion between types: a key saved as the float 3.0 gives the default here, not 3.
  // getFloat() and getString() follow the same rule.
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float SettingsStore::getFloat(std::string_view key, float defaultValue) const {
  auto it = cache_.find(key);
  if (it == cache_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const {
  auto it = cache_.find(key);
  if (it != cache_.end())
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  return std::string(defaultValue);
}

// True for a key of any type, so getInt() may still return its default for a key that exists.
bool SettingsStore::hasKey(std::string_view key) const { return cache_.find(key) != cache_.end(); }

// A snapshot taken from the map, so it includes values that are still batched or could not be
// saved yet.
std::vector<StoreEntry> SettingsStore::entries() const {
  std::vector<StoreEntry> out;
  out.reserve(cache_.size());
  for (const auto& [key, value] : cache_)
    out.push_back({key, std::visit([](const auto& v) { return std::string(typeName(v)); }, value), toJson(value)});
  return out;
}

const fs::path& SettingsStore::file() const { return file_; }

// ---- writing --------------------------------------------------------------------------------------

void SettingsStore::setInt(std::string_view key, int value) { write(key, Value(value)); }
void SettingsStore::setFloat(std::string_view key, float value) { write(key, Value(value)); }
void SettingsStore::setString(std::string_view key, std::string_view value) {
  write(key, Value(std::string(value)));
}

// Needs a prepared upsert_; write() and commitBatch() check that. The reset must follow each step,
// failed or not, since SQLite refuses new bindings on a statement that is still running. Clearing
// the bindings drops the pointers into the caller's key and value.
bool SettingsStore::save(std::string_view key, const Value& value) {
  bindRow(upsert_, key, value);
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  return rc == SQLITE_DONE;
}

void SettingsStore::write(std::string_view key, Value value) {
  // Repeated writes of one key in a batch leave just the last value to save. The map is still
  // updated at once below, so reads inside the batch see the new value.
  if (batchDepth_ > 0) {
    batched_.insert_or_assign(std::string(key), value);
  } else if (upsert_ && !unsaved_.empty()) {
    // What could not be saved goes with this write, in one transaction (it may be a purchase).
    batched_.insert_or_assign(std::string(key), value);
    // With no Batch open, batched_ holds only this row; commitBatch() adds the unsaved ones. If it
    // fails again, all of them, this one included, are back in unsaved_.
    commitBatch();
  } else if (upsert_) {
    if (!save(key, value)) {
      // One line per spell of failures (another program holding the lock for a while, a full disk),
      // not one per write; what could not be saved is saved with the next write that succeeds.
      if (unsaved_.empty())
        report("settings store " + shown(file_) + ": could not save key " + printable(key) + " (" + lastError() +
               "); the new value holds, and is saved once saving works again");
      unsaved_.insert_or_assign(std::string(key), value);
    }
  }
  if (persistent_ && writeHook) writeHook();
  auto it = cache_.find(key);
  // The key is copied into a string only when it is new; an overwrite reuses the existing entry.
  if (it == cache_.end()) it = cache_.emplace(std::string(key), std::move(value)).first;
  else it->second = std::move(value);
  notify(StoreEvent{StoreEvent::Kind::Written, it->first, &it->second});
}

// A Cleared event carries no value and gives JSON null.
nlohmann::json StoreEvent::valueJson() const { return value ? toJson(*value) : nlohmann::json(); }

void SettingsStore::notify(const StoreEvent& event) {
  if (!observer_) return;
  Observer observer = observer_;  // the observer may replace itself
  try {
    observer(event);
  } catch (const std::exception& e) {
    // The caller may be in the middle of an operation of several writes: it must go on.
    if (!observerFailed_) report("settings store " + shown(file_) + ": an observer failed (" + printable(e.what()) + ")");
    observerFailed_ = true;
  }
}

// Batches nest by counting: an inner one takes the depth from 1 to 2 and back to 1, and only the
// outer one, reaching 0, commits. The store has to outlive the Batch, which holds a reference to
// it.
SettingsStore::Batch::Batch(SettingsStore& store) : store_(store) { ++store_.batchDepth_; }

SettingsStore::Batch::~Batch() {
  if (--store_.batchDepth_ == 0) store_.commitBatch();
}

void SettingsStore::commitBatch() {
  // batched_ is emptied up front, so the next batch starts clean whatever happens below.
  Values rows = std::exchange(batched_, {});
  if (!upsert_ || rows.empty()) return;
  // What earlier failures left unsaved goes along; the batch's own values win.
  for (auto& [key, value] : unsaved_) rows.emplace(key, value);
  auto exec = [this](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
  // IMMEDIATE takes the write lock at the start, so another program's lock shows up here and not
  // after some rows were written.
  bool ok = exec("BEGIN IMMEDIATE");
  std::string failedKey;
  for (auto it = rows.begin(); ok && it != rows.end(); ++it)
    if (!save(it->first, it->second)) {
      ok = false;
      failedKey = it->first;
    }
  ok = ok && exec("COMMIT");
  if (ok) {
    unsaved_.clear();
    return;
  }
  // Read before ROLLBACK, which would replace the message with its own result.
  const std::string error = lastError();
  // Autocommit is off only while a transaction is open. It is on already if BEGIN failed or SQLite
  // rolled back by itself, and a ROLLBACK would then be an error.
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  if (unsaved_.empty())
    report("settings store " + shown(file_) + ": could not save " + std::to_string(rows.size()) + " keys together (" +
           (failedKey.empty() ? std::string() : "key " + printable(failedKey) + ": ") + error +
           "); the new values hold, and are saved once saving works again");
  // `rows` already contains the older unsaved ones, so replacing the map loses nothing. It is done
  // after the report, which uses the empty map to tell the first failure of a spell.
  unsaved_ = std::move(rows);
}

// Batched rows are dropped first; otherwise an open Batch would write them back when it ends. The
// same goes for unsaved_, whose rows would return with the next write. Writes made later in the
// same Batch are kept and committed.
void SettingsStore::deleteAll() {
  batched_.clear();
  if (clear_) {
    if (sqlite3_step(clear_) != SQLITE_DONE)
      report("settings store " + shown(file_) + ": could not delete the saved keys (" + lastError() +
             "); they are gone until the game quits");
    // Needed before the statement can be stepped again for the next wipe.
    sqlite3_reset(clear_);
  }
  unsaved_.clear();
  cache_.clear();
  if (persistent_ && writeHook) writeHook();
  notify(StoreEvent{StoreEvent::Kind::Cleared, {}, nullptr});
}

// Moves committed rows from the -wal file into the main file. Rows still waiting in an open Batch
// or in unsaved_ are not written by this. Does nothing for a store without a file.
void SettingsStore::flush() {
  if (!db_ || !persistent_) return;
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) != SQLITE_OK)
    report("settings store " + shown(file_) + ": could not checkpoint (" + lastError() +
           "); the values are safe in the -wal file");
  if (writeHook) writeHook();
}

// Replaces the previous observer; an empty one switches notifications off.
void SettingsStore::setObserver(Observer observer) { observer_ = std::move(observer); }

// Looks up one key over its own read-only connection, without using any store's map. Returns ""
// unless reading failed; a missing key is no error and shows only as `found` being false. The
// value keeps the file's own storage class, so integers stay 64-bit and are not checked against
// `type`.
std::string SettingsStore::readFromFile(const fs::path& file, std::string_view key, StoreEntry& out, bool& found) {
  found = false;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return "no save file " + shown(file);
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(sqliteName(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string error;
  LocalStatement row;
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    rc = sqlite3_prepare_v2(db, "SELECT type, value FROM prefs WHERE key = ?1", -1, &row.s, nullptr);
  }
  if (rc == SQLITE_OK) {
    bindText(row.s, 1, key);
    rc = sqlite3_step(row.s);
    if (rc == SQLITE_ROW) {
      found = true;
      out.key = std::string(key);
      out.type = columnText(row.s, 0);
      switch (sqlite3_column_type(row.s, 1)) {
        case SQLITE_INTEGER: out.value = sqlite3_column_int64(row.s, 1); break;
        case SQLITE_FLOAT: out.value = sqlite3_column_double(row.s, 1); break;
        case SQLITE_NULL: out.value = nullptr; break;
        default: out.value = columnText(row.s, 1); break;
      }
      // A found row counts as success just like "no row", so the single test below covers both.
      rc = SQLITE_DONE;
    }
  }
  if (rc != SQLITE_DONE) error = "save file " + shown(file) + " cannot be read: " + (db ? sqlite3_errmsg(db) : "out of memory");
  // The statement has to go before the connection, because sqlite3_close refuses while one is
  // left. Setting it to null keeps the destructor of `row` from finalizing it a second time.
  sqlite3_finalize(row.s);
  row.s = nullptr;
  sqlite3_close(db);
  return error;
}

}  // namespace eng
