#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace quorvane {

// One sound at a time from data held in memory. Failures throw; callers that
// treat sound as optional catch them.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    virtual void setVolume(double volume) = 0;
    virtual void stop() = 0;
    // Stops nothing by itself: callers stop first when a new sound replaces the old.
    virtual void play(const QByteArray& data, const QString& contentType) = 0;
    virtual void release() = 0;
};

// Makes players. A machine without a sound device still makes them; they are silent.
class Audio {
public:
    virtual ~Audio() = default;
    virtual std::unique_ptr<AudioPlayer> createPlayer() = 0;
};

} // namespace quorvane
