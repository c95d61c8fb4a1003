#pragma once
// The launcher's short interface sounds: synthesised once at start and mixed on SDL's audio thread.
#include <array>
#include <cstdint>
#include <vector>

namespace qst::hub {

// Sound ids. 3 and 5 are unused slots.
enum UiSoundId {
  kSoundMove = 0,
  kSoundActivate = 1,
  kSoundBack = 2,
  kSoundError = 4,
  kSoundGameStart = 6,
  kSoundChime = 7,  // the achievement pop-up; plays even when interface sounds are off
};

constexpr int kUiSoundRate = 48000;
constexpr int kUiSoundSlots = 8;
constexpr int kUiVoiceCount = 8;

// Mono float samples at 48 kHz, indexed by sound id.
using UiSoundTable = std::array<std::vector<float>, kUiSoundSlots>;

struct UiVoice {
  const std::vector<float>* sound = nullptr;  // null: the voice is free
  std::uint64_t position = 0;                 // next sample to play
  float volume = 0.0f;
};
using UiVoices = std::array<UiVoice, kUiVoiceCount>;

// Opens the default playback device and starts mixing. Without audio the launcher simply stays silent.
void InitUiSound();
// Closes the device (voices still playing are cut off).
void CloseUiSound();
// Plays sound `id` (0..7) at `volume`. Does nothing without a device, or when sounds are off and `id` is not 7.
void PlayUiSound(int id, float volume);
void SetUiSoundsEnabled(bool on);

// The ids of the voices that are playing now (empty without a device).
std::vector<int> PlayingUiSounds();

// Builds every sound of the table.
UiSoundTable SynthesizeUiSounds();
// Adds a swept tone with a second harmonic, a 4 ms attack and an exponential decay from `start_sample` on.
void AddTone(std::vector<float>& sound, std::size_t start_sample, float f0, float f1, float duration,
             float amplitude, float decay);
// Adds one bell-like partial from `start_time` (seconds) to the end of the sound.
void AddChimePartial(std::vector<float>& sound, double start_time, double frequency, double amplitude,
                     double decay_time);

// Gives `sound` to the first free voice, or when all are busy to the one furthest along; returns its slot.
int StartUiVoice(UiVoices& voices, const std::vector<float>* sound, float volume);
// Mixes every busy voice into `frames` stereo frames of `stream` (cleared first), frees the voices that played
// out and clamps the result to [-1, 1]. Allocates nothing.
void MixUiVoices(UiVoices& voices, float* stream, int frames);
// The SDL audio callback: MixUiVoices over the launcher's voices.
void MixUiSounds(void* user_data, std::uint8_t* stream, int length);

}  // namespace qst::hub
