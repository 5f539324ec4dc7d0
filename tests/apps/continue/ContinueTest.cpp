// The story played from a fresh install to a cut (tests/scenarios/story.json, its steps marked "cut"),
// the game killed there with SIGKILL, then started again on the save it left: the game resumes where the
// saved route says, with the balance and the purchases the player had.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/store/SettingsStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A child process of the game with its standard output on a pipe (its log goes to `logFile`).
struct Game {
  pid_t pid = -1;
  int out = -1;
};

Game start(const std::vector<std::string>& args, const fs::path& logFile) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Game g;
  if (posix_spawn(&g.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) g.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  g.out = fds[0];
  return g;
}

// Reads the game's lines until one equals `until` (true), or until it ends (true only when `until` is
// empty: read to the end) or the time is up (false).
bool readUntil(const Game& g, const std::string& until, std::vector<std::string>& lines) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(15);
  std::string partial;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{g.out, POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    const ssize_t n = read(g.out, buffer, sizeof buffer);
    if (n <= 0) return until.empty();
    partial.append(buffer, std::size_t(n));
    for (std::size_t nl; (nl = partial.find('\n')) != std::string::npos; partial.erase(0, nl + 1)) {
      lines.push_back(partial.substr(0, nl));
      if (!until.empty() && lines.back() == until) return true;
    }
  }
  return false;
}

int waitFor(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid ? status : -1;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

struct Cut {
  std::string name;                     // the "cut" of the story's step to stop before
  std::vector<std::string> milestones;  // lines the game printed on the way there
  int money;                            // the balance on disk at the cut (-1: never saved)
  std::vector<std::string> owned;       // vehicle flags on disk at the cut
  std::string resume;                   // the scenario played on the save left behind
};

class ContinueTest : public ::testing::TestWithParam<Cut> {};

TEST_P(ContinueTest, KilledAtTheCutResumesFromTheSave) {
  const Cut& cut = GetParam();
  const fs::path source = env("CITYGAME_SOURCE_DIR");
  const std::string bin = env("CITYGAME_BIN");
  ASSERT_FALSE(bin.empty()) << "CITYGAME_BIN names the game";
  std::string slug = cut.name;
  for (char& c : slug) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  const fs::path work = fs::path(env("CITYGAME_WORK").empty() ? "continue-work" : env("CITYGAME_WORK")) / slug;
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path save = work / "save";

  const Game held = start({bin, "play", "--data", (source / "data").string(), "--save-dir", save.string(), "--scenario",
                           (source / "tests/scenarios/story.json").string(), "--hold-at", cut.name},
                          work / "held.log");
  ASSERT_GT(held.pid, 0);
  std::vector<std::string> lines;
  const bool reached = readUntil(held, "holding at cut \"" + cut.name + "\"", lines);
  kill(held.pid, SIGKILL);
  const int status = waitFor(held.pid);
  close(held.out);
  ASSERT_TRUE(reached) << "the story did not reach the cut; its log: " << (work / "held.log");
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  for (const auto& m : cut.milestones) EXPECT_TRUE(contains(lines, m)) << "no milestone line: " << m;

  // What the kill left on disk.
  const fs::path file = save / "prefs.sqlite";
  eng::StoreEntry entry;
  bool found = false;
  ASSERT_EQ(eng::SettingsStore::readFromFile(file, "player_money", entry, found), "");
  EXPECT_EQ(found, cut.money >= 0);
  if (found) {
    EXPECT_EQ(entry.value, cut.money);
  }
  for (const auto& flag : cut.owned) {
    ASSERT_EQ(eng::SettingsStore::readFromFile(file, flag, entry, found), "");
    EXPECT_TRUE(found) << flag;
  }

  // Started again, from the first scene of the build list.
  const Game resumed = start({bin, "play", "--data", (source / "data").string(), "--save-dir", save.string(),
                              "--scenario", (source / "tests/scenarios/story_continue" / cut.resume).string()},
                             work / "resumed.log");
  ASSERT_GT(resumed.pid, 0);
  std::vector<std::string> resumedLines;
  EXPECT_TRUE(readUntil(resumed, "", resumedLines));
  close(resumed.out);
  const int resumedStatus = waitFor(resumed.pid);
  EXPECT_TRUE(WIFEXITED(resumedStatus) && WEXITSTATUS(resumedStatus) == 0)
      << cut.resume << " failed after the restart; its log: " << (work / "resumed.log");
}

INSTANTIATE_TEST_SUITE_P(
    Story, ContinueTest,
    ::testing::Values(
        Cut{"after the rescue",
            {"entered scene \"Startgame\"", "mission started: save Diana from the lake", "mission passed: Diana is saved",
             "ad shown: interstitial", "entered scene \"Depi Tun\"", "entered scene \"City\"", "money 1000"},
            -1, {}, "after_rescue.json"},
        Cut{"after the home-coming",
            {"ad shown: rewarded video", "money 6015", "bought: the Lambargini", "mission passed: Diana's errands",
             "mission passed: the home-coming"},
            1015, {"Car0"},
            "after_home_coming.json"},
        Cut{"in the race", {"mission started: the race"}, 1015, {"Car0"}, "in_race.json"}),
    [](const ::testing::TestParamInfo<Cut>& info) {
      std::string n;
      for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return n;
    });

}  // namespace
