// The window client in a real window on a virtual X server: what a player would see, and that the
// window changes nothing of the game (the same scenario leaves the same trace as headless).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // The mean colour of a region given in fractions of the picture.
  struct Mean {
    double r, g, b;
    double luminance() const { return 0.2126 * r + 0.7152 * g + 0.0722 * b; }
  };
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
        n += std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
      }
    return n;
  }
};

Picture load(const fs::path& file) {
  Picture p;
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
  if (!data) return p;
  p.rgb.assign(data, data + std::size_t(p.width) * std::size_t(p.height) * 3);
  stbi_image_free(data);
  return p;
}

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
    fs::remove_all(work_);
    fs::create_directories(work_);
    source_ = env("CITYGAME_SOURCE_DIR");
    bin_ = env("CITYGAME_BIN");
  }

  // Runs the game; returns its exit code.
  int citygame(const std::string& args) {
    const std::string cmd = "'" + bin_ + "' " + args + " >>'" + (work_ / "out.log").string() + "' 2>&1";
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
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --scene Street --save-dir '" + (work_ / "save").string() +
                     "' --size 640x360 --frame-dt 0.0166667 --frames 20 --screenshot 20:'" + shot.string() + "'"),
            0)
      << log();
  const Picture p = load(shot);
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
  EXPECT_GT(changed, long(a.rgb.size() / 3 / 20)) << "walking and turning changes the picture";
  // The wallet's balance is on screen from the first frame.
  const std::string texts = readAll(first.string() + ".txt");
  EXPECT_NE(texts.find("1000"), std::string::npos) << texts;
}

TEST_F(WindowClient, AScenarioInTheWindowLeavesTheSameTraceAsHeadless) {
  const std::string scenario = (source_ / "tests/fixtures/window/pause.json").string();
  const fs::path headless = work_ / "headless.jsonl", window = work_ / "window.jsonl";
  ASSERT_EQ(citygame("play --data '" + fixture() + "' --save-dir '" + (work_ / "a").string() + "' --scenario '" +
                     scenario + "' --trace '" + headless.string() + "'"),
            0)
      << log();
  ASSERT_EQ(citygame("window --data '" + fixture() + "' --save-dir '" + (work_ / "b").string() + "' --scenario '" +
                     scenario + "' --trace '" + window.string() + "' --size 320x180"),
            0)
      << log();
  const std::string a = readAll(headless), b = readAll(window);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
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
