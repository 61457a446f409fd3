/*
 * Plays the scanner's feedback sounds through QtAudio, which must not throw even on a machine
 * without sound output, then feeds it data it has to reject with invalid_argument.
 */
#include "platform/linux/qt_audio.h"

#include "features/sales/presentation/barcode_feedback_sounds.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quorvane;

TEST(QtAudio, PlaysAToneOrStaysSilentWithoutADevice) {
    QtAudio audio;
    auto player = audio.createPlayer();
    player->setVolume(1.0);
    EXPECT_NO_THROW(player->play(BarcodeFeedbackSounds::successWav(), "audio/wav"));
    EXPECT_NO_THROW(player->play(BarcodeFeedbackSounds::errorWav(), "audio/wav"));
    player->stop();
    player->release();
}

TEST(QtAudio, RefusesDataItCannotPlay) {
    QtAudio audio;
    auto player = audio.createPlayer();
    QByteArray truncated = BarcodeFeedbackSounds::successWav().left(100);
    QByteArray eightBit = BarcodeFeedbackSounds::successWav();
    // Byte 34 of a standard WAV header is the low byte of the bits-per-sample field, so the header
    // now announces 8-bit samples.
    eightBit[34] = 8;
    for (const QByteArray& data : {QByteArray("not a sound"), truncated, eightBit})
        EXPECT_THROW(player->play(data, "audio/wav"), std::invalid_argument);
    EXPECT_THROW(player->play(BarcodeFeedbackSounds::successWav(), "audio/mpeg"), std::invalid_argument);
}
