/*
 * Checks the synthesized interface sounds, the mixing of voices and the playback through SDL
 * audio. The first tests need no device: they compare generated samples with their formulas and
 * start, steal and mix voices on plain vectors. The fixture tests use the global calls, where a
 * played id shows up in PlayingUiSounds until its voice has run out or the sound is closed. Those
 * calls share the device and the on/off switch across the process, so the fixture resets both
 * after each test.
 */
#include "core/sounds.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace qst::hub {
namespace {

// Takes the absolute value so that a negative swing counts like a positive one; an empty sound
// gives 0.
float Peak(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::fabs(s));
  return peak;
}

TEST(SoundsTest, TableLengths) {
  const UiSoundTable table = SynthesizeUiSounds();
  // id: length in samples at 48 kHz.
  const std::size_t expected[kUiSoundSlots] = {2160, 9360, 5760, 0, 8640, 0, 20160, 76800};
  for (int id = 0; id < kUiSoundSlots; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(table[id].size(), expected[id]);
  }
}

TEST(SoundsTest, ChimePeaksAtSevenTenthsAndOthersStayQuiet) {
  const UiSoundTable table = SynthesizeUiSounds();
  EXPECT_NEAR(Peak(table[kSoundChime]), 0.7f, 1e-6f);
  // The empty slots 3 and 5 must stay out of this list, since the loop reads the first sample of
  // each sound.
  for (int id : {0, 1, 2, 4, 6}) {
    SCOPED_TRACE(id);
    EXPECT_GT(Peak(table[id]), 0.01f);
    EXPECT_LT(Peak(table[id]), 0.5f);
    EXPECT_EQ(table[id][0], 0.0f);  // every sound starts from silence (attack)
  }
  EXPECT_EQ(table[kSoundChime][0], 0.0f);
}

TEST(SoundsTest, ChimePartialStartsAtItsTimeAndFollowsItsFormula) {
  std::vector<float> sound(2000, 0.0f);
  // The start is given in seconds: 0.02 s at 48 kHz is sample 960. The sound must already be long
  // enough, because whatever would run past its end is dropped.
  AddChimePartial(sound, 0.02, 1000.0, 0.5, 0.3);
  ASSERT_EQ(sound.size(), 2000u);  // a partial never grows the sound
  // Sample 960 is included although the partial starts there: at its time zero both the sines and
  // the attack ramp are 0.
  for (int i = 0; i <= 960; ++i) ASSERT_EQ(sound[i], 0.0f) << i;
  const double w = 2.0 * M_PI * 1000.0;
  // Sample 1000 lies 40 samples, about 0.8 ms, into the 6 ms attack; 1500 is past the attack and
  // 1999 is the last sample of the buffer.
  for (int i : {1000, 1500, 1999}) {
    // Time runs from the partial's own start, not from the start of the sound, so its phase begins
    // at zero there.
    const double t = (i - 960) / 48000.0;
    const double expected = (std::sin(w * t) + 0.45 * std::sin(2 * w * t) * std::exp(-t / 0.15) +
                             0.18 * std::sin(3.01 * w * t) * std::exp(-t / 0.08)) *
                            std::exp(-t / 0.3) * std::min(t / 0.006, 1.0) * 0.5;
    EXPECT_NEAR(sound[i], expected, 1e-4) << i;
  }
}

TEST(SoundsTest, ToneFollowsItsFormula) {
  std::vector<float> sound;
  // 0.01 s at 48 kHz makes 480 samples. Equal start and end frequencies and a decay of 0 leave a
  // steady tone that a closed formula can check.
  AddTone(sound, 0, 1000.0f, 1000.0f, 0.01f, 1.0f, 0.0f);
  ASSERT_EQ(sound.size(), 480u);
  EXPECT_EQ(sound[0], 0.0f);
  // After the 4 ms attack the envelope is 1 without decay.
  for (int i : {192, 300, 479}) {
    // The phase has already moved one step when a sample is taken, hence i + 1. The first sample
    // is 0 all the same, because the envelope starts at 0.
    const double phase = (i + 1) * 2.0 * M_PI * 1000.0 / 48000.0;
    EXPECT_NEAR(sound[i], std::sin(phase) + 0.25 * std::sin(2 * phase), 1e-3) << i;
  }
  // Half way through the attack the envelope is one half.
  const double phase = 97 * 2.0 * M_PI * 1000.0 / 48000.0;
  // The attack is 192 samples long, so sample 96 has an envelope of 96 / 192 = 0.5, with the phase
  // of step 97.
  EXPECT_NEAR(sound[96], 0.5 * (std::sin(phase) + 0.25 * std::sin(2 * phase)), 1e-3);
}

TEST(SoundsTest, ToneGrowsTheSoundAndAddsToIt) {
  std::vector<float> sound(10, 0.5f);
  // Here the start is in samples: 100 plus 0.001 s, or 48 samples, gives the new length of 148.
  // The gap from 10 to 99 is filled with silence, and sample 100 is 0 as the first of the attack.
  AddTone(sound, 100, 440.0f, 440.0f, 0.001f, 0.1f, 10.0f);
  ASSERT_EQ(sound.size(), 148u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sound[i], 0.5f);
  for (int i = 10; i <= 100; ++i) EXPECT_EQ(sound[i], 0.0f);
  // Adding the same tone twice doubles it.
  std::vector<float> once;
  std::vector<float> twice;
  AddTone(once, 0, 500.0f, 300.0f, 0.02f, 0.2f, 5.0f);
  AddTone(twice, 0, 500.0f, 300.0f, 0.02f, 0.2f, 5.0f);
  AddTone(twice, 0, 500.0f, 300.0f, 0.02f, 0.2f, 5.0f);
  ASSERT_EQ(once.size(), twice.size());
  for (std::size_t i = 0; i < once.size(); ++i) EXPECT_FLOAT_EQ(twice[i], 2 * once[i]);
}

TEST(SoundsTest, VoiceStealing) {
  const std::vector<float> sound(1000, 0.1f);
  const std::vector<float> other(1000, 0.2f);
  UiVoices voices;
  for (int i = 0; i < kUiVoiceCount; ++i) EXPECT_EQ(StartUiVoice(voices, &sound, 1.0f), i);
  // All busy: the one furthest along goes, the earliest of a tie.
  const std::uint64_t positions[] = {10, 500, 30, 500, 7, 499, 0, 12};
  // The list has eight positions, so kUiVoiceCount must not grow past eight without more entries
  // here. Voices 1 and 3 tie at 500.
  for (int i = 0; i < kUiVoiceCount; ++i) voices[i].position = positions[i];
  EXPECT_EQ(StartUiVoice(voices, &other, 0.5f), 1);
  // A voice holds a pointer to the samples and no copy, so the vector has to outlive the voice.
  EXPECT_EQ(voices[1].sound, &other);
  EXPECT_EQ(voices[1].position, 0u);
  EXPECT_EQ(voices[1].volume, 0.5f);
  // The restarted voice 1 is back at position 0, which leaves voice 3 as the only one at 500.
  EXPECT_EQ(StartUiVoice(voices, &other, 1.0f), 3);
  // A free voice is always taken first.
  voices[6].sound = nullptr;
  EXPECT_EQ(StartUiVoice(voices, &sound, 1.0f), 6);
}

TEST(SoundsTest, MixAddsClampsAndFreesPlayedVoices) {
  const std::vector<float> loud(4, 0.9f);
  const std::vector<float> quiet(2, -0.25f);
  UiVoices voices;
  StartUiVoice(voices, &loud, 1.0f);
  StartUiVoice(voices, &loud, 1.0f);
  // A volume of 2 turns -0.25 into -0.5. It also shows that clamping comes after the whole sum:
  // clamping after each voice would give 1 - 0.5 = 0.5 instead of 1.
  StartUiVoice(voices, &quiet, 2.0f);
  // Two floats per frame, left and right. The value 123 would show through if the mixer added to
  // the old content of the buffer instead of replacing it.
  std::vector<float> stream(2 * 3, 123.0f);  // three frames, not yet cleared
  MixUiVoices(voices, stream.data(), 3);
  // 0.9 + 0.9 - 0.5 = 1.3 clamps to 1; the third frame has only the loud voices.
  EXPECT_EQ(stream, (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(voices[2].sound, nullptr);  // played out
  EXPECT_EQ(voices[0].sound, &loud);
  EXPECT_EQ(voices[0].position, 3u);
  // One sample of each loud voice is left, so the first frame is 1.8 clamped to 1 and the other
  // two frames must be silence.
  MixUiVoices(voices, stream.data(), 3);
  EXPECT_EQ(stream, (std::vector<float>{1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(voices[0].sound, nullptr);
  EXPECT_EQ(voices[1].sound, nullptr);

  // Many loud voices never leave [-1, 1].
  const UiSoundTable table = SynthesizeUiSounds();
  UiVoices all;
  for (int i = 0; i < kUiVoiceCount; ++i) StartUiVoice(all, &table[kSoundChime], 1.0f);
  std::vector<float> big(2 * 4096);
  MixUiVoices(all, big.data(), 4096);
  float peak = 0.0f;
  for (float s : big) peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, 1.0f);
  // Reaching exactly 1 proves that the clamp was at work and the mix was not simply too quiet to
  // need it.
  EXPECT_EQ(peak, 1.0f);
}

class SoundDeviceTest : public ::testing::Test {
 protected:
  // The sound is closed before the SDL subsystem its device belongs to. Shutting the subsystem
  // down lets the next test's InitUiSound pick its driver from the environment again.
  void TearDown() override {
    CloseUiSound();
    SetUiSoundsEnabled(true);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

TEST_F(SoundDeviceTest, WithoutDeviceNothingPlays) {
  PlayUiSound(kSoundChime, 1.0f);
  PlayUiSound(kSoundMove, 1.0f);
  EXPECT_TRUE(PlayingUiSounds().empty());
}

TEST_F(SoundDeviceTest, SoundsOffSilencesAllButTheChime) {
  // The dummy driver takes audio without any hardware. SDL reads the variable when audio is
  // initialised, so it must be set before InitUiSound.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InitUiSound();
  // Without this check the empty list below could just mean that audio never started.
  ASSERT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  SetUiSoundsEnabled(false);
  for (int id : {0, 1, 2, 4, 6}) PlayUiSound(id, 1.0f);
  EXPECT_TRUE(PlayingUiSounds().empty());
  PlayUiSound(kSoundChime, 0.5f);  // 1.6 s long: still playing when asked
  EXPECT_EQ(PlayingUiSounds(), std::vector<int>{kSoundChime});
  SetUiSoundsEnabled(true);
  PlayUiSound(kSoundGameStart, 1.0f);
  std::vector<int> playing = PlayingUiSounds();
  // The order of the voices is not what is tested. The sorted comparison relies on kSoundGameStart
  // being the smaller id.
  std::sort(playing.begin(), playing.end());
  EXPECT_EQ(playing, (std::vector<int>{kSoundGameStart, kSoundChime}));
  CloseUiSound();
  EXPECT_TRUE(PlayingUiSounds().empty());
}

// Listens to what the device receives through SDL's disk driver, which writes the mixed stream to a file.
TEST_F(SoundDeviceTest, PlayedSoundReachesTheStream) {
  test::TempDir dir;
  const std::string out = dir / "audio.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  InitUiSound();
  PlayUiSound(kSoundActivate, 1.0f);
  const UiSoundTable table = SynthesizeUiSounds();
  const std::vector<float>& sound = table[kSoundActivate];
  // Wait until the voice has played out and a little silence followed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A frame is two 4-byte floats, hence 8 bytes; the file must hold the sound plus 4096 frames.
  // The deadline keeps a device that never opens from hanging the test, and the size check below
  // then reports it.
  while ((!PlayingUiSounds().empty() || test::ReadFile(out).size() < (sound.size() + 4096) * 8) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Closing the device first means that nothing is still writing the file when it is read for the
  // comparison.
  CloseUiSound();
  const std::string bytes = test::ReadFile(out);
  ASSERT_GE(bytes.size(), (sound.size() + 4096) * 8);
  std::vector<float> stream(bytes.size() / 4);
  std::memcpy(stream.data(), bytes.data(), stream.size() * 4);

  // A sound begins with zeros that look like the silence before it, so the two are lined up by
  // their first sample that is not zero.
  std::size_t first_in_sound = 0;
  while (sound[first_in_sound] == 0.0f) ++first_in_sound;
  std::size_t first_in_stream = 0;
  while (first_in_stream < stream.size() && stream[first_in_stream] == 0.0f) ++first_in_stream;
  ASSERT_LT(first_in_stream, stream.size());
  ASSERT_EQ(first_in_stream % 2, 0u);  // starts on a left sample
  // Stream frame at which sample 0 of the sound was played. If the first audible value were at
  // stream index 2050 and at sound index 1, this would be 1025 - 1 = 1024.
  const std::size_t frame0 = first_in_stream / 2 - first_in_sound;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    // Exact equality is possible because a single voice at volume 1 goes into both channels
    // unscaled.
    ASSERT_EQ(stream[2 * (frame0 + i)], sound[i]) << i;
    ASSERT_EQ(stream[2 * (frame0 + i) + 1], sound[i]) << i;
  }
  for (std::size_t i = 2 * (frame0 + sound.size()); i < stream.size(); ++i) ASSERT_EQ(stream[i], 0.0f) << i;
}

}  // namespace
}  // namespace qst::hub
