#pragma once

#include "platform/preference_store.h"
#include "platform/ui_host.h"
#include "platform/window_manager.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace quorvane::test {

class FakePreferenceStore : public PreferenceStore {
public:
    std::optional<Value> value(const QString& key) const override {
        const auto it = values.constFind(key);
        return it == values.cend() ? std::nullopt : std::optional<Value>(*it);
    }
    void setValue(const QString& key, const Value& value) override {
        if (failWrites) throw std::runtime_error("Preference write failed");
        values.insert(key, value);
    }
    void remove(const QString& key) override {
        if (failWrites) throw std::runtime_error("Preference write failed");
        values.remove(key);
    }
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
        if (failFullScreen) throw std::runtime_error("Full screen refused");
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
    ~FakeUiHost() override { delete root.data(); }
    void setRootWidget(QWidget* widget) override {
        delete root.data();
        root = widget;
    }
    QWidget* window() const override { return root; }

    QPointer<QWidget> root;
};

// Installs fresh fakes into the process-wide registry for one test and
// removes them afterwards.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();

    std::shared_ptr<FakePreferenceStore> preferences = std::make_shared<FakePreferenceStore>();
    std::shared_ptr<FakeWindowManager> windowManager = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeUiHost> uiHost = std::make_shared<FakeUiHost>();
};

} // namespace quorvane::test
