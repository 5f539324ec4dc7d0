/*
 * Tests a key-value store kept in an SQLite file, mostly by comparing what its getters return with
 * what a separate raw connection finds in the file. A test typically writes in an inner scope so
 * that the store closes, then reopens it or queries the file to see what lasted. Problem lines
 * collect in the fixture, and their count matters as much as their text, because a fault should be
 * told once and a good file should give none. Tests that need a crash, lost rights or a file size
 * limit fork a child, which reports back through its exit code or a pipe because its memory is not
 * shared with the parent.
 */
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace eng {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Appends to the file name itself, where the / operator would make a child path: prefs.db with
// -wal gives prefs.db-wal, the name SQLite uses for its journal.
fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// Writes by length and in binary mode, so zero bytes survive. An empty string leaves a file of
// zero bytes.
void writeBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same seed gives the same bytes on each run, so a failing test can be repeated. Each draw
// gives one byte, its lowest eight bits.
std::string randomBytes(unsigned seed, std::size_t size) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = char(rng() & 0xff);
  return bytes;
}

// Direct access with the sqlite3 C API, independent of the store.
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    fs::create_directories(file.parent_path());
    // Opening creates the database when the file is missing. A failed open is noted but does not
    // stop the test, and the handle is closed in the destructor either way.
    EXPECT_EQ(sqlite3_open(file.string().c_str(), &db_), SQLITE_OK) << file;
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql) {
    // SQLite allocates the message when a statement fails, so it must be freed here. On success it
    // stays null, and freeing null does nothing.
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
    sqlite3_free(error);
  }
  // Returns the result as text, whatever type each value is stored as: the integer 42 comes back
  // as "42". Tests that care about the stored type therefore ask for typeof(value) as well.
  Rows query(const std::string& sql) {
    Rows rows;
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    // The statement stays null when preparing failed, so the loop is skipped and an empty result
    // returned. Finalizing null is harmless.
    while (s && sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* text = sqlite3_column_text(s, i);
        // The byte count is asked for after the text, because fetching the text may convert the
        // value and change its size. Using the count keeps text with a zero byte whole. An SQL
        // NULL becomes the word NULL, which looks the same as that word stored as text.
        row.push_back(text ? std::string(reinterpret_cast<const char*>(text), std::size_t(sqlite3_column_bytes(s, i)))
                           : "NULL");
      }
      rows.push_back(row);
    }
    sqlite3_finalize(s);
    return rows;
  }
  // Closing then leaves the -wal file as it is, like a process that died.
  void keepWalOnClose() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

// The temporary connection closes when the call returns, so it holds no lock on the file
// afterwards. If it was the last connection to a WAL database, closing it also checkpoints.
Rows query(const fs::path& file, const std::string& sql) { return RawDb(file).query(sql); }

// Gives each test an empty folder and a list of the problem lines its stores report. The database
// path lies in folders that do not exist, so a store that works has also created them.
class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test's name keep runs that share the temp folder from deleting each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("settings-store-test-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    db_ = dir_ / "saves" / "nested" / "prefs.db";  // folders that do not exist yet
  }
  void TearDown() override {
    // With an error code the removal does not throw, so a folder that cannot be cleaned up does
    // not fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The callback points at this fixture, so a store that holds it must not outlive the test. The
  // stores here are locals of the test bodies.
  SettingsStore::ProblemSink sink() {
    return [this](const std::string& line) { problems_.push_back(line); };
  }
  fs::path broken(int n) const { return withSuffix(db_, ".broken-" + std::to_string(n)); }

  // Opens the store on a bad file (made by make) twice: each time one problem line naming the file, the
  // reason and the new name, the bad file kept byte for byte under .broken-1 then .broken-2, and a fresh
  // store that works and persists.
  void expectMovedAside(const std::function<void()>& make, const std::string& reason) {
    // The second round finds the name .broken-1 taken and must choose .broken-2, which shows that
    // an earlier rescued file is not overwritten.
    for (int n = 1; n <= 2; ++n) {
      SCOPED_TRACE("round " + std::to_string(n));
      // In round two this removes the good store left by round one. In the first round there may
      // be nothing to remove, which is not an error.
      fs::remove(db_);
      make();
      std::string bytes = readBytes(db_);
      // Problem lines add up over the rounds and over the cases of a calling test, so the count is
      // taken relative to this point.
      std::size_t before = problems_.size();
      {
        SettingsStore store(db_, sink());
        // Must stop here on failure, since back() on an empty list is undefined.
        ASSERT_EQ(problems_.size(), before + 1);
        const std::string& line = problems_.back();
        EXPECT_NE(line.find(db_.string()), std::string::npos) << line;
        EXPECT_NE(line.find(reason), std::string::npos) << line;
        EXPECT_NE(line.find(broken(n).string()), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_TRUE(store.entries().empty());
        store.setInt("fresh", n);
      }
      EXPECT_EQ(readBytes(broken(n)), bytes);
      EXPECT_FALSE(fs::exists(broken(n + 1)));
      // The first store has closed by now, so this reads what reached the file. The unchanged
      // problem count shows that the replacement opens without complaint.
      SettingsStore reopened(db_, sink());
      EXPECT_EQ(reopened.getInt("fresh"), n);
      EXPECT_EQ(problems_.size(), before + 1);
    }
  }

  fs::path dir_;
  fs::path db_;
  std::vector<std::string> problems_;
};

// ---- reading and writing --------------------------------------------------------------------------

TEST_F(SettingsStoreTest, DefaultsOnReadAndTypeMismatch) {
  // Each optional says what the getter of that type should find. An empty one means that the
  // getter must return its default, because the key is absent or holds another type.
  struct Case {
    const char* name;
    std::function<void(SettingsStore&)> write;
    std::optional<int> asInt;
    std::optional<float> asFloat;
    std::optional<std::string> asString;
  };
  const std::vector<Case> cases = {
      {"absent", [](SettingsStore&) {}, {}, {}, {}},
      {"other key only", [](SettingsStore& s) { s.setInt("other", 1); }, {}, {}, {}},
      {"int", [](SettingsStore& s) { s.setInt("k", 42); }, 42, {}, {}},
      {"int zero", [](SettingsStore& s) { s.setInt("k", 0); }, 0, {}, {}},
      {"int min", [](SettingsStore& s) { s.setInt("k", INT_MIN); }, INT_MIN, {}, {}},
      {"int max", [](SettingsStore& s) { s.setInt("k", INT_MAX); }, INT_MAX, {}, {}},
      {"float", [](SettingsStore& s) { s.setFloat("k", 2.5f); }, {}, 2.5f, {}},
      {"integral float", [](SettingsStore& s) { s.setFloat("k", 3.0f); }, {}, 3.0f, {}},
      {"float max", [](SettingsStore& s) { s.setFloat("k", FLT_MAX); }, {}, FLT_MAX, {}},
      {"string", [](SettingsStore& s) { s.setString("k", "hello"); }, {}, {}, "hello"},
      {"numeric string", [](SettingsStore& s) { s.setString("k", "42"); }, {}, {}, "42"},
      {"empty string", [](SettingsStore& s) { s.setString("k", ""); }, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Asks each getter with an odd default and with none, so a default cannot be mistaken for a
    // stored value. After setInt("k", 42), getFloat("k", -7.5f) must give -7.5 and getString("k",
    // "fallback") must give "fallback": nothing is converted, not even 3.0f to an int.
    auto check = [&](const SettingsStore& s) {
      EXPECT_EQ(s.getInt("k", -7), c.asInt.value_or(-7));
      EXPECT_EQ(s.getInt("k"), c.asInt.value_or(0));
      EXPECT_EQ(s.getFloat("k", -7.5f), c.asFloat.value_or(-7.5f));
      EXPECT_EQ(s.getFloat("k"), c.asFloat.value_or(0.0f));
      EXPECT_EQ(s.getString("k", "fallback"), c.asString.value_or("fallback"));
      EXPECT_EQ(s.getString("k"), c.asString.value_or(""));
      // This asks whether an optional holds a value, not whether the value is nonzero, so the "int
      // zero" case still expects the key to be present.
      EXPECT_EQ(s.hasKey("k"), c.asInt || c.asFloat || c.asString);
      // Keys are case-sensitive: "K" is not "k".
      EXPECT_FALSE(s.hasKey("K"));
    };
    // A file of its own for each case keeps one case's key from showing up in the "absent" case.
    fs::path file = dir_ / (std::string(c.name) + ".db");
    {
      SettingsStore store(file, sink());
      c.write(store);
      check(store);
    }
    SettingsStore reopened(file, sink());  // the stored type survives a reopen
    check(reopened);
  }
  EXPECT_TRUE(problems_.empty());
}

TEST_F(SettingsStoreTest, EmptyStringCountsAsPresent) {
  {
    SettingsStore store(db_, sink());
    store.setString("name", "");
    // SQLite binds a null text pointer as NULL, not as empty text. The typeof check at the end of
    // this test would then say null instead of text.
    store.setString("nick", std::string_view{});  // no data pointer at all
    store.setString("", "empty key");
    EXPECT_TRUE(store.hasKey("name"));
    EXPECT_TRUE(store.hasKey("nick"));
    EXPECT_TRUE(store.hasKey(""));
    EXPECT_EQ(store.getString("name", "fallback"), "");
    EXPECT_EQ(store.getString("", "fallback"), "empty key");
  }
  SettingsStore store(db_, sink());
  // The message is built just when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(problems_.empty()) << problems_.front();
  EXPECT_TRUE(store.hasKey("name"));
  EXPECT_EQ(store.getString("nick", "fallback"), "");
  std::vector<StoreEntry> entries = store.entries();
  ASSERT_EQ(entries.size(), 3u);
  // Entries come sorted by key: the empty key, then "name", then "nick". Index 1 is therefore
  // "name".
  EXPECT_EQ(entries[1].key, "name");
  EXPECT_EQ(entries[1].type, "string");
  EXPECT_EQ(entries[1].value, nlohmann::json(""));
  // The raw lengths tell the values apart: "empty key" has 9 characters, the two empty strings 0.
  // They are stored as text and not as NULL.
  EXPECT_EQ(query(db_, "SELECT key, typeof(value), length(value) FROM prefs ORDER BY key"),
            (Rows{{"", "text", "9"}, {"name", "text", "0"}, {"nick", "text", "0"}}));
}

TEST_F(SettingsStoreTest, ReplaceWithAnotherType) {
  {
    SettingsStore store(db_, sink());
    store.setInt("k", 5);
    // A key holds one value of one type. Writing a string over the int must also make the int
    // getter fall back to its default.
    store.setString("k", "five");
    EXPECT_EQ(store.getInt("k", -1), -1);
    EXPECT_EQ(store.getString("k"), "five");
    store.setFloat("k", 5.5f);
    EXPECT_EQ(store.getString("k", "none"), "none");
    EXPECT_EQ(store.getFloat("k"), 5.5f);
    ASSERT_EQ(store.entries().size(), 1u);
    EXPECT_EQ(store.entries()[0].type, "float");
  }
  // The raw row shows that type and value were replaced together in the same row. A type left at
  // "string" beside a REAL would not fit at the next opening.
  EXPECT_EQ(query(db_, "SELECT key, type, value, typeof(value) FROM prefs"), (Rows{{"k", "float", "5.5", "real"}}));
  SettingsStore store(db_, sink());
  EXPECT_EQ(store.getFloat("k"), 5.5f);
  EXPECT_EQ(store.getInt("k", -1), -1);
  EXPECT_TRUE(problems_.empty());
}

TEST_F(SettingsStoreTest, DeleteAll) {
  {
    SettingsStore store(db_, sink());
    store.setInt("a", 1);
    store.setFloat("b", 2.0f);
    store.setString("c", "three");
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("a"));
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_FALSE(store.hasKey("c"));
    EXPECT_EQ(store.getString("c", "gone"), "gone");
    EXPECT_TRUE(store.entries().empty());
    store.setInt("d", 4);  // the store goes on after a reset
  }
  SettingsStore store(db_, sink());
  // One entry means that the three old keys stayed deleted across the reopen and that the write
  // after the reset was kept.
  ASSERT_EQ(store.entries().size(), 1u);
  EXPECT_EQ(store.getInt("d"), 4);
  EXPECT_EQ(query(db_, "SELECT count(*) FROM prefs"), (Rows{{"1"}}));
  EXPECT_TRUE(problems_.empty());
}

TEST_F(SettingsStoreTest, ReopenKeepsValues) {
  // The explicit length is needed, since a string built from the bare literal would end at the
  // zero byte and hold just "a".
  const std::string withNul("a\0b", 3);
  // The literal is split before the e because that letter is also a hex digit and would be read as
  // part of the escape \x9f.
  const std::string unicode = "Gr\xc3\xbc\xc3\x9f" "e, \xe4\xb8\x96\xe7\x95\x8c";
  // One mebibyte, 1048576 characters, far larger than a database page, so the value has to span
  // many of them.
  const std::string big(1 << 20, 'x');
  {
    SettingsStore store(db_, sink());
    EXPECT_EQ(store.file(), db_);
    EXPECT_TRUE(fs::exists(db_));  // parent folders created
    store.setInt("int.max", INT_MAX);
    store.setInt("int.min", INT_MIN);
    store.setFloat("float.tenth", 0.1f);
    store.setFloat("float.denormal", FLT_TRUE_MIN);
    store.setFloat("float.negzero", -0.0f);
    store.setFloat("float.inf", -INFINITY);
    // SQLite stores a NaN bound as a double as NULL, so the value does not come back by itself and
    // the store has to restore it when it reads the row.
    store.setFloat("float.nan", NAN);
    store.setString("str.nul", withNul);
    store.setString("str.unicode", unicode);
    store.setString("str.big", big);
  }
  SettingsStore store(db_, sink());
  EXPECT_TRUE(problems_.empty()) << problems_.front();
  EXPECT_EQ(store.getInt("int.max"), INT_MAX);
  EXPECT_EQ(store.getInt("int.min"), INT_MIN);
  EXPECT_EQ(store.getFloat("float.tenth"), 0.1f);
  EXPECT_EQ(store.getFloat("float.denormal"), FLT_TRUE_MIN);
  // Negative zero compares equal to zero, so the sign needs the separate signbit check. The
  // default of 1 rules out that the key was simply missing.
  EXPECT_EQ(store.getFloat("float.negzero", 1.0f), 0.0f);
  EXPECT_TRUE(std::signbit(store.getFloat("float.negzero")));
  EXPECT_EQ(store.getFloat("float.inf"), -INFINITY);
  EXPECT_TRUE(std::isnan(store.getFloat("float.nan")));
  EXPECT_EQ(store.getString("str.nul"), withNul);
  EXPECT_EQ(store.getString("str.unicode"), unicode);
  EXPECT_EQ(store.getString("str.big"), big);

  std::vector<std::string> keys;
  for (const StoreEntry& e : store.entries()) keys.push_back(e.key);
  // This order fixes the indexes used below: 4 is float.tenth, 5 is int.max and 9 is str.unicode.
  EXPECT_EQ(keys, (std::vector<std::string>{"float.denormal", "float.inf", "float.nan", "float.negzero", "float.tenth",
                                            "int.max", "int.min", "str.big", "str.nul", "str.unicode"}));
  const std::vector<StoreEntry> entries = store.entries();
  EXPECT_EQ(entries[4].type, "float");
  EXPECT_EQ(entries[4].value.get<float>(), 0.1f);
  EXPECT_EQ(entries[5].type, "int");
  EXPECT_EQ(entries[5].value, nlohmann::json(INT_MAX));
  EXPECT_EQ(entries[9].type, "string");
  EXPECT_EQ(entries[9].value, nlohmann::json(unicode));
}

// ---- durability -----------------------------------------------------------------------------------

void writeInChildThenDie(const fs::path& file, bool sigkill) {
  pid_t pid = fork();
  ASSERT_NE(pid, -1);
  if (pid == 0) {
    auto* store = new SettingsStore(file);  // never destroyed: no close, no checkpoint
    store->setInt("coins", 250);
    store->setString("name", "Ada");
    store->setFloat("volume", 0.75f);
    if (sigkill) raise(SIGKILL);
    // Ends the child without exit handlers or static destructors, and without returning into the
    // test run it inherited from the parent.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Checks that the child ended in the way asked for. A crash inside the store would otherwise
  // pass for the planned death.
  if (sigkill) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  } else {
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
}

TEST_F(SettingsStoreTest, KillAfterWriteLosesNothing) {
  for (bool sigkill : {false, true}) {
    SCOPED_TRACE(sigkill ? "SIGKILL" : "_exit(0)");
    fs::remove_all(db_.parent_path());
    writeInChildThenDie(db_, sigkill);
    // This must be looked at before another connection opens, because the last one to close
    // checkpoints the journal and removes it.
    EXPECT_GT(fs::file_size(withSuffix(db_, "-wal")), 0u);  // the writes live in the WAL, not checkpointed
    {
      RawDb raw(db_);  // what a tool sees with the sqlite3 C API
      // SQLite keeps the text of the CREATE statement, so this pins the table's definition down to
      // its wording and spacing.
      EXPECT_EQ(raw.query("SELECT sql FROM sqlite_master WHERE name = 'prefs'"),
                (Rows{{"CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)"}}));
      EXPECT_EQ(raw.query("PRAGMA journal_mode"), (Rows{{"wal"}}));
      EXPECT_EQ(raw.query("SELECT key, type, value, typeof(value) FROM prefs ORDER BY key"),
                (Rows{{"coins", "int", "250", "integer"},
                      {"name", "string", "Ada", "text"},
                      {"volume", "float", "0.75", "real"}}));
    }
    SettingsStore store(db_, sink());
    EXPECT_EQ(store.getInt("coins"), 250);
    EXPECT_EQ(store.getString("name"), "Ada");
    EXPECT_EQ(store.getFloat("volume"), 0.75f);
  }
  EXPECT_TRUE(problems_.empty()) << problems_.front();
}

// A writer killed with SIGKILL at random moments (seeded, so a failure replays): the file always
// passes PRAGMA integrity_check and holds every write the writer had been told was done.
// CITYGAME_KILL_RUNS sets the number of kills (scripts/fuzz asks for more).
TEST_F(SettingsStoreTest, KilledAtRandomMomentsKeepsEveryReportedWrite) {
  const char* env = std::getenv("CITYGAME_KILL_RUNS");
  // An unset, non-numeric, zero or negative setting gives 50 runs, since atoi returns 0 for text
  // that is not a number.
  const int runs = env && std::atoi(env) > 0 ? std::atoi(env) : 50;
  std::mt19937 random(20261224);
  int reportedInAll = 0;
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("kill " + std::to_string(run));
    fs::remove_all(db_.parent_path());
    // The child sends a write's number through this pipe after the store has returned from it.
    // What the parent reads is therefore a lower bound on what the file must hold.
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
      close(done[0]);
      auto* store = new SettingsStore(db_, [](const std::string&) {});
      for (int i = 0;; ++i) {
        // Sixty-four keys are used in turn: write 5 adds k5, and write 69 replaces its value with
        // 69.
        store->setInt("k" + std::to_string(i % 64), i);  // keys replaced and added
        store->setString("s", std::string(std::size_t(i % 300), 'x'));
        // Reporting must come after both store calls, or a number could arrive for a write that
        // was never made. A failed report ends the child.
        if (write(done[1], &i, sizeof i) != ssize_t(sizeof i)) _exit(1);
      }
    }
    // The parent must close its own copy of the write end. Otherwise the read loop below would not
    // see the end of the pipe after the child's death and would wait forever.
    close(done[1]);
    // Waits between 0 and 40 milliseconds, so a kill can land while the store is still being
    // opened as well as between or during writes.
    usleep(useconds_t(std::uniform_int_distribution<int>(0, 40000)(random)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    int last = -1;
    // Data already in the pipe outlives the writer, so it can be read after the kill. The last
    // number wins, and -1 remains when nothing was reported.
    for (int v = 0; read(done[0], &v, sizeof v) == ssize_t(sizeof v);) last = v;
    close(done[0]);
    // Numbers start at 0, so a last number of 5 stands for 6 reported writes.
    reportedInAll += last + 1;
    // The kill came before the file was created. That is acceptable as long as no write had been
    // reported.
    if (!fs::exists(db_)) {
      EXPECT_EQ(last, -1) << "a write was reported done without a file";
      continue;
    }
    RawDb raw(db_);
    EXPECT_EQ(raw.query("PRAGMA integrity_check"), (Rows{{"ok"}}));
    // Each reported write left its key at that value or a later one.
    for (int i = std::max(0, last - 63); i <= last; ++i) {
      const Rows rows = raw.query("SELECT value FROM prefs WHERE key = 'k" + std::to_string(i % 64) + "'");
      ASSERT_EQ(rows.size(), 1u) << "key k" << i % 64 << " after write " << i;
      // A later value is allowed because the child may finish a write and die before reporting it.
      // With last = 100, write 101 may already have put 101 into k37, where 37 was the last
      // reported value.
      EXPECT_GE(std::stoi(rows[0][0]), i);
    }
  }
  // Guards against a test that passes because each child died too early to write anything.
  EXPECT_GT(reportedInAll, 0) << "no kill landed after a write";
}

TEST_F(SettingsStoreTest, FlushCheckpointsIntoTheMainFile) {
  SettingsStore store(db_, sink());
  store.setInt("level", 12);
  const fs::path wal = withSuffix(db_, "-wal");
  EXPECT_GT(fs::file_size(wal), 0u);
  store.flush();
  // A checkpoint by itself copies the pages but leaves the journal's length alone, so a size of
  // zero shows that flush also truncated it.
  EXPECT_EQ(fs::file_size(wal), 0u);
  const fs::path copy = dir_ / "copy.db";  // the main file alone, without -wal and -shm
  fs::copy_file(db_, copy);
  EXPECT_EQ(query(copy, "SELECT value FROM prefs WHERE key = 'level'"), (Rows{{"12"}}));
  EXPECT_TRUE(problems_.empty());
}

namespace {
// An observer's event holds only while it runs: what a test keeps of it.
struct SeenEvent {
  StoreEvent::Kind kind;
  std::string key;
  nlohmann::json value;
};
}  // namespace

// What the browser build's hook copies to lasting storage: at each call the files already hold every
// write so far, so a copy taken then (main file and journal, as a page's storage keeps them) has it.
namespace {
// The hook is a plain function without captured state, so the test gives it its paths and reads
// back its call count through these variables.
fs::path hookFile, hookCopy;
int hookCalls = 0;
void copySaveFolder() {
  ++hookCalls;
  // The old copy goes first, or a journal from an earlier call could end up beside a newer main
  // file.
  fs::remove_all(hookCopy);
  fs::create_directories(hookCopy);
  // The empty suffix stands for the main file. The journal is copied when there is one, and the
  // -shm file can be left out because SQLite rebuilds it.
  for (const char* suffix : {"", "-wal"})
    if (fs::exists(withSuffix(hookFile, suffix)))
      fs::copy_file(withSuffix(hookFile, suffix), withSuffix(hookCopy / "prefs.db", suffix));
}
}  // namespace

TEST_F(SettingsStoreTest, WriteHookSeesEveryWriteInTheFile) {
  hookFile = db_;
  hookCopy = dir_ / "copy";
  hookCalls = 0;
  SettingsStore::setWriteHook(&copySaveFolder);
  {
    SettingsStore store(db_, sink());
    store.setInt("player_money", 1015);
    // The count is 1 after the first write, so opening the store did not call the hook.
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(query(hookCopy / "prefs.db", "SELECT value FROM prefs WHERE key = 'player_money'"), (Rows{{"1015"}}));
    store.setString("Car0", "");
    store.flush();
    // One call each for setInt, setString and flush makes three, and deleteAll below makes the
    // fourth.
    EXPECT_EQ(hookCalls, 3);
    store.deleteAll();
    EXPECT_EQ(hookCalls, 4);
    EXPECT_EQ(query(hookCopy / "prefs.db", "SELECT count(*) FROM prefs"), (Rows{{"0"}}));
  }
  {
    // An empty path gives a store without a file. That is a normal choice and not a fault, so it
    // reports no problem and the final check still finds none.
    SettingsStore memory({}, sink());  // nothing lasting to copy
    memory.setInt("a", 1);
    memory.deleteAll();
    EXPECT_EQ(hookCalls, 4);
  }
  // The hook is set for the class and not for one store, so leaving it in place would make later
  // tests copy files too.
  SettingsStore::setWriteHook(nullptr);
  EXPECT_TRUE(problems_.empty());
}

TEST_F(SettingsStoreTest, CloseCheckpointsAndRemovesTheWal) {
  {
    SettingsStore store(db_, sink());
    store.setString("name", "Ada");
  }
  // Closing the last connection removes the journal, whereas flush on an open store leaves it
  // there at zero length.
  EXPECT_FALSE(fs::exists(withSuffix(db_, "-wal")));
  const fs::path copy = dir_ / "copy.db";
  fs::copy_file(db_, copy);
  EXPECT_EQ(query(copy, "SELECT value FROM prefs WHERE key = 'name'"), (Rows{{"Ada"}}));
}

TEST_F(SettingsStoreTest, WriteFailureIsReportedAndTheValueStillChanges) {
  SettingsStore store(db_, sink());
  std::vector<SeenEvent> events;
  // Copies the key and the value out of the event, so that they can be checked after the observer
  // has returned.
  store.setObserver([&](const StoreEvent& e) { events.push_back({e.kind, std::string(e.key), e.valueJson()}); });
  {
    RawDb other(db_);
    other.exec("BEGIN IMMEDIATE");  // another program holds the write lock
    store.setInt("coins", 7);
    // Stops here when no line was reported, since the checks below index the first one.
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find(db_.string()), std::string::npos) << problems_[0];
    EXPECT_NE(problems_[0].find("\"coins\""), std::string::npos) << problems_[0];
    // The word comes from SQLite's own message, so the report carries the cause as well as the
    // file and the key.
    EXPECT_NE(problems_[0].find("locked"), std::string::npos) << problems_[0];
    // Memory is ahead of the file at this point: the getter returns 7 and the observer was told,
    // though nothing was saved.
    EXPECT_EQ(store.getInt("coins"), 7);
    EXPECT_EQ(events.size(), 1u);
    // The lock has to be released before the next write, which is the one that should get through.
    other.exec("ROLLBACK");
  }
  store.setInt("gems", 3);
  EXPECT_EQ(problems_.size(), 1u);
  // The value that could not be saved is saved along with the next write that can.
  EXPECT_EQ(query(db_, "SELECT key, value FROM prefs ORDER BY key"), (Rows{{"coins", "7"}, {"gems", "3"}}));
}

// ---- bad files ------------------------------------------------------------------------------------

TEST_F(SettingsStoreTest, CorruptFileIsMovedAside) {
  // The seed goes up on each call, so the two rounds get different bytes and the second rescued
  // file cannot be confused with the first.
  unsigned seed = 1;
  expectMovedAside([&] { writeBytes(db_, randomBytes(seed++, 8192)); }, "not a SQLite database");
}

// Damages a valid database deep inside, so that it still opens as SQLite and the fault shows up
// when its content is checked.
TEST_F(SettingsStoreTest, FileFailingQuickCheckIsMovedAside) {
  expectMovedAside(
      [&] {
        {
          // The inner scope closes the connection before the bytes are read, so the file is
          // complete.
          RawDb raw(db_);
          // Fills 2000 rows with 100 characters each, over 200000 bytes, so the table spreads over
          // many pages.
          raw.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                   "INSERT INTO prefs SELECT 'key' || i, 'string', printf('%.100c', 'x') FROM n");
        }
        std::string bytes = readBytes(db_);
        // The damage below ends at byte 21603, so more than six pages of 4096 bytes, 24576, keeps
        // it inside the file.
        ASSERT_GT(bytes.size(), 6u * 4096);
        // Starts 100 bytes into the sixth page, at byte 20580, and leaves the database header at
        // the start of the file untouched. A damaged header would give the other reason, "not a
        // SQLite database".
        for (std::size_t i = 0; i < 1024; ++i) bytes[5 * 4096 + 100 + i] = char(i * 7);  // scribble on a tree page
        writeBytes(db_, bytes);
      },
      "quick_check");
}

TEST_F(SettingsStoreTest, ForeignPrefsSchemaIsMovedAside) {
  struct Case {
    const char* name;
    const char* sql;
    const char* reason;
  };
  // The shape has to match exactly: one column too many or a missing NOT NULL is refused like
  // entirely different columns. A view is refused although its columns have the right names.
  const std::vector<Case> cases = {
      {"other columns", "CREATE TABLE prefs(name TEXT, data BLOB); INSERT INTO prefs VALUES('slot1', x'0102')",
       "another shape (name TEXT, data BLOB)"},
      {"extra column", "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value, changed INTEGER)",
       "another shape"},
      {"no NOT NULL", "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT, value)", "another shape"},
      {"a view", "CREATE VIEW prefs AS SELECT 1 AS key, 'int' AS type, 1 AS value", "prefs view"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears the .broken files of the previous case, since they lie in the same folder, so
    // the numbering starts at 1 again.
    fs::remove_all(db_.parent_path());
    expectMovedAside([&] { RawDb(db_).exec(c.sql); }, c.reason);
  }
  // The last case was the view. It is still in the file that was moved, so the store did not alter
  // the schema before giving the file up.
  EXPECT_EQ(query(broken(1), "SELECT name FROM sqlite_master"), (Rows{{"prefs"}}));
}

TEST_F(SettingsStoreTest, EmptyForeignDatabaseIsMovedAside) {
  // The table has no rows, yet the file is still treated as belonging to something else and is not
  // taken over by adding a prefs table.
  expectMovedAside([&] { RawDb(db_).exec("CREATE TABLE scores(player TEXT, points INTEGER)"); },
                   "holds other tables (scores) but no prefs table");
  EXPECT_EQ(query(broken(2), "SELECT name FROM sqlite_master"), (Rows{{"scores"}}));
}

// The table itself is right here and one row is wrong. The whole file is moved, not just the row:
// the shared check expects an empty store although the row 'good' fits.
TEST_F(SettingsStoreTest, RowsThatDoNotFitAreMovedAside) {
  struct Case {
    const char* name;
    const char* row;
    const char* reason;
  };
  // The value column has no declared type, so SQLite keeps '12' as TEXT. 4294967296 is beyond
  // INT_MAX, and 1e300 is beyond FLT_MAX, about 3.4e38. A NULL key is possible because SQLite
  // allows NULL in a TEXT primary key.
  const std::vector<Case> cases = {
      {"unknown type", "('k', 'bool', 1)", "unknown type \"bool\""},
      {"int holding text", "('k', 'int', '12')", "holds TEXT but its type is 'int'"},
      {"int out of range", "('k', 'int', 4294967296)", "INTEGER out of range"},
      {"float out of range", "('k', 'float', 1e300)", "REAL out of range"},
      {"string holding a blob", "('k', 'string', x'00')", "holds a BLOB"},
      {"string holding NULL", "('k', 'string', NULL)", "holds NULL"},
      {"no key", "(NULL, 'int', 1)", "without a key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(db_.parent_path());
    expectMovedAside(
        [&] {
          RawDb(db_).exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value);"
                          "INSERT INTO prefs VALUES('good', 'int', 1), " + std::string(c.row));
        },
        c.reason);
  }
}

TEST_F(SettingsStoreTest, HandEditsThatFitAreAccepted) {
  {
    SettingsStore store(db_, sink());
    store.setFloat("volume", 0.5f);
    store.setInt("lives", 3);
  }
  // With no declared type on the column, the 2 stays an INTEGER. It still fits a float and reads
  // as 2.0, while text under the type 'int' is refused.
  RawDb(db_).exec("UPDATE prefs SET value = 2 WHERE key = 'volume';"  // an INTEGER for a float
                  "UPDATE prefs SET value = 9 WHERE key = 'lives';"
                  "INSERT INTO prefs VALUES('name', 'string', 'Ada')");
  SettingsStore store(db_, sink());
  EXPECT_TRUE(problems_.empty()) << problems_.front();
  EXPECT_EQ(store.getFloat("volume"), 2.0f);
  EXPECT_EQ(store.getInt("lives"), 9);
  EXPECT_EQ(store.getString("name"), "Ada");
}

TEST_F(SettingsStoreTest, ForeignWalCompanionsMoveAlong) {
  {
    RawDb raw(db_);
    // The journal mode must be set first, so that the table and its row are written to the
    // journal. With the checkpoint on close turned off they stay there.
    raw.exec("PRAGMA journal_mode=WAL; CREATE TABLE scores(points INTEGER); INSERT INTO scores VALUES(99)");
    raw.keepWalOnClose();
  }
  // Confirms the starting point: without a filled journal the test would not show that it moves
  // along.
  ASSERT_GT(fs::file_size(withSuffix(db_, "-wal")), 0u);
  {
    SettingsStore store(db_, sink());
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find(broken(1).string()), std::string::npos) << problems_[0];
    // SQLite finds a journal by adding -wal to the database's name. It must therefore end up as
    // prefs.db.broken-1-wal, with the suffix after the new name.
    EXPECT_TRUE(fs::exists(withSuffix(broken(1), "-wal")));
    EXPECT_TRUE(store.entries().empty());
    store.setInt("fresh", 1);
  }
  EXPECT_EQ(query(broken(1), "SELECT points FROM scores"), (Rows{{"99"}}));  // its WAL came along
  SettingsStore store(db_, sink());
  EXPECT_EQ(store.getInt("fresh"), 1);
  EXPECT_EQ(problems_.size(), 1u);
}

TEST_F(SettingsStoreTest, ZeroByteFileIsAdopted) {
  // SQLite takes a file of zero bytes for an empty database, so the store can use it in place
  // without moving anything aside.
  writeBytes(db_, "");
  {
    SettingsStore store(db_, sink());
    store.setInt("a", 1);
  }
  SettingsStore store(db_, sink());
  EXPECT_EQ(store.getInt("a"), 1);
  EXPECT_TRUE(problems_.empty()) << problems_.front();
  EXPECT_FALSE(fs::exists(broken(1)));
}

TEST_F(SettingsStoreTest, FolderWhereTheSaveShouldBeIsLeftAlone) {
  fs::create_directories(db_);  // a folder where the file should be: not SQLite's verdict of a bad file
  writeBytes(db_ / "inside.txt", "keep me");
  // Opens twice to show that the first run changed nothing: the second meets the same folder and
  // reports it again.
  for (int run = 0; run < 2; ++run) {
    SettingsStore store(db_, sink());
    ASSERT_EQ(problems_.size(), std::size_t(run + 1));
    EXPECT_NE(problems_.back().find(db_.string()), std::string::npos) << problems_.back();
    EXPECT_NE(problems_.back().find("in memory"), std::string::npos) << problems_.back();
    store.setInt("a", 1);
    EXPECT_EQ(store.getInt("a"), 1);
  }
  EXPECT_EQ(readBytes(db_ / "inside.txt"), "keep me");
  EXPECT_FALSE(fs::exists(broken(1)));
}

TEST_F(SettingsStoreTest, UnwritableFolderFallsBackToMemory) {
  const fs::path blocker = dir_ / "blocker";
  // A regular file where a folder is needed stops the path from being created even for root, so
  // this test needs no change of rights.
  writeBytes(blocker, "a file, not a folder");
  const fs::path file = blocker / "prefs.db";
  {
    SettingsStore store(file, sink());
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find(file.string()), std::string::npos) << problems_[0];
    EXPECT_NE(problems_[0].find("in memory"), std::string::npos) << problems_[0];
    // The store still names the path it was asked for, although it keeps its values in memory.
    EXPECT_EQ(store.file(), file);
    store.setInt("a", 1);
    store.setString("b", "two");
    store.flush();
    EXPECT_EQ(store.getInt("a"), 1);
    EXPECT_EQ(store.getString("b"), "two");
    EXPECT_EQ(store.entries().size(), 2u);
    store.deleteAll();
    EXPECT_FALSE(store.hasKey("a"));
    store.setInt("c", 3);
  }
  // Writes, flush and deleteAll add no further lines. The fallback was reported once, at opening.
  EXPECT_EQ(problems_.size(), 1u);
  SettingsStore again(file, sink());  // nothing persisted
  EXPECT_FALSE(again.hasKey("c"));
  EXPECT_EQ(problems_.size(), 2u);
  EXPECT_EQ(readBytes(blocker), "a file, not a folder");
}

// Runs check in a child process without root rights (file permissions do not bind root), and returns
// its exit code: 0 when every check passed, 77 when the rights could not be dropped.
int runUnprivileged(const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid == -1) return -1;
  if (pid == 0) {
    // The group has to change first, because a process that has given up root may no longer change
    // its group.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
    // Leaves straight after the check, so the child does not go on with the parent's test run. The
    // check must answer with a small number because an exit status keeps eight bits.
    _exit(check());
  }
  int status = 0;
  // A child killed by a signal gives -1, as a failed fork does, which differs from success and
  // from 77.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST_F(SettingsStoreTest, ReadOnlyFileIsLeftAloneAndItsValuesAreUsed) {
  const fs::path folder = dir_ / "readonly";
  const fs::path file = folder / "prefs.db";
  {
    SettingsStore store(file, sink());
    store.setInt("a", 5);
  }
  const std::string bytes = readBytes(file);
  // Takes write permission from everybody, the owner included. That alone would not stop root,
  // hence the child without root rights.
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);  // SQLite may add its -shm there
  }
  // Expectations that fail in a forked child would not reach the parent, so each check has its own
  // return number to show which one failed.
  int result = runUnprivileged([&] {
    std::vector<std::string> lines;
    {
      SettingsStore store(file, [&](const std::string& l) { lines.push_back(l); });
      if (lines.size() != 1 || lines[0].find("read-only") == std::string::npos ||
          lines[0].find("in memory") == std::string::npos)
        return 1;
      if (store.getInt("a") != 5) return 2;
      store.setInt("a", 6);
      store.flush();
      // The new value is visible in memory and no second line appears. The comparison of bytes in
      // the parent then shows that the file did not change.
      if (store.getInt("a") != 6 || lines.size() != 1) return 3;
    }
    // Looks at the lines once more after the store has closed, so a complaint made while closing
    // would be caught.
    return lines.size() == 1 ? 0 : 4;
  });
  if (result == 77) GTEST_SKIP() << "cannot drop root rights";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readBytes(file), bytes);
  EXPECT_FALSE(fs::exists(withSuffix(file, ".broken-1")));
}

TEST_F(SettingsStoreTest, BadFileThatCannotBeMovedIsLeftInPlace) {
  const fs::path folder = dir_ / "locked";
  const fs::path file = folder / "prefs.db";
  const std::string bytes = randomBytes(7, 4096);
  writeBytes(file, bytes);
  // Renaming needs write permission on the folder and not on the file, so taking it from the
  // folder is enough to keep the bad file in place.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  int result = runUnprivileged([&] {
    std::vector<std::string> lines;
    SettingsStore store(file, [&](const std::string& l) { lines.push_back(l); });
    if (lines.size() != 1 || lines[0].find("not a SQLite database") == std::string::npos ||
        lines[0].find("could not move it aside") == std::string::npos ||
        lines[0].find("in memory") == std::string::npos)
      return 1;
    store.setString("name", "Ada");
    return store.getString("name") == "Ada" && lines.size() == 1 ? 0 : 2;
  });
  // Given back before the test can end or be skipped, because TearDown cannot delete the file from
  // a folder without write permission.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  if (result == 77) GTEST_SKIP() << "cannot drop root rights";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readBytes(file), bytes);
  EXPECT_FALSE(fs::exists(withSuffix(file, ".broken-1")));
}

// ---- environmental faults keep a good save --------------------------------------------------------

// Runs `check` in a child process whose files may not grow past `maxBytes` (a full disk), and returns
// its exit code.
int runWithFullDisk(const std::function<int()>& check) {
  pid_t pid = fork();
  if (pid == -1) return -1;
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // writes fail with EFBIG instead of killing the process
    // The limit is zero bytes, so the child cannot write to a regular file at all. It applies to
    // the child alone, and reading still works.
    rlimit limit{0, 0};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(77);
    _exit(check());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A child's verdict on a store opened on a good save holding "money" = 5000: 0 when the values were
// read (or, with `readable` false, when nothing was), one line said so, and writes stay in memory.
int checkKeptSave(const fs::path& file, bool readable) {
  std::vector<std::string> lines;
  SettingsStore store(file, [&](const std::string& l) { lines.push_back(l); });
  if (lines.size() != 1 || lines[0].find("in memory") == std::string::npos) return 1;
  // The line may say that the store works in memory, but not that the file was moved: the fault
  // lies around the file and not in it.
  if (lines[0].find("moved") != std::string::npos) return 2;
  if (store.getInt("money", -1) != (readable ? 5000 : -1)) return 3;
  store.setInt("money", 1);
  store.setInt("car", 1);
  if (store.getInt("money") != 1 || lines.size() != 1) return 4;
  return 0;
}

TEST_F(SettingsStoreTest, EnvironmentalFaultsNeverMoveAGoodSaveAside) {
  struct Case {
    const char* name;
    std::function<int(const fs::path& file)> run;  // 77: the fault cannot be made here
    bool readable;
  } cases[] = {
      {"full disk", [](const fs::path& f) { return runWithFullDisk([&] { return checkKeptSave(f, true); }); }, true},
      {"no permission to read",
       [](const fs::path& f) {
         fs::permissions(f, fs::perms::none);
         return runUnprivileged([&] { return checkKeptSave(f, false); });
       },
       false},
      {"a folder the game may not write",
       [](const fs::path& f) {
         // Leaves the file readable and writable for everybody, so the closed folder is the sole
         // obstacle. SQLite cannot create its journal files there, but the values can still be
         // read.
         fs::permissions(f, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
         fs::permissions(f.parent_path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
         return runUnprivileged([&] { return checkKeptSave(f, true); });
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The distance from the start of the array is the case's index, which gives the folders
    // case-0, case-1 and case-2. It works because c refers to the array element itself and not to
    // a copy.
    const fs::path folder = dir_ / (std::string("case-") + std::to_string(&c - cases));
    const fs::path file = folder / "prefs.db";
    {
      // Closes the store before the fault is made, so the save is complete in the main file whose
      // bytes are compared later.
      SettingsStore store(file, sink());
      store.setInt("money", 5000);
    }
    const std::string bytes = readBytes(file);
    const int result = c.run(file);
    // The permissions come back before the parent looks at the file, so that it can read the bytes
    // and open the save again even without root rights.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // Counts as a failure here, where the two tests above skip, so a run in which the fault was
    // not made does not pass.
    if (result == 77) {
      ADD_FAILURE() << "the fault could not be made";
      continue;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(readBytes(file), bytes) << "never written over";
    EXPECT_FALSE(fs::exists(withSuffix(file, ".broken-1")));
    SettingsStore after(file, sink());
    EXPECT_EQ(after.getInt("money"), 5000) << "the next start finds the save";
  }
  // The child's lines went into its own list, so this covers the stores opened in the parent: the
  // one that made each save and the one that found it again.
  EXPECT_TRUE(problems_.empty());
}

TEST_F(SettingsStoreTest, AFailingObserverNeverStopsTheWritesOfOneOperation) {
  {
    SettingsStore store(db_, sink());
    // Throws whenever it is called. The four operations below still go through, and the failure is
    // told once and not four times.
    store.setObserver([](const StoreEvent&) { throw std::runtime_error("trace broke"); });
    store.setString("Car1", "\xff\xfe");  // a purchase: the car, then the balance
    store.setInt("player_money", 2000);
    store.deleteAll();
    store.setInt("player_money", 3000);
    ASSERT_EQ(problems_.size(), 1u);
    EXPECT_NE(problems_[0].find("an observer failed (\"trace broke\")"), std::string::npos) << problems_[0];
  }
  SettingsStore again(db_, sink());
  // The last value was written after three earlier operations and a reset, so finding it shows
  // that the store kept saving to the end.
  EXPECT_EQ(again.getInt("player_money"), 3000);
}

TEST_F(SettingsStoreTest, WritesLostToAnotherWriterAreReportedOnceAndSavedLater) {
  SettingsStore store(db_, sink());
  {
    RawDb other(db_);
    other.exec("BEGIN IMMEDIATE");  // holds the write lock past the busy timeout
    // Three writes fail and one line is reported. What waits is the latest value for each key, so
    // a is saved later as 3 and not as 1.
    store.setInt("a", 1);
    store.setInt("b", 2);
    store.setInt("a", 3);
    EXPECT_EQ(problems_.size(), 1u);
    EXPECT_EQ(store.getInt("a"), 3);
    other.exec("ROLLBACK");
  }
  // This write takes a and b along. Its own success adds no line.
  store.setInt("c", 4);
  EXPECT_EQ(query(db_, "SELECT key, value FROM prefs ORDER BY key"), (Rows{{"a", "3"}, {"b", "2"}, {"c", "4"}}));
  EXPECT_EQ(problems_.size(), 1u);
}

// Keys written in one batch are saved together: while another writer holds the lock none of them is
// in the file (the getters see them), and the next write that succeeds saves them all at once.
TEST_F(SettingsStoreTest, ABatchIsSavedWholeOrNotAtAll) {
  SettingsStore store(db_, sink());
  {
    // The batch lasts as long as this object, and the end of the scope is what saves it. The raw
    // count inside the scope is therefore still 0.
    SettingsStore::Batch purchase(store);
    store.setString("Car0", "");
    store.setInt("player_money", 0);
    EXPECT_EQ(query(db_, "SELECT count(*) FROM prefs"), (Rows{{"0"}}));  // not before the batch ends
  }
  EXPECT_EQ(query(db_, "SELECT key, value FROM prefs ORDER BY key"), (Rows{{"Car0", ""}, {"player_money", "0"}}));
  {
    RawDb other(db_);
    other.exec("BEGIN IMMEDIATE");
    {
      SettingsStore::Batch purchase(store);
      store.setString("Car1", "");
      store.setInt("player_money", -7000);
    }
    EXPECT_EQ(problems_.size(), 1u);
    EXPECT_EQ(store.getInt("player_money"), -7000);
    other.exec("ROLLBACK");
  }
  // The file still shows the first purchase in full: neither the new car nor the new balance got
  // in alone.
  EXPECT_EQ(query(db_, "SELECT key, value FROM prefs ORDER BY key"), (Rows{{"Car0", ""}, {"player_money", "0"}}));
  // An unrelated key is enough to bring the waiting batch into the file along with it.
  store.setInt("volume", 1);
  EXPECT_EQ(query(db_, "SELECT key, value FROM prefs ORDER BY key"),
            (Rows{{"Car0", ""}, {"Car1", ""}, {"player_money", "-7000"}, {"volume", "1"}}));
  EXPECT_EQ(problems_.size(), 1u);
}

// ---- binding and observing ------------------------------------------------------------------------

TEST_F(SettingsStoreTest, KeysAndValuesAreBoundAsParameters) {
  // Each text serves as key and as value. If one were pasted into the SQL, the quotes would end
  // the literal early and the rest would run as a statement or fail.
  const std::vector<std::string> texts = {
      "it's", "say \"hi\"", "'); DROP TABLE prefs; --", "\"); DELETE FROM prefs; --", "?1 :name @x $y %s", "back\\slash",
  };
  {
    SettingsStore store(db_, sink());
    for (const std::string& t : texts) store.setString(t, t);
    store.setInt("x'); DROP TABLE prefs; --", 5);
    store.setFloat("y\"); DROP TABLE prefs; --", 1.5f);
  }
  // Six texts plus the int and the float make 8 rows, so no key was lost or merged with another.
  EXPECT_EQ(query(db_, "SELECT count(*) FROM prefs"), (Rows{{std::to_string(texts.size() + 2)}}));
  SettingsStore store(db_, sink());
  for (const std::string& t : texts) EXPECT_EQ(store.getString(t), t);
  EXPECT_EQ(store.getInt("x'); DROP TABLE prefs; --"), 5);
  EXPECT_EQ(store.getFloat("y\"); DROP TABLE prefs; --"), 1.5f);
  EXPECT_TRUE(problems_.empty()) << problems_.front();
}

TEST_F(SettingsStoreTest, ObserverSeesWritesAndClears) {
  SettingsStore store(db_, sink());
  std::vector<SeenEvent> events;
  store.setObserver([&](const StoreEvent& e) { events.push_back({e.kind, std::string(e.key), e.valueJson()}); });
  store.setInt("a", 1);
  store.setFloat("b", 0.5f);
  store.setString("a", "x");
  store.deleteAll();
  store.setString("c", "");
  ASSERT_EQ(events.size(), 5u);
  using K = StoreEvent::Kind;
  EXPECT_EQ(events[0].kind, K::Written);
  EXPECT_EQ(events[0].key, "a");
  EXPECT_EQ(events[0].value, nlohmann::json(1));
  // The JSON library compares 1 and 1.0 as equal, so the integer type needs a check of its own.
  EXPECT_TRUE(events[0].value.is_number_integer());
  EXPECT_EQ(events[1].key, "b");
  EXPECT_TRUE(events[1].value.is_number_float());
  EXPECT_EQ(events[1].value.get<float>(), 0.5f);
  EXPECT_EQ(events[2].key, "a");
  EXPECT_EQ(events[2].value, nlohmann::json("x"));
  EXPECT_EQ(events[3].kind, K::Cleared);
  // A reset reports an empty key and a null value. The empty string is also a valid key, so the
  // kind must be used to tell the two events apart.
  EXPECT_EQ(events[3].key, "");
  EXPECT_TRUE(events[3].value.is_null());
  EXPECT_EQ(events[4].kind, K::Written);
  EXPECT_EQ(events[4].value, nlohmann::json(""));

  // The observer is called after the write: it reads the new value.
  int seen = -1;
  // Replaces the first observer, which is why the list of events must still hold 5 at the end.
  store.setObserver([&](const StoreEvent&) { seen = store.getInt("a"); });
  store.setInt("a", 9);
  EXPECT_EQ(seen, 9);

  // An observer may remove itself; an empty one is fine.
  int calls = 0;
  store.setObserver([&](const StoreEvent&) {
    ++calls;
    // The observer is swapped out while it is running, so the store has to cope with its observer
    // changing during the call. The second write then finds none to call.
    store.setObserver({});
  });
  store.setInt("a", 2);
  store.setInt("a", 3);
  EXPECT_EQ(calls, 1);
  store.deleteAll();
  EXPECT_EQ(events.size(), 5u);
  EXPECT_TRUE(problems_.empty());
}

}  // namespace
}  // namespace eng
