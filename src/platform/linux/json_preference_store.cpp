/*
 * Keeps preferences in memory and mirrors them to one JSON file. The constructor reads the file
 * once; from then on lookups are served from m_values, and each change builds a changed copy,
 * writes all of it out and then swaps it in. A failed write throws and leaves the cached values as
 * they were. Lookups and changes take the same non-recursive mutex, so one must not call another
 * while holding it.
 */
#include "platform/linux/json_preference_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <stdexcept>

namespace quorvane {

namespace {

QJsonObject encode(const PreferenceStore::Value& value) {
    QJsonObject entry;
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                entry["type"] = "bool";
                entry["value"] = v;
            } else if constexpr (std::is_same_v<T, qint64>) {
                // Kept as text: a JSON number loses integers beyond 2^53.
                entry["type"] = "int";
                entry["value"] = QString::number(v);
            } else if constexpr (std::is_same_v<T, double>) {
                entry["type"] = "double";
                entry["value"] = v;
            } else if constexpr (std::is_same_v<T, QString>) {
                entry["type"] = "string";
                entry["value"] = v;
            } else {
                // The last branch takes what is left of the variant, the string list; a new kind
                // needs a branch before it and a match in decode().
                entry["type"] = "stringList";
                entry["value"] = QJsonArray::fromStringList(v);
            }
        },
        value);
    return entry;
}

// Tag and JSON type must agree, else the entry is refused: type "int" with the text "42" gives 42,
// but with the number 42, the text "4x" or a value beyond 64 bits it gives nothing.
std::optional<PreferenceStore::Value> decode(const QJsonObject& entry) {
    const QString type = entry.value("type").toString();
    const QJsonValue v = entry.value("value");
    if (type == "bool" && v.isBool()) return PreferenceStore::Value(v.toBool());
    if (type == "int" && v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok) return PreferenceStore::Value(n);
    }
    if (type == "double" && v.isDouble()) return PreferenceStore::Value(v.toDouble());
    if (type == "string" && v.isString()) return PreferenceStore::Value(v.toString());
    if (type == "stringList" && v.isArray()) {
        QStringList list;
        for (const auto& item : v.toArray())
            list << item.toString();
        return PreferenceStore::Value(list);
    }
    return std::nullopt;
}

} // namespace

JsonPreferenceStore::JsonPreferenceStore(QString filePath)
    : m_filePath(std::move(filePath)) {
    load();
}

void JsonPreferenceStore::load() {
    QFile file(m_filePath);
    // A file that cannot be opened, such as one not yet written, leaves the store empty; so does
    // invalid JSON, since the parsed object is then empty.
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject values = root.value("values").toObject();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // Entries that do not decode are skipped one by one; being absent from the cache, they are
        // not written back by the next save.
        if (auto decoded = decode(it.value().toObject())) m_values.insert(it.key(), *decoded);
    }
}

// Runs under the caller's lock and must not take m_mutex itself.
void JsonPreferenceStore::save(const QHash<QString, Value>& values) const {
    QJsonObject encoded;
    for (auto it = values.begin(); it != values.end(); ++it)
        encoded.insert(it.key(), encode(it.value()));
    QJsonObject root;
    root["version"] = 1;
    root["values"] = encoded;

    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("Cannot write preferences");
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // commit() also fails when the write above went wrong, so this one result covers both.
    if (!file.commit()) throw std::runtime_error("Cannot write preferences");
}

std::optional<PreferenceStore::Value> JsonPreferenceStore::value(const QString& key) const {
    QMutexLocker locker(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.cend()) return std::nullopt;
    return *it;
}

void JsonPreferenceStore::setValue(const QString& key, const Value& value) {
    QMutexLocker locker(&m_mutex);
    QHash<QString, Value> next = m_values;
    next.insert(key, value);
    save(next); // the cache changes only once the file holds the value
    m_values = std::move(next);
}

void JsonPreferenceStore::remove(const QString& key) {
    QMutexLocker locker(&m_mutex);
    // An absent key returns before save(), sparing a rewrite of the file.
    if (!m_values.contains(key)) return;
    QHash<QString, Value> next = m_values;
    next.remove(key);
    save(next);
    m_values = std::move(next);
}

QStringList JsonPreferenceStore::keys() const {
    QMutexLocker locker(&m_mutex);
    // QHash keeps no order, so callers cannot rely on one here.
    return m_values.keys();
}

} // namespace quorvane
