/*
 * Checks the scan feedback of a sale: two generated WAV tones, the object that plays them, and a
 * two-step vibration for errors. The tone tests read the bytes back through small little-endian
 * readers and compare header fields, silence at both ends and peak level. The playback tests run
 * against a fake audio platform and compare its recorded calls, so the order of volume, stop and
 * play is part of what they pin down. The haptic test moves a fake scheduler by hand, so it waits
 * for no real time.
 */
#include "features/sales/presentation/barcode_feedback_sounds.h"

#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/fake_scheduler.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace quorvane;
using namespace std::chrono_literals;

namespace {

// Skips the 44 header bytes, then two bytes per sample: index 3 reads bytes 50 and 51. The
// conversion gives the same value on a big-endian host. Callers must keep the index inside the
// data.
qint16 sampleAt(const QByteArray& wav, qsizetype index) {
    return qFromLittleEndian<qint16>(reinterpret_cast<const uchar*>(wav.constData()) + 44 + 2 * index);
}
quint32 u32At(const QByteArray& wav, qsizetype at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(wav.constData()) + at);
}
quint16 u16At(const QByteArray& wav, qsizetype at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(wav.constData()) + at);
}

struct ToneCase {
    const char* name;
    const QByteArray& (*wav)();
    qsizetype bytes;
    quint32 dataBytes;
    int peakLimit;
};

class ToneData : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneData, IsACompleteMonoWavThatStartsAndEndsSilentAndStaysUnderItsAmplitude) {
    const ToneCase& tone = GetParam();
    const QByteArray& wav = tone.wav();
    ASSERT_EQ(wav.size(), tone.bytes);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u32At(wav, 4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32At(wav, 16), 16u);
    EXPECT_EQ(u16At(wav, 20), 1); // PCM
    EXPECT_EQ(u16At(wav, 22), 1); // mono
    EXPECT_EQ(u32At(wav, 24), 44100u);
    // Byte rate: 44100 samples a second at two bytes each.
    EXPECT_EQ(u32At(wav, 28), 88200u);
    EXPECT_EQ(u16At(wav, 32), 2);
    EXPECT_EQ(u16At(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(u32At(wav, 40), tone.dataBytes);

    // Two bytes a sample: 7762 data bytes give 3881 samples, so the last index is 3880.
    const qsizetype samples = tone.dataBytes / 2;
    EXPECT_EQ(sampleAt(wav, 0), 0);
    EXPECT_EQ(sampleAt(wav, samples - 1), 0);
    int peak = 0;
    for (qsizetype i = 0; i < samples; ++i)
        peak = std::max(peak, std::abs(int(sampleAt(wav, i))));
    EXPECT_LE(peak, tone.peakLimit);
    // A tone, not silence: the middle reaches close to the amplitude.
    EXPECT_GT(peak, tone.peakLimit * 9 / 10);
    // Built once: every call hands back the same bytes.
    EXPECT_EQ(tone.wav().constData(), wav.constData());
}

INSTANTIATE_TEST_SUITE_P(
    Tones, ToneData,
    ::testing::Values(ToneCase{"success", &BarcodeFeedbackSounds::successWav, 7806, 7762, 19005},
                      ToneCase{"error", &BarcodeFeedbackSounds::errorWav, 21212, 21168, 22282}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToneBuilder, FadesOverAtLeastEightSamples) {
    // 1 ms is 44 samples; 12 % would fade over 5, the floor makes it 8. At a
    // quarter of the rate sample 4 sits on a crest, halfway up the fade.
    const QByteArray wav = BarcodeFeedbackSounds::buildWavMonoSine(1, 44100.0 / 16, 1.0);
    ASSERT_EQ(wav.size(), 44 + 2 * 44);
    // The wave repeats after 16 samples, so sample 4 is at its peak, and the fade there is 4/8,
    // giving 32767 / 2. A 5-sample fade would let 4/5 of full scale through.
    EXPECT_NEAR(sampleAt(wav, 4), 32767 / 2.0, 1.0);
    EXPECT_EQ(sampleAt(wav, 0), 0);
    EXPECT_EQ(sampleAt(wav, 43), 0);
    // No duration leaves the header alone, with no samples after it.
    EXPECT_EQ(BarcodeFeedbackSounds::buildWavMonoSine(0, 988, 0.5).size(), 44);
}

TEST(FeedbackSounds, EachPlayStopsThePreviousSoundAtFullVolume) {
    test::FakePlatform platform;
    BarcodeFeedbackSounds sounds(platform.audio.get());
    sounds.playSuccess();
    sounds.playError();
    // The first volume call comes from the constructor; each play then sets the volume, stops and
    // starts, in that order.
    EXPECT_EQ(platform.audio->calls, QStringList({"volume 1", "volume 1", "stop", "play audio/wav 7806",
                                                  "volume 1", "stop", "play audio/wav 21212"}));
    EXPECT_EQ(platform.audio->played.value(1), BarcodeFeedbackSounds::errorWav());
}

TEST(FeedbackSounds, IsSilentAfterDisposeAndWithoutAPlayer) {
    test::FakePlatform platform;
    {
        BarcodeFeedbackSounds sounds(platform.audio.get());
        sounds.dispose();
        sounds.playSuccess();
        sounds.playError();
        // Disposing again, and the destructor after it, must not release the player a second time.
        sounds.dispose();
    }
    EXPECT_EQ(platform.audio->calls, QStringList({"volume 1", "release"}));

    platform.audio->calls.clear();
    // Neither a player that cannot be created nor a null audio platform may crash or record a
    // call.
    platform.audio->failCreate = true;
    BarcodeFeedbackSounds broken(platform.audio.get());
    broken.playSuccess();
    BarcodeFeedbackSounds none(nullptr);
    none.playError();
    EXPECT_TRUE(platform.audio->calls.isEmpty());
}

TEST(FeedbackSounds, AFailingPlaybackIsSwallowed) {
    test::FakePlatform platform;
    platform.audio->failPlay = true;
    BarcodeFeedbackSounds sounds(platform.audio.get());
    EXPECT_NO_THROW(sounds.playSuccess());
    EXPECT_NO_THROW(sounds.playError());
}

TEST(ErrorHaptic, GivesAHeavyPulseAtOnceAndAMediumOne55MsLater) {
    test::FakeHaptics haptics;
    test::FakeClock clock;
    test::FakeScheduler scheduler(clock);
    // The handle must be kept, since destroying it cancels the second pulse.
    TimerHandle pending = barcodeScanErrorHaptic(&haptics, scheduler);
    EXPECT_EQ(haptics.impacts, QStringList({"heavy"}));
    scheduler.advance(54ms);
    EXPECT_EQ(haptics.impacts, QStringList({"heavy"}));
    scheduler.advance(1ms);
    EXPECT_EQ(haptics.impacts, QStringList({"heavy", "medium"}));

    // A screen that closes in between drops the handle: no late pulse.
    haptics.impacts.clear();
    { TimerHandle dropped = barcodeScanErrorHaptic(&haptics, scheduler); }
    scheduler.advance(100ms);
    EXPECT_EQ(haptics.impacts, QStringList({"heavy"}));

    EXPECT_FALSE(barcodeScanErrorHaptic(nullptr, scheduler).isActive());
}

} // namespace
