#pragma once

#include "platform/audio.h"

#include <memory>

namespace platform::sdl {

// The sound device of the desktop: SDL2_mixer, playing Ogg Vorbis and WAV files. Effects are decoded whole,
// streams read from their file while they play. Finished sounds are noticed by polling in update(), so no
// callback ever runs on the mixer's thread. SDL_mixer is one device per process: open one at a time.
// None when the system has no sound output.
std::unique_ptr<AudioDevice> openSdlAudio(const Directories& dirs);

} // namespace platform::sdl
