/*
 * Steps a runtime frame by frame and checks what AudioSource components do: positions, overlapping
 * one-shots, log lines and traced events. Most tests share a small scene of three sources whose
 * clips are just a name and a length, so the end of a sound is a count of frames: at the default
 * 60 frames a second, the 1 s clip ends on the 60th. Positions move only while frames run, so a
 * test steps time before it reads them. The last test loads its own scene and asks for the gain at
 * chosen listener points, without running a frame.
 */
#include "engine/audio/AudioSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "tests/support/TestRuntime.h"

namespace {

testsupport::TestOptions engineOnly(int memoryMb = 4096) {
  testsupport::TestOptions o;
  o.withGame = false;
  o.memoryMb = memoryMb;
  return o;
}

using eng::AudioClip;
using eng::AudioSource;
using nlohmann::json;

// Radio has a clip but stays silent until a test plays it. Warning is hidden and set to play once
// shown. Muted is switched off and has no clip, though its object is shown.
struct Fixture {
  testsupport::TestRuntime t{engineOnly()};
  Fixture() {
    t->assets().setData({{"audio", {{"Music", {{"length", 1.0}}}, {"Step", {{"length", 0.5}}}}}});
    t.load({{"objects",
             {{{"name", "Radio"}, {"components", {{{"type", "AudioSource"}, {"clip", "Music"}}}}},
              {{"name", "Warning"},
               {"active", false},
               {"components", {{{"type", "AudioSource"}, {"clip", "Step"}, {"playOnEnable", true}}}}},
              {{"name", "Muted"}, {"components", {{{"type", "AudioSource"}, {"enabled", false}}}}}}}});
  }
  AudioSource& src(const char* path) { return t.get<AudioSource>(path); }
  std::shared_ptr<AudioClip> clip(const char* name) { return t->assets().get<AudioClip>(name); }
  // Keeps the traced events whose name begins with "audio", in order, each flattened to event,
  // object and clip, such as "audio played Radio Music". A field the event lacks reads as an empty
  // string.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& e : t->trace().recorded()) {
      const std::string ev = e.value("event", "");
      if (ev.rfind("audio", 0) == 0) out.push_back(ev + " " + e.value("object", "") + " " + e.value("clip", ""));
    }
    return out;
  }
};

TEST(AudioSource, OneShotsOverlapWhatPlays) {
  Fixture f;
  AudioSource& s = f.src("Radio");
  s.play();
  f.t.frames(54);  // 0.9 s into the 1 s clip
  s.playOneShot(f.clip("Step"));
  s.playOneShot(f.clip("Step"));
  EXPECT_EQ(s.oneShotsSounding(), 2u);
  EXPECT_NEAR(s.time(), 0.9, 1e-5);  // the main voice carries on

  f.t.frames(12);  // the music has ended, the one-shots still sound
  EXPECT_EQ(s.time(), 0.0);
  EXPECT_TRUE(s.isPlaying());
  f.t.frames(18);  // 0.5 s after they started
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.oneShotsSounding(), 0u);

  // The music ran out by itself, and that leaves no "audio stopped" event.
  EXPECT_EQ(f.events(), (std::vector<std::string>{"audio played Radio Music", "audio one-shot Radio Step",
                                                  "audio one-shot Radio Step"}));
}

TEST(AudioSource, PauseAndResumeKeepThePosition) {
  Fixture f;
  AudioSource& s = f.src("Radio");
  s.play();
  f.t.frames(30);
  s.playOneShot(f.clip("Step"));
  s.pause();
  const double at = s.time();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  // Two seconds, longer than either clip, so a voice that was still moving would have run out by
  // now.
  f.t.frames(120);
  EXPECT_EQ(s.time(), at);
  EXPECT_EQ(s.oneShotsSounding(), 1u);  // held too

  s.resume();
  EXPECT_TRUE(s.isPlaying());
  f.t.frames(6);
  EXPECT_NEAR(s.time(), at + 0.1, 1e-5);

  // Pausing a silent source does nothing, so resuming it does not start it.
  s.stop();
  s.pause();
  s.unPause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(f.events().back(), "audio stopped Radio Music");

  // Play while paused starts over.
  s.play();
  f.t.frames(6);
  s.pause();
  s.play();
  EXPECT_FALSE(s.isPaused());
  EXPECT_EQ(s.time(), 0.0);
}

TEST(AudioSource, TimeScaleZeroFreezesPositions) {
  Fixture f;
  AudioSource& s = f.src("Radio");
  s.setLoop(true);
  s.play();
  s.playOneShot(f.clip("Step"));
  f.t.frames(9);
  const double at = s.time();
  f.t->time().setTimeScale(0.0f);
  f.t.frames(600);
  EXPECT_EQ(s.time(), at);
  EXPECT_EQ(s.oneShotsSounding(), 1u);
  EXPECT_TRUE(s.isPlaying());

  f.t->time().setTimeScale(1.0f);
  // One full length of the clip, so from 0.15 s the position comes back to 0.15 s.
  f.t.frames(60);  // a looping clip wraps round
  EXPECT_NEAR(s.time(), at, 1e-5);
  EXPECT_TRUE(s.isPlaying());
}

TEST(AudioSource, OffOrHiddenSourcesPlayNothingAndInactiveOnesAreNotListed) {
  Fixture f;
  auto* sys = eng::AudioSystem::of(f.t.rt());
  ASSERT_NE(sys, nullptr);
  auto listed = [&] {
    std::vector<std::string> out;
    for (AudioSource* s : sys->activeSources()) out.push_back(s->object().path());
    return out;
  };
  EXPECT_EQ(listed(), (std::vector<std::string>{"Radio", "Muted"}));  // switched off, but on a shown object

  AudioSource& muted = f.src("Muted");
  // Muted gets a clip first, so that being switched off is the one reason left for play to refuse.
  muted.setClip(f.clip("Music"));
  muted.play();
  EXPECT_FALSE(muted.isPlaying());
  EXPECT_TRUE(f.t->log().contains("Audio source on \"Muted\" is off or hidden: cannot play"));

  // Showing the object plays it (playOnEnable); hiding it stops it and drops it from the list.
  AudioSource& warning = f.src("Warning");
  f.t.obj("Warning").setActive(true);
  EXPECT_TRUE(warning.isPlaying());
  // The list follows the order of the scene, not the order of showing: Warning comes back between
  // the other two.
  EXPECT_EQ(listed(), (std::vector<std::string>{"Radio", "Warning", "Muted"}));
  f.t.frames(6);
  f.t.obj("Warning").setActive(false);
  EXPECT_FALSE(warning.isPlaying());
  EXPECT_EQ(warning.time(), 0.0);
  EXPECT_EQ(listed(), (std::vector<std::string>{"Radio", "Muted"}));
  EXPECT_EQ(f.events(), (std::vector<std::string>{"audio played Warning Step", "audio stopped Warning Step"}));

  // A reference to a destroyed source reads as empty.
  eng::Ref<AudioSource> ref(&warning);
  f.t->destroy(f.t.obj("Warning"));
  // Destruction waits for the end of a frame, so one must run before the reference reads as empty.
  f.t.frames(1);
  EXPECT_FALSE(ref.valid());
}

TEST(AudioSource, ClipEndsAfterItsLengthAndAChangedClipStopsIt) {
  Fixture f;
  AudioSource& s = f.src("Radio");
  s.play();
  // 59 frames are about 0.983 s, just short of the end; the next one reaches it.
  f.t.frames(59);
  EXPECT_TRUE(s.isPlaying());
  f.t.frames(1);
  EXPECT_FALSE(s.isPlaying());

  s.play();
  f.t.frames(3);
  s.setClip(f.clip("Step"));
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.time(), 0.0);

  s.setClip(nullptr);
  s.play();
  EXPECT_TRUE(f.t->log().contains("Audio source on \"Radio\" has no clip to play"));
}

}  // namespace

TEST(AudioSource, AnEngineIsLouderTheNearerTheListenerAndMusicIsHeardAlikeEverywhere) {
  testsupport::TestRuntime t{engineOnly()};
  t.load({{"objects",
           {{{"name", "Siren"},
             {"position", {100, 0, 0}},
             {"components", {{{"type", "AudioSource"}, {"spatialBlend", 1}, {"minDistance", 5}, {"maxDistance", 200}}}}},
            {{"name", "Half"},
             {"position", {100, 0, 0}},
             {"components", {{{"type", "AudioSource"}, {"spatialBlend", 0.5}, {"minDistance", 5}, {"maxDistance", 200}}}}},
            {{"name", "Music"}, {"components", {{{"type", "AudioSource"}}}}}}}});
  const AudioSource& siren = t.get<AudioSource>("Siren");
  const AudioSource& half = t.get<AudioSource>("Half");
  const AudioSource& music = t.get<AudioSource>("Music");
  // The expected gains fit (1 - blend) + blend * minDistance / distance, with the ratio held at 1
  // inside minDistance and 0 beyond maxDistance. At 10 units the ratio is 5 / 10, which gives 0.5
  // for Siren and 0.5 + 0.5 * 0.5 = 0.75 for Half.
  struct Case {
    eng::Vec3 listener;
    float siren, half;
  } cases[] = {
      {{100, 0, 0}, 1.0f, 1.0f},      // at the source
      {{100, 3, 4}, 1.0f, 1.0f},      // within minDistance: full
      {{90, 0, 0}, 0.5f, 0.75f},      // twice minDistance: half
      {{80, 0, 0}, 0.25f, 0.625f},    // and half again at every doubling
      {{-101, 0, 0}, 0.0f, 0.5f},     // beyond maxDistance: silent
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(siren.gainAt(c.listener), c.siren, 1e-5f) << c.listener.x;
    EXPECT_NEAR(half.gainAt(c.listener), c.half, 1e-5f) << c.listener.x;
    EXPECT_EQ(music.gainAt(c.listener), 1.0f);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(siren.gainAt({nan, 0, 0}), 0.0f) << "a listener nowhere hears nothing, not NaN";
}
