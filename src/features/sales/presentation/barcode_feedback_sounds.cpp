/*
 * Builds two sine tones as WAV data in memory and plays them through one audio player, and gives a
 * two-step vibration for a failed scan. The play methods fetch their shared tone and hand it to
 * play, which does nothing without a player. Exceptions from the player are caught at each call,
 * so callers need no handling of their own.
 */
#include "features/sales/presentation/barcode_feedback_sounds.h"

#include "platform/audio.h"
#include "platform/haptics.h"

#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace quorvane {

namespace {

constexpr int kSampleRate = 44100;
const QString kWavType = QStringLiteral("audio/wav");

void put16(QByteArray& out, qsizetype at, quint16 value) {
    qToLittleEndian(value, reinterpret_cast<uchar*>(out.data() + at));
}
void put32(QByteArray& out, qsizetype at, quint32 value) {
    qToLittleEndian(value, reinterpret_cast<uchar*>(out.data() + at));
}

} // namespace

BarcodeFeedbackSounds::BarcodeFeedbackSounds(Audio* audio) {
    if (!audio) return;
    try {
        m_player = audio->createPlayer();
        if (m_player) m_player->setVolume(1.0);
    } catch (...) {
        // A player that came up but refused the volume still plays.
    }
}

BarcodeFeedbackSounds::~BarcodeFeedbackSounds() {
    dispose();
}

void BarcodeFeedbackSounds::playSuccess() {
    play(successWav());
}

void BarcodeFeedbackSounds::playError() {
    play(errorWav());
}

// Safe to call twice: the second call finds m_player empty and returns. The destructor calls it
// too, so an exception from release must not get out.
void BarcodeFeedbackSounds::dispose() {
    // Cleared first, so a play during the release finds no player.
    std::unique_ptr<AudioPlayer> player = std::move(m_player);
    if (!player) return;
    try {
        player->release();
    } catch (...) {
    }
}

void BarcodeFeedbackSounds::play(const QByteArray& wav) {
    if (!m_player) return;
    try {
        // Set again for each tone, since the constructor's attempt may have failed.
        m_player->setVolume(1.0);
        m_player->stop();
        m_player->play(wav, kWavType);
    } catch (...) {
    }
}

const QByteArray& BarcodeFeedbackSounds::successWav() {
    static const QByteArray wav = buildWavMonoSine(88, 988, 0.58);
    return wav;
}

const QByteArray& BarcodeFeedbackSounds::errorWav() {
    static const QByteArray wav = buildWavMonoSine(240, 185, 0.68);
    return wav;
}

QByteArray BarcodeFeedbackSounds::buildWavMonoSine(int durationMs, double frequencyHz, double amplitude) {
    // At 44100 samples a second, 88 ms gives 3880.8, rounded to 3881 samples. A negative duration
    // gives 0 samples and a bare header.
    const qsizetype n =
        std::max<qsizetype>(0, qsizetype(std::round(durationMs * double(kSampleRate) / 1000.0)));
    QByteArray out(44 + 2 * n, '\0');
    out.replace(0, 4, "RIFF");
    // The RIFF size leaves out the first 8 bytes: 44 + 2n in all, so 36 + 2n here.
    put32(out, 4, quint32(36 + 2 * n));
    out.replace(8, 8, "WAVEfmt ");
    put32(out, 16, 16);
    put16(out, 20, 1);
    put16(out, 22, 1);
    put32(out, 24, kSampleRate);
    put32(out, 28, kSampleRate * 2);
    put16(out, 32, 2);
    put16(out, 34, 16);
    out.replace(36, 4, "data");
    put32(out, 40, quint32(2 * n));

    // Raised-cosine edges keep the speaker from clicking.
    const qsizetype fade = std::max<qsizetype>(8, qsizetype(std::round(n * 0.12)));
    constexpr double pi = std::numbers::pi;
    for (qsizetype i = 0; i < n; ++i) {
        double envelope = 1.0;
        if (i < fade) {
            envelope = (1 - std::cos(pi * double(i) / double(fade))) / 2;
        } else if (i > n - fade - 1) {
            envelope = (1 - std::cos(pi * double(n - i - 1) / double(fade))) / 2;
        }
        const double value = std::round(amplitude * 32767 * envelope *
                                        std::sin(2 * pi * frequencyHz * double(i) / kSampleRate));
        // The clamp matters for amplitudes above 1, which would otherwise leave the 16-bit range.
        put16(out, 44 + 2 * i, quint16(qint16(std::clamp(value, -32768.0, 32767.0))));
    }
    return out;
}

TimerHandle barcodeScanErrorHaptic(Haptics* haptics, Scheduler& scheduler) {
    if (!haptics) return {};
    haptics->heavyImpact();
    // The callback keeps the raw pointer, so haptics must outlive the returned handle's pending
    // pulse.
    return scheduler.singleShot(std::chrono::milliseconds(55), [haptics] { haptics->mediumImpact(); });
}

} // namespace quorvane
