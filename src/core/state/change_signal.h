#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace quorvane {

// A disconnect-on-destruction link to a ChangeSignal.
class SignalConnection {
public:
    SignalConnection() = default;
    explicit SignalConnection(std::weak_ptr<bool> connected)
        : m_connected(std::move(connected)) {}
    SignalConnection(SignalConnection&&) noexcept = default;
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        if (this != &other) {
            disconnect();
            m_connected = std::move(other.m_connected);
        }
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    void disconnect() {
        if (auto flag = m_connected.lock()) *flag = false;
        m_connected.reset();
    }
    bool isConnected() const {
        const auto flag = m_connected.lock();
        return flag && *flag;
    }

private:
    std::weak_ptr<bool> m_connected;
};

// A plain callback list for providers that are not QObjects. Listeners may
// connect, disconnect or destroy the signal's owner while it is emitted.
class ChangeSignal {
public:
    [[nodiscard]] SignalConnection connect(std::function<void()> callback) {
        auto slot = std::make_shared<Slot>();
        slot->callback = std::move(callback);
        slot->connected = std::make_shared<bool>(true);
        prune();
        m_slots.push_back(slot);
        return SignalConnection(slot->connected);
    }

    void emitChange() const {
        // A snapshot: the list (and its owner) may go away during a callback.
        const auto snapshot = m_slots;
        for (const auto& slot : snapshot) {
            if (*slot->connected) slot->callback();
        }
    }

    int connectionCount() const {
        int count = 0;
        for (const auto& slot : m_slots)
            count += *slot->connected ? 1 : 0;
        return count;
    }

private:
    struct Slot {
        std::function<void()> callback;
        std::shared_ptr<bool> connected;
    };
    void prune() {
        std::erase_if(m_slots, [](const auto& slot) { return !*slot->connected; });
    }

    std::vector<std::shared_ptr<Slot>> m_slots;
};

} // namespace quorvane
