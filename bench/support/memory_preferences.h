#pragma once

// Preferences kept in memory, for benchmarks that start the sync engine
// without a data folder.

#include "platform/preference_store.h"

#include <QMap>

namespace quorvane::bench {

class MemoryPreferences : public PreferenceStore {
public:
    std::optional<Value> value(const QString& key) const override {
        const auto it = m_values.find(key);
        return it == m_values.end() ? std::nullopt : std::optional<Value>(*it);
    }
    void setValue(const QString& key, const Value& value) override { m_values.insert(key, value); }
    void remove(const QString& key) override { m_values.remove(key); }
    QStringList keys() const override { return m_values.keys(); }

private:
    QMap<QString, Value> m_values;
};

} // namespace quorvane::bench
