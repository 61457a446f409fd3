/*
 * Plays WAV data held in memory on the default output. play() checks the type, parses the header
 * into a format and samples, readies a sink for that format and lets it pull the samples from
 * m_buffer, so the call returns while the sound is still running. Bad data throws; a missing
 * device or an unsupported format is passed over in silence.
 */
#include "platform/linux/qt_audio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QtEndian>

#include <optional>
#include <stdexcept>

namespace quorvane {

namespace {

constexpr qsizetype kHeaderSize = 44;

struct Pcm {
    QAudioFormat format;
    QByteArray samples;
};

// The canonical 44-byte header only; anything else is refused.
std::optional<Pcm> parseWav(const QByteArray& data) {
    // The size test comes first because the reads below use fixed offsets up to byte 43. Eight
    // bytes from offset 8 cover both the "WAVE" mark and the "fmt " chunk name.
    if (data.size() < kHeaderSize || !data.startsWith("RIFF") || data.mid(8, 8) != "WAVEfmt ") return {};
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const quint16 encoding = qFromLittleEndian<quint16>(bytes + 20);
    const quint16 channels = qFromLittleEndian<quint16>(bytes + 22);
    const quint32 rate = qFromLittleEndian<quint32>(bytes + 24);
    const quint16 bits = qFromLittleEndian<quint16>(bytes + 34);
    const quint32 size = qFromLittleEndian<quint32>(bytes + 40);
    if (encoding != 1 || bits != 16 || channels == 0 || data.mid(36, 4) != "data") return {};
    // The sample size in the header must fit what follows it: 1044 bytes of data allow at most
    // 1000. Bytes after the samples are ignored.
    if (qsizetype(size) > data.size() - kHeaderSize) return {};
    Pcm pcm;
    pcm.format.setSampleRate(int(rate));
    pcm.format.setChannelCount(channels);
    pcm.format.setSampleFormat(QAudioFormat::Int16);
    pcm.samples = data.mid(kHeaderSize, size);
    return pcm;
}

class QtAudioPlayer : public AudioPlayer {
public:
    void setVolume(double volume) override {
        // Kept for sinks made later, as a new one starts at full volume.
        m_volume = volume;
        if (m_sink) m_sink->setVolume(volume);
    }

    void stop() override {
        if (m_sink) m_sink->stop();
    }

    void play(const QByteArray& data, const QString& contentType) override {
        if (contentType != QLatin1String("audio/wav")) throw std::invalid_argument("Unsupported sound type");
        auto pcm = parseWav(data);
        if (!pcm) throw std::invalid_argument("Unreadable sound data");
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(pcm->format)) return;
        // A sink's format is fixed at creation, so another format needs a new sink.
        if (!m_sink || m_sink->format() != pcm->format) {
            m_sink = std::make_unique<QAudioSink>(device, pcm->format);
            m_sink->setVolume(m_volume);
        }
        // The sink must let go of the buffer before its data changes, and QBuffer takes new data
        // only while closed.
        m_sink->stop();
        m_buffer.close();
        m_buffer.setData(pcm->samples);
        m_buffer.open(QIODevice::ReadOnly);
        m_sink->start(&m_buffer);
    }

    void release() override {
        if (m_sink) m_sink->stop();
        // The next play() builds a new sink, with the volume still held in m_volume.
        m_sink.reset();
        m_buffer.close();
    }

private:
    double m_volume = 1.0;
    QBuffer m_buffer; // outlives the sink, which reads from it
    std::unique_ptr<QAudioSink> m_sink;
};

} // namespace

std::unique_ptr<AudioPlayer> QtAudio::createPlayer() {
    return std::make_unique<QtAudioPlayer>();
}

} // namespace quorvane
