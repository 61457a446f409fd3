#pragma once

#include "platform/audio.h"

namespace quorvane {

// Plays 16-bit PCM WAV data through the default sound output; silent when the
// machine has none.
class QtAudio : public Audio {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override;
};

} // namespace quorvane
