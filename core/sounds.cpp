/*
 * Builds the interface sounds as sample buffers and plays them through a fixed set of voices.
 * InitUiSound fills the table, then opens the device; from then on PlayUiSound only points a voice
 * at a table entry, and SDL's audio thread pulls samples through MixUiSounds and MixUiVoices.
 * CloseUiSound clears the voices, so none points into the table when a later InitUiSound rebuilds
 * it.
 */
#include "core/sounds.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace qst::hub {
namespace {

constexpr float kTwoPi = 6.2831855f;

// Written before the device opens and only read afterwards, so the audio thread needs no lock for it.
UiSoundTable g_sounds;
// Shared with the audio thread: changed only while the device is locked.
UiVoices g_voices;
SDL_AudioDeviceID g_device = 0;
std::atomic<bool> g_enabled{true};

struct ToneRow {
  int id;
  std::size_t start_sample;
  float f0, f1, duration, amplitude, decay;
};

// Rows with the same id are added into one buffer. The second kSoundActivate tone starts at sample
// 2640, 55 ms in, while the first, 90 ms long, is still sounding.
constexpr ToneRow kTones[] = {
    {kSoundMove, 0, 1350.0f, 1100.0f, 0.045f, 0.10f, 70.0f},
    {kSoundActivate, 0, 660.0f, 660.0f, 0.09f, 0.13f, 30.0f},
    {kSoundActivate, 2640, 990.0f, 990.0f, 0.14f, 0.13f, 24.0f},
    {kSoundBack, 0, 760.0f, 470.0f, 0.12f, 0.12f, 26.0f},
    {kSoundError, 0, 240.0f, 200.0f, 0.18f, 0.16f, 14.0f},
    {kSoundError, 0, 360.0f, 300.0f, 0.18f, 0.06f, 14.0f},
    {kSoundGameStart, 0, 420.0f, 1250.0f, 0.28f, 0.12f, 9.0f},
    {kSoundGameStart, 5760, 840.0f, 1680.0f, 0.30f, 0.06f, 9.0f},
};

// Times are in seconds; decay_time is how long the level takes to fall to 1/e, whereas a ToneRow's
// decay is a rate per second.
struct ChimePartial {
  double start_time, frequency, amplitude, decay_time;
};

constexpr ChimePartial kChimePartials[] = {
    {0.0, 392.0, 0.22, 0.3},
    {0.02, 783.99, 0.55, 0.4},
    {0.13, 1174.66, 0.6, 0.55},
    {0.13, 1567.98, 0.18, 0.3},
};

constexpr std::size_t kChimeLength = 76800;  // 1.6 s
constexpr std::size_t kChimeEchoDelay = 8160;  // 0.17 s
constexpr float kChimeEchoGain = 0.28f;
constexpr float kChimePeak = 0.7f;

std::vector<float> SynthesizeChime() {
  std::vector<float> chime(kChimeLength, 0.0f);
  for (const ChimePartial& p : kChimePartials) AddChimePartial(chime, p.start_time, p.frequency, p.amplitude, p.decay_time);
  // One echo; walking downwards, every sample read is still the dry one.
  for (std::size_t j = chime.size() - 1; j >= kChimeEchoDelay; --j) chime[j] += kChimeEchoGain * chime[j - kChimeEchoDelay];
  // Normalise so that the loudest sample is exactly the wanted peak.
  float peak = 0.000001f;
  for (float s : chime) peak = std::max(peak, std::fabs(s));
  const float gain = kChimePeak / peak;
  for (float& s : chime) s *= gain;
  return chime;
}

}  // namespace

void AddTone(std::vector<float>& sound, std::size_t start_sample, float f0, float f1, float duration,
             float amplitude, float decay) {
  const int n = static_cast<int>(duration * static_cast<float>(kUiSoundRate));
  if (n <= 0) return;
  // Grows only, with silence, so earlier tones in the buffer survive and the new one is summed
  // onto them.
  if (sound.size() < start_sample + n) sound.resize(start_sample + n, 0.0f);
  float phase = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float frequency = f0 + (f1 - f0) * static_cast<float>(i) / static_cast<float>(n);
    // The phase is accumulated because the frequency moves: sin(2 pi f t) with the swept f would
    // end a 1350 to 1100 Hz sweep at 850 Hz.
    phase += frequency * kTwoPi / static_cast<float>(kUiSoundRate);
    const float t = static_cast<float>(i) / static_cast<float>(kUiSoundRate);
    const float envelope = std::exp(-t * decay) * std::min(t / 0.004f, 1.0f) * amplitude;
    sound[start_sample + i] += envelope * (std::sin(phase) + 0.25f * std::sin(2.0f * phase));
  }
}

void AddChimePartial(std::vector<float>& sound, double start_time, double frequency, double amplitude,
                     double decay_time) {
  const double omega = static_cast<double>(kTwoPi) * frequency;
  const std::size_t start = static_cast<std::size_t>(start_time * kUiSoundRate);
  // Never grows the buffer: the caller sizes it first, and a start past its end adds nothing.
  for (std::size_t sample = start; sample < sound.size(); ++sample) {
    const double t = static_cast<double>(sample - start) / kUiSoundRate;
    // Both overtones carry a decay of their own on top of decay_time, so the strike is bright and
    // the tail close to a pure sine.
    const double partials = std::sin(omega * t) + 0.45 * std::sin(2.0 * omega * t) * std::exp(-t / 0.15) +
                            0.18 * std::sin(3.01 * omega * t) * std::exp(-t / 0.08);
    sound[sample] += static_cast<float>(partials * std::exp(-t / decay_time) * std::min(t / 0.006, 1.0) * amplitude);
  }
}

UiSoundTable SynthesizeUiSounds() {
  UiSoundTable table;
  for (const ToneRow& row : kTones) {
    AddTone(table[row.id], row.start_sample, row.f0, row.f1, row.duration, row.amplitude, row.decay);
  }
  table[kSoundChime] = SynthesizeChime();
  return table;
}

int StartUiVoice(UiVoices& voices, const std::vector<float>* sound, float volume) {
  int slot = -1;
  for (int i = 0; i < kUiVoiceCount; ++i) {
    if (voices[i].sound == nullptr) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    // Every voice is busy: steal the one that has played longest (the earliest on a tie).
    slot = 0;
    for (int i = 1; i < kUiVoiceCount; ++i) {
      if (voices[i].position > voices[slot].position) slot = i;
    }
  }
  voices[slot].volume = volume;
  voices[slot].position = 0;
  voices[slot].sound = sound;
  return slot;
}

void MixUiVoices(UiVoices& voices, float* stream, int frames) {
  std::fill(stream, stream + static_cast<std::size_t>(frames) * 2, 0.0f);
  for (UiVoice& voice : voices) {
    if (voice.sound == nullptr) continue;
    const std::vector<float>& sound = *voice.sound;
    for (int f = 0; f < frames; ++f) {
      if (voice.position >= sound.size()) break;
      const float sample = sound[voice.position] * voice.volume;
      stream[2 * f] += sample;
      stream[2 * f + 1] += sample;
      ++voice.position;
    }
    // Freed in the same call that plays its last sample; a voice given an empty table slot is
    // freed here too, without a sound.
    if (voice.position >= sound.size()) voice.sound = nullptr;
  }
  // Clamped after the sum: two voices at 0.7 and 0.6 give 1.3, cut to 1.0.
  for (int i = 0; i < frames * 2; ++i) stream[i] = std::clamp(stream[i], -1.0f, 1.0f);
}

// A stereo frame is two 4-byte floats, so 4096 bytes are 512 frames.
void MixUiSounds(void* /*user_data*/, std::uint8_t* stream, int length) {
  // SDL holds the device lock while it runs this callback.
  MixUiVoices(g_voices, reinterpret_cast<float*>(stream), length / 8);
}

void InitUiSound() {
  if (g_device != 0) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  g_sounds = SynthesizeUiSounds();
  g_voices = UiVoices{};
  SDL_AudioSpec wanted{};
  wanted.freq = kUiSoundRate;
  wanted.format = AUDIO_F32LSB;
  wanted.channels = 2;
  wanted.samples = 512;
  wanted.callback = MixUiSounds;
  wanted.userdata = nullptr;
  SDL_AudioSpec obtained{};
  // With no changes allowed, SDL converts to the hardware's format itself, so the callback can
  // count on stereo floats at kUiSoundRate.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (g_device != 0) SDL_PauseAudioDevice(g_device, 0);
}

void CloseUiSound() {
  if (g_device == 0) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  // The callback can no longer run once the device is closed, so no lock is taken.
  g_voices = UiVoices{};
}

void PlayUiSound(int id, float volume) {
  if (g_device == 0) return;
  if (id < 0 || id >= kUiSoundSlots) return;
  if (!g_enabled.load() && id != kSoundChime) return;
  // Keeps the callback from seeing a voice with only some of its three fields changed.
  SDL_LockAudioDevice(g_device);
  StartUiVoice(g_voices, &g_sounds[id], volume);
  SDL_UnlockAudioDevice(g_device);
}

void SetUiSoundsEnabled(bool on) { g_enabled.store(on); }

std::vector<int> PlayingUiSounds() {
  std::vector<int> ids;
  if (g_device == 0) return ids;
  SDL_LockAudioDevice(g_device);
  for (const UiVoice& voice : g_voices) {
    // Voices point at elements of g_sounds, so the distance from its start is the id; a sound
    // playing in two voices is listed twice.
    if (voice.sound != nullptr) ids.push_back(static_cast<int>(voice.sound - g_sounds.data()));
  }
  SDL_UnlockAudioDevice(g_device);
  return ids;
}

}  // namespace qst::hub
