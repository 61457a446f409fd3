/*
 * In-memory replacements for the platform services a test would otherwise need a desktop for. Each
 * one keeps its state and recordings in public fields, which the test reads directly, and several
 * have switches that make calls throw. `FakePlatform` owns one of each through shared pointers and
 * places them in the registry, so code under test reaches through the registry the same objects
 * the test inspects.
 */
#pragma once

#include "platform/audio.h"
#include "platform/haptics.h"
#include "platform/preference_store.h"
#include "platform/ui_host.h"
#include "platform/window_manager.h"
#include "support/fake_camera_scanner.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace quorvane::test {

class FakePreferenceStore : public PreferenceStore {
public:
    std::optional<Value> value(const QString& key) const override {
        const auto it = values.constFind(key);
        // A missing key gives an empty optional, which stays distinct from a key stored with a
        // default value.
        return it == values.cend() ? std::nullopt : std::optional<Value>(*it);
    }
    void setValue(const QString& key, const Value& value) override {
        // Throws before touching the hash, so a failed write leaves the old value readable;
        // `remove()` keeps to the same order.
        if (failWrites) throw std::runtime_error("Preference write failed");
        values.insert(key, value);
    }
    void remove(const QString& key) override {
        if (failWrites) throw std::runtime_error("Preference write failed");
        values.remove(key);
    }
    // The order is that of a hash, so tests should sort the keys before comparing them with a
    // list.
    QStringList keys() const override { return values.keys(); }

    QHash<QString, Value> values;
    bool failWrites = false;
};

class FakeWindowManager : public WindowManager {
public:
    void ensureInitialized() override {
        if (failInitialize) throw std::runtime_error("Window manager unavailable");
        initialized = true;
    }
    void setFullScreen(bool value) override {
        // A refused request leaves no trace: neither the list nor the current state changes.
        if (failFullScreen) throw std::runtime_error("Full screen refused");
        // Repeats are kept too, so asking for true twice gives two entries although the state
        // changes once.
        fullScreenRequests << value;
        fullScreen = value;
    }
    bool isFullScreen() const override { return fullScreen; }

    bool initialized = false;
    bool fullScreen = false;
    bool failInitialize = false;
    bool failFullScreen = false;
    QList<bool> fullScreenRequests;
};

class FakeUiHost : public UiHost {
public:
    // The host owns its root widget. The `QPointer` turns null when the widget is destroyed
    // elsewhere, and deleting null does nothing, so the widget isn't deleted twice.
    ~FakeUiHost() override { delete root.data(); }
    void setRootWidget(QWidget* widget) override {
        // The previous root goes first, together with its child widgets, so `window()` doesn't
        // return it afterwards.
        delete root.data();
        root = widget;
    }
    QWidget* window() const override { return root; }

    QPointer<QWidget> root;
};

// Records what the players were asked to do, in order ("volume 1",
// "stop", "play audio/wav 7806", "release").
class FakeAudio : public Audio {
public:
    std::unique_ptr<AudioPlayer> createPlayer() override {
        if (failCreate) throw std::runtime_error("No audio output");
        // Players write into this object by reference, so it must outlive every player it hands
        // out. All players share one call list, which shows their calls interleaved.
        return std::make_unique<Player>(*this);
    }

    QStringList calls;
    QList<QByteArray> played;
    bool failCreate = false;
    bool failPlay = false;

private:
    class Player : public AudioPlayer {
    public:
        explicit Player(FakeAudio& audio)
            : m_audio(audio) {}
        // The number is written in its shortest general form: 1.0 gives "volume 1" and 0.5 gives
        // "volume 0.5".
        void setVolume(double volume) override { m_audio.calls << QStringLiteral("volume %1").arg(volume); }
        void stop() override { m_audio.calls << QStringLiteral("stop"); }
        void play(const QByteArray& data, const QString& contentType) override {
            // A failing play adds to neither list, so the entries of `played` keep matching the
            // "play" lines of `calls` one to one.
            if (m_audio.failPlay) throw std::runtime_error("Playback failed");
            m_audio.calls << QStringLiteral("play %1 %2").arg(contentType).arg(data.size());
            m_audio.played << data;
        }
        void release() override { m_audio.calls << QStringLiteral("release"); }

    private:
        FakeAudio& m_audio;
    };
};

class FakeHaptics : public Haptics {
public:
    void heavyImpact() override { impacts << QStringLiteral("heavy"); }
    void mediumImpact() override { impacts << QStringLiteral("medium"); }
    void lightImpact() override { impacts << QStringLiteral("light"); }
    void selectionClick() override { impacts << QStringLiteral("selection"); }
    QStringList impacts;
};

// Installs fresh fakes into the process-wide registry for one test and
// removes them afterwards.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();

    // These initializers run before the constructor body, which can therefore hand finished fakes
    // to the registry.
    std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeUiHost> uiHost = std::make_shared<FakeUiHost>();
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::shared_ptr<FakeHaptics> haptics = std::make_shared<FakeHaptics>();
    std::shared_ptr<FakeCameraScanner> camera = std::make_shared<FakeCameraScanner>();
};

} // namespace quorvane::test
