#pragma once

#include "platform/audio.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::sdl {

// The sound device of the desktop: SDL2_mixer, playing Ogg Vorbis and WAV files. Effects are decoded whole,
// streams read from their file while they play. Finished sounds are noticed by polling in update(), so no
// callback ever runs on the mixer's thread. SDL_mixer is one device per process: open one at a time.
// None when the system has no sound output.
std::unique_ptr<AudioDevice> openSdlAudio(const Directories& dirs);

// The sound drivers for SDL to try, comma-separated, when nobody named one: none for SDL's own choice, which
// is right where the system has a sound card. Without one only a sound server can play: the drivers that go
// to the card (ALSA, whose device watcher holds the program's exit up to a tenth of a second even when it
// opened nothing, OSS, sndio) and those that play to no one are left out; empty when no driver is left.
std::optional<std::string> soundDriverChoice(const std::vector<std::string>& available, bool soundCard);

} // namespace platform::sdl
