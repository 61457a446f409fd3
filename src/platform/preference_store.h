#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <variant>

namespace quorvane {

// A value read under a key of another kind (a text where a boolean belongs).
class PreferenceTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's key-value preference store. Values keep their kind, so a reader
// can tell a stored text from a stored boolean.
class PreferenceStore {
public:
    using Value = std::variant<bool, qint64, double, QString, QStringList>;

    virtual ~PreferenceStore() = default;

    virtual std::optional<Value> value(const QString& key) const = 0;
    // Writes are durable when the call returns; a failed write throws.
    virtual void setValue(const QString& key, const Value& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;

    // Typed reads: std::nullopt when missing, PreferenceTypeError when the
    // stored value is of another kind.
    std::optional<bool> getBool(const QString& key) const { return get<bool>(key); }
    std::optional<qint64> getInt(const QString& key) const { return get<qint64>(key); }
    std::optional<double> getDouble(const QString& key) const;
    std::optional<QString> getString(const QString& key) const { return get<QString>(key); }
    std::optional<QStringList> getStringList(const QString& key) const { return get<QStringList>(key); }

    void setBool(const QString& key, bool v) { setValue(key, Value(v)); }
    void setInt(const QString& key, qint64 v) { setValue(key, Value(v)); }
    void setDouble(const QString& key, double v) { setValue(key, Value(v)); }
    void setString(const QString& key, const QString& v) { setValue(key, Value(v)); }
    void setStringList(const QString& key, const QStringList& v) { setValue(key, Value(v)); }

private:
    template <typename T>
    std::optional<T> get(const QString& key) const {
        const auto stored = value(key);
        if (!stored) return std::nullopt;
        if (const T* typed = std::get_if<T>(&*stored)) return *typed;
        throw PreferenceTypeError("Preference '" + key.toStdString() + "' holds a value of another type");
    }
};

inline std::optional<double> PreferenceStore::getDouble(const QString& key) const {
    const auto stored = value(key);
    if (!stored) return std::nullopt;
    if (const double* d = std::get_if<double>(&*stored)) return *d;
    throw PreferenceTypeError("Preference '" + key.toStdString() + "' holds a value of another type");
}

} // namespace quorvane
