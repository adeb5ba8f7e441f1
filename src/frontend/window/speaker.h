#pragma once
// The PC speaker through SDL's audio. Included by the window front-end only.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>

#include "host/alsa_quiet.h"

namespace mv::window {

constexpr int kAudioRate = 48000;
constexpr int16_t kSpeakerAmplitude = 6000;

// The PC speaker: a square wave at the tone's frequency while it sounds.
class Speaker {
 public:
  explicit Speaker(bool verbose) : verbose_(verbose) {}
  ~Speaker() {
    if (device_) SDL_CloseAudioDevice(device_);
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void tone(uint32_t hz) {
    if (hz == 0 || hz >= kAudioRate / 2) {
      silence();
      return;
    }
    if (!open()) return;
    hz_.store(hz);
    SDL_PauseAudioDevice(device_, 0);
  }

  void silence() {
    hz_.store(0);
    // Paused, the device's thread sleeps instead of writing zeros.
    if (device_) SDL_PauseAudioDevice(device_, 1);
  }

 private:
  // Opened at the first tone, so a run that never sounds never touches audio.
  bool open() {
    if (device_) return true;
    if (tried_) return false;
    tried_ = true;
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return no_device();
    initialised_ = true;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Speaker::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) return no_device();
    rate_ = have.freq;
    return true;
  }

  // Without a sound device the speaker is silent; the lesson never needs it.
  bool no_device() const {
    if (verbose_)
      std::fprintf(stderr, "morvanel: no sound device (%s); the speaker stays silent\n",
                   SDL_GetError());
    return false;
  }

  static void Fill(void* self, Uint8* stream, int length) {
    auto* speaker = static_cast<Speaker*>(self);
    auto* samples = reinterpret_cast<int16_t*>(stream);
    const int count = length / int(sizeof(int16_t));
    const uint32_t hz = speaker->hz_.load();
    if (hz == 0) {
      std::fill(samples, samples + count, int16_t{0});
      return;
    }
    const double step = double(hz) / speaker->rate_;
    for (int i = 0; i < count; ++i) {
      samples[i] = speaker->phase_ < 0.5 ? kSpeakerAmplitude : int16_t(-kSpeakerAmplitude);
      speaker->phase_ += step;
      if (speaker->phase_ >= 1.0) speaker->phase_ -= 1.0;
    }
  }

  const bool verbose_;
  SDL_AudioDeviceID device_ = 0;
  bool tried_ = false;
  bool initialised_ = false;
  int rate_ = kAudioRate;
  std::atomic<uint32_t> hz_{0};
  double phase_ = 0.0;  // touched by the audio thread only
};

}  // namespace mv::window
