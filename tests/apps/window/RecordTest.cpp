// A session played in the window by a person (real X key presses, pointer moves and clicks from
// xdotool, which SDL turns into its events) is recorded as a scenario, and the headless runner
// replays it to the same trace, byte for byte, passing the expectations F9 added.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An unset variable reads as empty, because a std::string must not be built from a null pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A file that cannot be opened reads as empty text, so callers may poll for one that is not
// written yet. Binary mode keeps the bytes as they are for the trace comparison.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the game as a child process, drives its window through xdotool and keeps what a test writes
// in a directory named after that test. `pid_` is positive only while there is a child to reap.
class RecordedSession : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(env("CITYGAME_WORK")) / "record" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run go first, or an old HUD file or trace could be taken for this
    // run's.
    fs::remove_all(work_);
    fs::create_directories(work_);
    bin_ = env("CITYGAME_BIN");
    data_ = fs::path(env("CITYGAME_SOURCE_DIR")) / "data";
  }
  void TearDown() override {
    // With WNOHANG a result of 0 means the child is still running, as after a failed assertion or
    // a timeout; it is killed and then reaped so that no zombie stays.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void start(const std::string& args) {
    // `exec` puts the game in the shell's place, so `pid_` is the game itself and the signal in
    // TearDown reaches it. Output is appended because the xdotool calls and the replay write to
    // the same log.
    const std::string cmd = "exec '" + bin_ + "' " + args + " >>'" + log_().string() + "' 2>&1";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      // Reached only when the shell could not be started; `_exit` leaves the forked copy of the
      // test without running its exit handlers.
      _exit(127);
    }
  }
  // Gives the exit code, or -1 both for a death by signal and for a timeout. After a timeout
  // `pid_` stays set, so TearDown still ends the game.
  int wait(std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(100ms);
    }
    return -1;
  }
  // xdotool commands on the game's window.
  bool x(const std::string& commands) {
    // `--sync` waits until a window with exactly this title exists, so a call may come right after
    // start().
    return std::system(("xdotool search --sync --name '^City$' " + commands + " >>'" + log_().string() + "' 2>&1").c_str()) == 0;
  }
  // The centre of what the interface shows as `entry`, once it shows it.
  bool centreOf(const std::string& entry, int& cx, int& cy) {
    // The file is read afresh on each pass, since the game writes it while this waits.
    for (auto end = std::chrono::steady_clock::now() + 90s; std::chrono::steady_clock::now() < end;) {
      std::istringstream in(readAll(work_ / "hud.txt"));
      for (std::string line; std::getline(in, line);)
        if (line.rfind(entry + "\t", 0) == 0) {
          // After the name and a tab come left, top, width and height: 100 40 80 20 gives the
          // centre 140, 50.
          int b[4] = {};
          std::istringstream(line.substr(entry.size() + 1)) >> b[0] >> b[1] >> b[2] >> b[3];
          cx = b[0] + b[2] / 2, cy = b[1] + b[3] / 2;
          return true;
        }
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }
  fs::path log_() const { return work_ / "out.log"; }

  fs::path work_, data_;
  std::string bin_;
  pid_t pid_ = -1;
};

// Goes from the menu into the game by a real click, walks and looks about, then compares the
// recording's headless replay with the window's own trace.
TEST_F(RecordedSession, ReplaysHeadlessToTheWindowsTrace) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed (scripts/setup)";
  const fs::path recording = work_ / "session.json", windowTrace = work_ / "window.jsonl", replayTrace = work_ / "replay.jsonl";
  start("window --data '" + data_.string() + "' --scene Menu --save-dir '" + (work_ / "save").string() +
        "' --size 640x360 --frames 1500 --record '" + recording.string() + "' --trace '" + windowTrace.string() +
        "' --hud-file '" + (work_ / "hud.txt").string() + "'");
  int px = 0, py = 0;
  ASSERT_TRUE(centreOf("[Play]", px, py)) << readAll(log_());
  ASSERT_TRUE(x("mousemove --window %1 " + std::to_string(px) + " " + std::to_string(py) + " click 1"));
  int qx = 0, qy = 0;
  // The Pause button serves as the sign that play has begun; its coordinates are not used.
  ASSERT_TRUE(centreOf("[Pause]", qx, qy)) << "the game's HUD after the intro\n" << readAll(log_());
  // Walk, look about with the mouse, and press F9 in the middle of it.
  ASSERT_TRUE(x("keydown --window %1 w sleep 0.6 mousemove --window %1 200 150 sleep 0.2 mousemove --window %1 260 170 "
                "key --window %1 F9 sleep 0.4 keyup --window %1 w"));
  // Nothing closes the window: the run ends by itself after its 1500 frames, and must do so with
  // exit code 0.
  ASSERT_EQ(wait(120s), 0) << readAll(log_());

  const std::string file = readAll(recording);
  // The click must be stored as a tap on the named control together with the window size, not just
  // as a bare position.
  EXPECT_NE(file.find("{\"tap\":\"Play\",\"size\":[640,360]}"), std::string::npos) << file;
  EXPECT_NE(file.find("\"keys\":[\"W\"]"), std::string::npos) << file;
  EXPECT_NE(file.find("\"mouse_delta\""), std::string::npos) << file;
  EXPECT_NE(file.find("{\"expect\":{\"scene\":"), std::string::npos) << "F9's expectations\n" << file;
  EXPECT_NE(file.find("{\"static\":\"Point\",\"name\":\"money\""), std::string::npos) << file;

  // The replay gets a save directory of its own, so it does not start from what the window session
  // saved.
  const std::string replay = "'" + bin_ + "' play --scenario '" + recording.string() + "' --save-dir '" +
                             (work_ / "replay-save").string() + "' --trace '" + replayTrace.string() + "' >>'" +
                             log_().string() + "' 2>&1";
  ASSERT_EQ(std::system(replay.c_str()), 0) << readAll(log_());
  const std::string a = readAll(windowTrace), b = readAll(replayTrace);
  EXPECT_NE(a.find("\"event\":\"control pressed\",\"object\":\"Menu Canvas/Play\""), std::string::npos) << a;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole traces; the message
  // names the files instead.
  EXPECT_TRUE(a == b) << "the replay's trace differs from the window's; see " << windowTrace << " and " << replayTrace;
}

// Starts directly in the city, so no HUD file or click is needed, and F9 is pressed while W is
// still held down.
TEST_F(RecordedSession, AWalkInTheCityReplaysToWhereThePlayerStoodAtF9) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed (scripts/setup)";
  const fs::path recording = work_ / "walk.json", windowTrace = work_ / "window.jsonl", replayTrace = work_ / "replay.jsonl";
  start("window --data '" + data_.string() + "' --scene City --save-dir '" + (work_ / "save").string() +
        "' --size 640x360 --frames 400 --record '" + recording.string() + "' --trace '" + windowTrace.string() + "'");
  ASSERT_TRUE(x("keydown --window %1 w sleep 1.5 key --window %1 F9 sleep 0.3 keyup --window %1 w")) << readAll(log_());
  ASSERT_EQ(wait(120s), 0) << readAll(log_());
  const std::string file = readAll(recording);
  // Only the presence of a position for the player is looked for here; the replay below checks its
  // numbers.
  EXPECT_NE(file.find("{\"expect\":{\"transform\":\"Player\",\"position\":["), std::string::npos) << file;
  const std::string replay = "'" + bin_ + "' play --scenario '" + recording.string() + "' --save-dir '" +
                             (work_ / "replay-save").string() + "' --trace '" + replayTrace.string() + "' >>'" +
                             log_().string() + "' 2>&1";
  ASSERT_EQ(std::system(replay.c_str()), 0) << readAll(log_());
  EXPECT_TRUE(readAll(windowTrace) == readAll(replayTrace)) << "see " << windowTrace << " and " << replayTrace;
}

}  // namespace
