// The window client in a real window on a virtual X server: what a player would see, and that the
// window changes nothing of the game (the same scenario leaves the same trace as headless).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// An unset variable gives an empty string, since a std::string must not be built from a null
// pointer.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Pixels are stored row by row from the top, three bytes each without padding. In a picture 640
// wide, the pixel at x 2, y 1 starts at byte (640 + 2) * 3 = 1926.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // The mean colour of a region given in fractions of the picture.
  struct Mean {
    double r, g, b;
    // The weights add up to 1, so the result stays on the 0 to 255 scale of the channels.
    double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
  };
  // The fractions become half-open pixel ranges: at 640x360, mean(0.3, 0.0, 0.5, 0.15) covers
  // columns 192 to 319 and rows 0 to 53. The region must hold at least one pixel, because the sums
  // are divided by `n`.
  Mean mean(double x0, double y0, double x1, double y1) const {
    double r = 0, g = 0, b = 0;
    long n = 0;
    for (int y = int(y0 * height); y < int(y1 * height); ++y)
      for (int x = int(x0 * width); x < int(x1 * width); ++x, ++n) {
        const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        r += p[0], g += p[1], b += p[2];
      }
    return {r / double(n), g / double(n), b / double(n)};
  }
  // How many pixels of a region are close to a colour.
  long count(double x0, double y0, double x1, double y1, int r, int g, int b, int tolerance) const {
    long n = 0;
    for (int y = int(y0 * height); y < int(y1 * height); ++y)
      for (int x = int(x0 * width); x < int(x1 * width); ++x) {
        const unsigned char* p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        // The comparison adds 1 only when all three channels are within the tolerance, ends
        // included. For 255, 230, 51 with 40, red must be at least 215, green at least 190 and
        // blue from 11 to 91.
        n += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
      }
    return n;
  }
};

Picture load(const fs::path& file) {
  Picture p;
  int channels = 0;
  // The last argument makes stb_image deliver three channels whatever the file holds, which is
  // what the size of the copy below relies on.
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
  if (!data) return p;
  p.rgb.assign(data, data + std::size_t(p.width) * std::size_t(p.height) * 3);
  stbi_image_free(data);
  return p;
}

// A file that cannot be opened reads as an empty string, so callers have to check for that
// themselves.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class WindowClient : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::path(env("CITYGAME_WORK")) / info->name();
    // The directory is wiped first, so a save or picture from an earlier run cannot influence this
    // one.
    fs::remove_all(work_);
    fs::create_directories(work_);
    source_ = env("CITYGAME_SOURCE_DIR");
    bin_ = env("CITYGAME_BIN");
  }

  // Runs the game (with `environment` set before it, "NAME=value ..."); returns its exit code.
  int citygame(const std::string& args, const std::string& environment = "") {
    const std::string cmd = environment + " '" + bin_ + "' " + args + " >>'" + (work_ / "out.log").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string fixture() const { return (source_ / "tests/fixtures/window").string(); }
  std::string log() const { return readAll(work_ / "out.log"); }

  fs::path work_, source_;
  std::string bin_;
};

TEST_F(WindowClient, ShowsTheStreetWithSkyGroundAndTheMoneyCounter) {
  const fs::path shot = work_ / "day.png";
  // The fixed frame step makes frame 20 the same moment of the game on a slow machine as on a fast
  // one.
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene Street --save-dir '" + (work_ / "save").string() +
                     "' --size 640x360 --frame-dt 0.0166667 --frames 20 --screenshot 20:'" + shot.string() + "'"),
            0)
      << log();
  const Picture p = load(shot);
  // The size is asserted before any pixel is read, because the regions below are indexed from it.
  ASSERT_EQ(p.width, 640) << log();
  ASSERT_EQ(p.height, 360);

  const auto sky = p.mean(0.3, 0.0, 0.5, 0.15);
  EXPECT_GT(sky.b, sky.r + 40) << "a blue day sky at the top";
  const auto ground = p.mean(0.0, 0.8, 0.15, 1.0);
  EXPECT_GT(ground.g, ground.r + 30) << "the grass at the bottom left";
  EXPECT_GT(ground.g, ground.b + 30);
  const auto road = p.mean(0.45, 0.85, 0.55, 1.0);
  EXPECT_LT(std::abs(road.r - road.b), 20) << "the grey road down the middle";
  // The money counter is yellow text at the top right (its UiRect anchors it there).
  EXPECT_GT(p.count(0.7, 0.0, 1.0, 0.15, 255, 230, 51, 40), 20) << "the money text";
  EXPECT_EQ(p.count(0.0, 0.3, 0.3, 0.7, 255, 230, 51, 40), 0) << "and nowhere else";
}

TEST_F(WindowClient, ANightFrameIsDarkerThanADayFrame) {
  double luminance[2] = {};
  const char* scenes[2] = {"Street", "StreetNight"};
  for (int i = 0; i < 2; ++i) {
    const fs::path shot = work_ / (std::string(scenes[i]) + ".png");
    ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene " + scenes[i] + " --save-dir '" +
                       (work_ / "save").string() + "' --size 320x180 --frame-dt 0.0166667 --frames 5 --screenshot 5:'" +
                       shot.string() + "'"),
              0)
        << log();
    luminance[i] = load(shot).mean(0, 0, 1, 1).luminance();
  }
  // Half is the limit: a day frame of luminance 120 needs a night frame below 60.
  EXPECT_LT(luminance[1], luminance[0] * 0.5) << "night " << luminance[1] << " vs day " << luminance[0];
}

TEST_F(WindowClient, TheShippedCityWithItsInterfaceMovesUnderScriptedInput) {
  const fs::path first = work_ / "city-20.png", last = work_ / "city-220.png";
  const std::string data = (source_ / "data").string();
  const std::string scenario = (source_ / "tests/fixtures/window/city-walk.json").string();
  ASSERT_EQ(citygame("window --data '" + data + "' --save-dir '" + (work_ / "save").string() + "' --scenario '" +
                     scenario + "' --size 480x270 --screenshot 20:'" + first.string() + "' --screenshot 220:'" +
                     last.string() + "'"),
            0)
      << log();
  const Picture a = load(first), b = load(last);
  ASSERT_EQ(a.width, 480) << log();
  ASSERT_EQ(b.width, 480);
  const auto sky = a.mean(0.3, 0.0, 0.7, 0.05);
  EXPECT_GT(sky.b, sky.r) << "the sky at the top";
  long changed = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3)
    changed += std::abs(int(a.rgb[i]) - int(b.rgb[i])) + std::abs(int(a.rgb[i + 1]) - int(b.rgb[i + 1])) > 24;
  // At 480x270 there are 129600 pixels, so more than 6480 of them, a twentieth, must have changed.
  EXPECT_GT(changed, long(a.rgb.size() / 3 / 20)) << "walking and turning changes the picture";
  // The wallet's balance is on screen from the first frame.
  const std::string texts = readAll(first.string() + ".txt");
  EXPECT_NE(texts.find("1000"), std::string::npos) << texts;
}

TEST_F(WindowClient, WithoutASoundDeviceItSaysSoInOneLineAndPlaysOnSilent) {
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene Street --save-dir '" + (work_ / "save").string() +
                         "' --size 320x180 --frame-dt 0.0166667 --frames 5",
                     "SDL_AUDIODRIVER=no-such-driver"),
            0)
      << log();
  const std::string out = log();
  const auto first = out.find("no sound: ");
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find("no sound: ", first + 1), std::string::npos) << "one line, not one a frame:\n" << out;
}

TEST_F(WindowClient, AScenarioInTheWindowLeavesTheSameTraceAsHeadless) {
  const std::string scenario = (source_ / "tests/fixtures/window/pause.json").string();
  const fs::path headless = work_ / "headless.jsonl", window = work_ / "window.jsonl";
  // Each run gets its own save directory, so nothing the first one stores can alter the second.
  ASSERT_EQ(citygame("play --data '" + fixture() + "' --save-dir '" + (work_ / "a").string() + "' --scenario '" +
                     scenario + "' --trace '" + headless.string() + "'"),
            0)
      << log();
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --save-dir '" + (work_ / "b").string() + "' --scenario '" +
                     scenario + "' --trace '" + window.string() + "' --size 320x180"),
            0)
      << log();
  const std::string a = readAll(headless), b = readAll(window);
  // Two missing traces would both read as empty and compare equal, so the first must be shown to
  // have content.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

// The window as a player drives it: the real program in its own process, real X pointer events
// from xdotool at the places the interface says its controls are, and the trace read at the end.
class PlayedWindow : public WindowClient {
 protected:
  void TearDown() override {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void start(const std::string& args) {
    const std::string cmd = "exec '" + bin_ + "' " + args + " >>'" + (work_ / "out.log").string() + "' 2>&1";
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  static bool xdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }
  // Opens the window on a scene of `data`, keeping the interface's file; the trace it will write.
  fs::path open(const std::string& data, const std::string& scene) {
    hud_ = work_ / "hud.txt";
    const fs::path trace = work_ / "trace.jsonl";
    start("window --data '" + data + "' --scene '" + scene + "' --save-dir '" + (work_ / "save").string() +
          "' --size 640x360 --trace '" + trace.string() + "' --hud-file '" + hud_.string() + "'");
    return trace;
  }
  bool running() { return pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == 0; }
  // Asks the window to close as its close button would (SDL turns the signal into a quit event).
  int close() {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return finish(std::chrono::seconds(60));
  }
  // Waits for the program to end by itself; its exit code, or -1.
  int finish(std::chrono::seconds limit) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (!running()) {
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  // The box of what the interface shows as `entry` ("[Play]"), once it shows it.
  std::optional<std::array<int, 4>> waitFor(const std::string& entry, std::chrono::seconds limit = std::chrono::seconds(90)) {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end && running();) {
      std::istringstream in(readAll(hud_));
      std::string line;
      while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || line.substr(0, tab) != entry) continue;
        std::array<int, 4> b{};
        std::istringstream(line.substr(tab + 1)) >> b[0] >> b[1] >> b[2] >> b[3];
        return b;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
  }
  bool gone(const std::string& entry) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60); std::chrono::steady_clock::now() < end;) {
      if (readAll(hud_).find(entry + "\t") == std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // A real click at the centre of the box, in the window's own coordinates.
  bool click(const std::array<int, 4>& box) {
    const std::string cmd = "xdotool search --sync --name '^City$' mousemove --window %1 " +
                            std::to_string(box[0] + box[2] / 2) + " " + std::to_string(box[1] + box[3] / 2) +
                            " click 1 >>'" + (work_ / "out.log").string() + "' 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  // A real drag: the button goes down at the box's centre, the pointer moves by (dx, dy) and holds
  // there for `seconds`, then lets go.
  bool drag(const std::array<int, 4>& box, int dx, int dy, double seconds) {
    const int x = box[0] + box[2] / 2, y = box[1] + box[3] / 2;
    const std::string cmd = "xdotool search --sync --name '^City$' mousemove --window %1 " + std::to_string(x) + " " +
                            std::to_string(y) + " mousedown 1 mousemove --window %1 " + std::to_string(x + dx) + " " +
                            std::to_string(y + dy) + " sleep " + std::to_string(seconds) + " mouseup 1 >>'" +
                            (work_ / "out.log").string() + "' 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  // A real key press, with the window focused as a player's click would leave it.
  bool key(const std::string& name) {
    const std::string cmd = "xdotool search --sync --name '^City$' windowfocus --sync %1 key " + name + " >>'" +
                            (work_ / "out.log").string() + "' 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  bool tap(const std::string& entry) {
    const auto box = waitFor(entry);
    return box && click(*box);
  }

  pid_t pid_ = -1;
  int status_ = 0;
  fs::path hud_;
};

TEST_F(PlayedWindow, AClickThroughTheMenuIntoTheGamePausesContinuesAndQuits) {
  if (!xdotool()) GTEST_SKIP() << "xdotool is not installed (scripts/setup)";
  const fs::path trace = open((source_ / "data").string(), "Menu");
  // The menu, then the game's own HUD once the intro has handed over, then the pause panel and out.
  for (const char* entry : {"[Play]", "[Pause]", "[Continue]"}) ASSERT_TRUE(tap(entry)) << entry << "\n" << log();
  ASSERT_TRUE(gone("[Continue]")) << readAll(hud_);
  for (const char* entry : {"[Pause]", "[Exit]"}) ASSERT_TRUE(tap(entry)) << entry << "\n" << log();
  ASSERT_EQ(finish(std::chrono::seconds(60)), 0) << "the pause panel's Exit quits the game\n" << log();

  std::vector<std::string> pressed;
  std::istringstream in(readAll(trace));
  std::string line;
  bool quit = false;
  while (std::getline(in, line)) {
    if (line.find("\"event\":\"application quit\"") != std::string::npos) quit = true;
    const auto at = line.find("\"event\":\"control pressed\",\"object\":\"");
    if (at == std::string::npos) continue;
    const auto from = at + std::string("\"event\":\"control pressed\",\"object\":\"").size();
    const std::string path = line.substr(from, line.find('"', from) - from);
    pressed.push_back(path.substr(path.rfind('/') + 1));
  }
  EXPECT_EQ(pressed, (std::vector<std::string>{"Play", "Pause", "Continue", "Pause", "Exit"})) << readAll(trace);
  EXPECT_TRUE(quit);
}

TEST_F(PlayedWindow, DraggingTheJoystickWithTheMouseWalksThePlayer) {
  if (!xdotool()) GTEST_SKIP() << "xdotool is not installed (scripts/setup)";
  const fs::path trace = open(fixture(), "Walk");
  const auto stick = waitFor("(joystick)");
  ASSERT_TRUE(stick) << log();
  // Up is forward: the walker reaches the goal four metres ahead while the knob is held there.
  ASSERT_TRUE(drag(*stick, 0, -(*stick)[3] / 2, 4.0)) << log();
  ASSERT_EQ(close(), 0) << log();
  const std::string events = readAll(trace);
  EXPECT_NE(events.find("\"event\":\"trigger enter\",\"object\":\"Goal\",\"other\":\"Walker\""), std::string::npos)
      << events;
}

TEST_F(PlayedWindow, HeldOnScreenControlsKeepTheirInputAndADragOnOpenScreenTurnsTheCamera) {
  if (!xdotool()) GTEST_SKIP() << "xdotool is not installed (scripts/setup)";
  const fs::path trace = open(fixture(), "Thumbs");
  const auto climb = waitFor("[Climb]");
  ASSERT_TRUE(climb) << log();
  // Held, the button holds R as the key would: the helicopter climbs four metres into the ceiling.
  ASSERT_TRUE(drag(*climb, 0, 0, 4.0)) << log();
  // Away from the joystick and the buttons a drag turns the camera (the turn pad) round its pivot.
  ASSERT_TRUE(drag({300, 160, 40, 40}, 60, 0, 5.0)) << log();
  ASSERT_EQ(close(), 0) << log();
  const std::string events = readAll(trace);
  EXPECT_NE(events.find("\"event\":\"trigger enter\",\"object\":\"Ceiling\",\"other\":\"Heli\""), std::string::npos)
      << events;
  EXPECT_NE(events.find("\"object\":\"Right Side\",\"other\":\"Main Camera\""), std::string::npos) << events;
  EXPECT_NE(events.find("\"object\":\"Left Side\",\"other\":\"Main Camera\""), std::string::npos) << events;
}

TEST_F(PlayedWindow, EscapeOpensThePauseThatStopsTheClockAndClosesIt) {
  if (!xdotool()) GTEST_SKIP() << "xdotool is not installed (scripts/setup)";
  const fs::path trace = open(fixture(), "Walk");
  ASSERT_TRUE(waitFor("[Pause]")) << log();
  ASSERT_TRUE(key("Escape")) << log();
  ASSERT_TRUE(waitFor("[Continue]")) << "Escape presses the pause button\n" << log();
  ASSERT_TRUE(key("Escape")) << log();
  ASSERT_TRUE(gone("[Continue]")) << "and, with the panel up, its Continue\n" << readAll(hud_);
  ASSERT_EQ(close(), 0) << log();
  const std::string events = readAll(trace);
  const auto paused = events.find("\"event\":\"control pressed\",\"object\":\"Canvas/Pause\"");
  const auto resumed = events.find("\"event\":\"control pressed\",\"object\":\"Pause Panel/Continue\"");
  ASSERT_NE(paused, std::string::npos) << events;
  ASSERT_NE(resumed, std::string::npos) << events;
  EXPECT_LT(paused, resumed);
  // Stood still between the two, and back to its pace after.
  const auto stopped = events.find("\"event\":\"time scale changed\",\"value\":0", paused);
  EXPECT_LT(stopped, resumed) << events;
  EXPECT_NE(events.find("\"event\":\"time scale changed\",\"value\":1", resumed), std::string::npos) << events;
}

TEST_F(PlayedWindow, AfterAPassedScenarioThePlayerTakesOverWhereItStopped) {
  if (!xdotool()) GTEST_SKIP() << "xdotool is not installed (scripts/setup)";
  const fs::path scenario = work_ / "then.json";
  {
    std::ofstream out(scenario);
    out << R"({"scene": "Walk", "steps": [{"frames": 30}, {"expect": {"scene": "Walk"}}]})";
  }
  hud_ = work_ / "hud.txt";
  start("window --data '" + fixture() + "' --scenario '" + scenario.string() + "' --then-play --save-dir '" +
        (work_ / "save").string() + "' --size 640x360 --hud-file '" + hud_.string() + "'");
  ASSERT_TRUE(waitFor("[Pause]")) << log();
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < end && log().find("the game is yours") == std::string::npos;)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_NE(log().find("the game is yours"), std::string::npos) << log();
  ASSERT_TRUE(key("Escape")) << log();
  ASSERT_TRUE(waitFor("[Continue]")) << "the player's keys reach the game once the scenario is done\n" << log();
  ASSERT_EQ(close(), 0) << log();
}

TEST_F(WindowClient, ShadowsFallOnWhatIsBelowNotOnAFixedPlane) {
  // Looking straight down on a terrace 5 m up, with a slab floating 7 m over it and the sun 30
  // degrees off the vertical towards +z: the slab's shadow lies 4 m north of it (up on the picture).
  const fs::path shot = work_ / "terrace.png";
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene Terrace --save-dir '" + (work_ / "save").string() +
                     "' --size 320x180 --frame-dt 0.0166667 --frames 5 --screenshot 5:'" + shot.string() + "'"),
            0)
      << log();
  const Picture p = load(shot);
  ASSERT_EQ(p.width, 320) << log();
  const double shade = p.mean(0.47, 0.36, 0.53, 0.42).luminance();
  const double lit = p.mean(0.47, 0.58, 0.53, 0.64).luminance();
  EXPECT_LT(shade, lit * 0.6) << "shadow " << shade << " vs the lit terrace " << lit;
}

TEST_F(WindowClient, WaterIsDrawnWhereAWaterVolumeIsAndTheGroundReachesTheEdges) {
  const fs::path shot = work_ / "pool.png";
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene Pool --save-dir '" + (work_ / "save").string() +
                     "' --size 320x180 --frame-dt 0.0166667 --frames 5 --screenshot 5:'" + shot.string() + "'"),
            0)
      << log();
  const Picture p = load(shot);
  ASSERT_EQ(p.width, 320) << log();
  const auto water = p.mean(0.4, 0.6, 0.6, 0.9);
  EXPECT_GT(water.b, water.r + 30) << "blue-green water in the pool";
  EXPECT_GT(water.g, water.r + 20);
  // Beyond the basin there is ground, not a void of sky colour.
  const auto beyond = p.mean(0.0, 0.0, 0.1, 0.3);
  EXPECT_GT(beyond.g, beyond.b + 15) << "grass beyond the pool";
}

TEST_F(WindowClient, TheNightSkyIsDarkWithStars) {
  const fs::path shot = work_ / "night.png";
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene StreetNight --save-dir '" + (work_ / "save").string() +
                     "' --size 640x360 --frame-dt 0.0166667 --frames 5 --screenshot 5:'" + shot.string() + "'"),
            0)
      << log();
  const Picture p = load(shot);
  ASSERT_EQ(p.width, 640) << log();
  EXPECT_LT(p.mean(0.2, 0.0, 0.8, 0.25).luminance(), 40) << "a dark sky";
  EXPECT_GT(p.count(0.2, 0.0, 0.8, 0.25, 230, 230, 230, 60), 3) << "with stars in it";
}

TEST_F(WindowClient, RepeatedModelsAreDrawnAsInstancesNotOneCallEach) {
  // Fifty cars of a dozen parts each cost the draw calls of one.
  double calls[2] = {}, instances[2] = {};
  const char* scenes[2] = {"OneCar", "FiftyCars"};
  for (int i = 0; i < 2; ++i) {
    fs::remove(work_ / "out.log");
    ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene " + scenes[i] + " --save-dir '" +
                       (work_ / "save").string() + "' --size 320x180 --frame-dt 0.0166667 --frames 3"),
              0)
        << log();
    const std::string out = log();
    const auto at = out.find(" draw calls and ");
    ASSERT_NE(at, std::string::npos) << out;
    calls[i] = std::stod(out.substr(out.rfind(", ", at) + 2));
    instances[i] = std::stod(out.substr(at + 16));
  }
  EXPECT_EQ(calls[1], calls[0]);
  EXPECT_GE(instances[1], instances[0] * 40) << "every car's parts are sent";
}

TEST_F(WindowClient, ACapsuleWhoseHeightIsAnimatedDoesNotGrowTheWindowsMemory) {
  // The pole's height sweeps 1 to 61 m over ten seconds: a new height every frame.
  if (!fs::exists("/usr/bin/time")) GTEST_SKIP() << "/usr/bin/time is not installed";
  long peak[2] = {};
  const int frames[2] = {60, 900};
  for (int i = 0; i < 2; ++i) {
    fs::remove(work_ / "out.log");
    // Freed memory is handed back at once under the address checker, so its quarantine does not count.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=0 /usr/bin/time -f 'peak %M' '" + bin_ +
                            "' window --data '" + fixture() +
                            "' --scene Stretch --save-dir '" + (work_ / "save").string() +
                            "' --size 320x180 --frame-dt 0.0166667 --frames " + std::to_string(frames[i]) + " >>'" +
                            (work_ / "out.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << log();
    const std::string out = log();
    const auto at = out.rfind("peak ");
    ASSERT_NE(at, std::string::npos) << out;
    peak[i] = std::stol(out.substr(at + 5));
  }
  EXPECT_LT(peak[1] - peak[0], 40L * 1024) << "peak " << peak[0] << " KB after 60 frames, " << peak[1] << " KB after 900";
}

}  // namespace
