// Random music: a random clip whenever the source falls silent while music is on.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "tests/game/ambience/AmbienceFixture.h"

using namespace ambiencetest;

namespace {

struct Radio : World {
  Radio() {
    t.load({{"objects",
             {{{"name", "Radio"},
               {"components",
                {{{"type", "AudioSource"}}, {{"type", "RandomMusic"}, {"clips", {"Song1", "Song2", "Song3"}}}}}}}}});
  }
  eng::AudioSource& source() { return t.get<eng::AudioSource>("Radio"); }
  int started() {
    int n = 0;
    for (const auto& e : t->trace().recorded())
      if (e["event"] == "audio one-shot" && e["object"] == "Radio") ++n;
    return n;
  }
};

}  // namespace

TEST(RandomMusicTest, StaysSilentUntilSwitchedOn) {
  Radio r;
  r.t.run(3);
  EXPECT_FALSE(r.source().isPlaying());
  EXPECT_EQ(r.started(), 0);
}

TEST(RandomMusicTest, PlaysOneClipAfterAnotherWhileOn) {
  Radio r;
  r.call("Radio", "RandomMusic", "music");
  r.t.frames(2);  // the next physics step (0.02 s) starts a clip
  EXPECT_TRUE(r.source().isPlaying());
  EXPECT_EQ(r.started(), 1);
  // Never more than one physics step (0.02 s) of silence between clips: a gap that short ends
  // within two 1/60 s frames, wherever the clip ran out.
  int silentFrames = 0, longestSilence = 0, gaps = 0;
  for (int f = 0; f < 60 * 30; ++f) {
    r.t.frames(1);
    if (r.source().isPlaying()) {
      silentFrames = 0;
      continue;
    }
    if (silentFrames++ == 0) ++gaps;
    longestSilence = std::max(longestSilence, silentFrames);
  }
  EXPECT_GE(gaps, 4);  // the clips did run out in between
  EXPECT_LE(longestSilence, 2);
  EXPECT_GE(r.started(), 5);  // 30 s of 3 to 7 s songs
  EXPECT_LE(r.started(), 11);
}

TEST(RandomMusicTest, StopSilencesAtOnceAndOnAgainStartsANewClip) {
  Radio r;
  r.call("Radio", "RandomMusic", "music");
  r.t.frames(10);
  r.call("Radio", "RandomMusic", "musicStop");
  EXPECT_FALSE(r.source().isPlaying());
  r.t.run(10);
  EXPECT_FALSE(r.source().isPlaying());
  EXPECT_EQ(r.started(), 1);
  r.call("Radio", "RandomMusic", "music");
  r.t.frames(2);
  EXPECT_TRUE(r.source().isPlaying());
  EXPECT_EQ(r.started(), 2);
}
