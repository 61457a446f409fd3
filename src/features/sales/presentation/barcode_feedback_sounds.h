#pragma once

#include "core/state/scheduler.h"

#include <QByteArray>

#include <memory>

namespace quorvane {

class Audio;
class AudioPlayer;
class Haptics;

// The short tones of the sale screens: a high blip when a product goes into
// the cart, a low buzz when it does not. Each screen owns one player; a new
// tone cuts the previous one off. Sound is a nicety: every failure is
// swallowed and the sale goes on.
class BarcodeFeedbackSounds {
public:
    // Without audio (nullptr) the player stays silent.
    explicit BarcodeFeedbackSounds(Audio* audio);
    ~BarcodeFeedbackSounds();
    BarcodeFeedbackSounds(const BarcodeFeedbackSounds&) = delete;
    BarcodeFeedbackSounds& operator=(const BarcodeFeedbackSounds&) = delete;

    void playSuccess();
    void playError();
    // Lets the player go; later plays do nothing.
    void dispose();

    // Built once per run and shared by every player.
    static const QByteArray& successWav();
    static const QByteArray& errorWav();
    // A mono 16-bit 44.1 kHz WAV file of a sine tone with soft edges.
    static QByteArray buildWavMonoSine(int durationMs, double frequencyHz, double amplitude);

private:
    void play(const QByteArray& wav);

    std::unique_ptr<AudioPlayer> m_player;
};

// A heavy pulse now and a medium one 55 ms later. Without haptics (nullptr)
// nothing happens. Dropping the handle cancels the second pulse.
[[nodiscard]] TimerHandle barcodeScanErrorHaptic(Haptics* haptics, Scheduler& scheduler);

} // namespace quorvane
