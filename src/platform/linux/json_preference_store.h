#pragma once

#include "platform/preference_store.h"

#include <QHash>
#include <QMutex>

namespace quorvane {

// Preferences kept in one JSON file, each value tagged with its kind, and
// rewritten whole through QSaveFile so a crash never leaves half a file.
class JsonPreferenceStore : public PreferenceStore {
public:
    explicit JsonPreferenceStore(QString filePath);

    std::optional<Value> value(const QString& key) const override;
    void setValue(const QString& key, const Value& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;

    QString filePath() const { return m_filePath; }

private:
    void load();
    void save(const QHash<QString, Value>& values) const;

    QString m_filePath;
    mutable QMutex m_mutex;
    QHash<QString, Value> m_values;
};

} // namespace quorvane
