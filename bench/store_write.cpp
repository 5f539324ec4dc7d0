// A store write through the runtime (its observer attached, tracing off) beside the raw floor: a
// prepared upsert into the same table of a database under WAL and synchronous NORMAL. Each checks
// the value read back.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "engine/core/Runtime.h"
#include "engine/store/SettingsStore.h"

namespace {

// Clears whatever an earlier run left under the same name, so the database starts out empty and
// the raw case's CREATE TABLE finds no table in its way.
std::filesystem::path freshDir(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_StoreWrite(benchmark::State& state) {
  const auto dir = freshDir("citygame-bench-store");
  {
    eng::RuntimeConfig config;
    config.saveDir = dir;
    config.echoLog = false;
    eng::Runtime rt(config);
    int i = 0;
    // The value rises by one each pass, so no write repeats the one before, and the last one must
    // equal i.
    for (auto _ : state) rt.store().setInt("player_money", ++i);
    if (rt.store().getInt("player_money") != i) state.SkipWithError("the value did not stick");
  }
  // The inner block has already destroyed the runtime, so its store is gone before its directory
  // is removed.
  std::filesystem::remove_all(dir);
}

// Prepares the statement once and steps it per pass with no explicit transaction, so each step
// commits by itself. The first pass inserts the row and the later ones take the conflict branch.
void BM_RawPreparedUpsert(benchmark::State& state) {
  const auto dir = freshDir("citygame-bench-raw");
  sqlite3* db = nullptr;
  sqlite3_open((dir / "prefs.sqlite").c_str(), &db);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)", nullptr, nullptr, nullptr);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                     -1, &upsert, nullptr);
  int i = 0;
  for (auto _ : state) {
    sqlite3_bind_text(upsert, 1, "player_money", -1, SQLITE_STATIC);
    sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
    sqlite3_bind_int(upsert, 3, ++i);
    if (sqlite3_step(upsert) != SQLITE_DONE) state.SkipWithError("the upsert failed");
    // A stepped statement must be reset before its parameters can be bound again for the next
    // pass.
    sqlite3_reset(upsert);
  }
  sqlite3_finalize(upsert);
  sqlite3_stmt* read = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'player_money'", -1, &read, nullptr);
  if (sqlite3_step(read) != SQLITE_ROW || sqlite3_column_int(read, 0) != i) state.SkipWithError("the value did not stick");
  sqlite3_finalize(read);
  // Both statements are finalized by now; sqlite3_close refuses with SQLITE_BUSY while one is
  // still open.
  sqlite3_close(db);
  std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_StoreWrite);
BENCHMARK(BM_RawPreparedUpsert);
