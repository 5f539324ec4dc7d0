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

}  // namespace
