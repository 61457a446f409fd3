/*
 * Chooses which device row this terminal numbers its sales with, builds sale numbers from that
 * device's code and sequence, and settles codes or numbers that two terminals both hold. The
 * chosen device's id sits in the preference store while the rows sit in SQLite, so each lookup
 * starts from the remembered id and must cope with its row being gone. A new sale needs a device
 * first, then its next free number. When rows arrive from elsewhere, a clash of codes has to be
 * settled before a clash of sale numbers, because a sale moves only once its device has a
 * different code.
 */
#include "core/database/sale_numbering.h"

#include "core/database/app_database.h"
#include "core/database/sql/sql_connection.h"
#include "core/utils/uuid.h"
#include "platform/preference_store.h"

#include <QSet>

#include <variant>

namespace quorvane {

namespace {

// The rowid settles rows created at the same moment, so the oldest device is the same one on each
// read.
const QString kFirstRegisteredFirst = QStringLiteral("created_at ASC, rowid ASC");

// A missing value, or one that is not a bool, counts as not restored.
bool isRestoredLocally(const PreferenceStore& preferences, const QString& businessId) {
    const auto stored = preferences.value(restoredBusinessPreferenceKey(businessId));
    if (!stored) return false;
    const bool* restored = std::get_if<bool>(&*stored);
    return restored && *restored;
}

// Devices of other terminals reach a business only from the server: by a
// restore or a pull. A business that never took either holds its own only.
bool mayHoldOtherTerminalsDevices(SqlConnection& connection, const PreferenceStore& preferences,
                                  const QString& businessId) {
    // The preference answers without a query. The cursor covers a business that was never restored
    // here but has pulled from the server.
    if (isRestoredLocally(preferences, businessId)) return true;
    return connection
        .selectOne(
            QStringLiteral("SELECT 1 FROM sync_states WHERE business_id = ? AND last_pulled_cursor > 0"),
            {businessId})
        .has_value();
}

// The preference is not part of the SQL transaction: after a rollback the id can name a row that
// does not exist, which is why readers look the row up again.
void rememberDevice(PreferenceStore& preferences, const QString& businessId, const QString& deviceId) {
    preferences.setString(numberingDevicePreferenceKey(businessId), deviceId);
}

std::optional<BusinessDevice> deviceById(SqlConnection& connection, const BusinessDevicesTable& devices,
                                         const QString& id) {
    // An empty id means nothing is remembered, so no query is made.
    if (id.isEmpty()) return std::nullopt;
    return devices.selectOne(connection, QStringLiteral("id = ?"), {id});
}

// The number of a "T<n>" code with n > 0; a sign and leading zeros are allowed.
std::optional<qint64> deviceNumber(const QString& code) {
    // For example " t007 " becomes "T007" and gives 7.
    const QString normalized = code.trimmed().toUpper();
    if (!normalized.startsWith(QLatin1Char('T'))) return std::nullopt;
    const QString rest = normalized.mid(1);
    qsizetype digitsFrom = 0;
    // The sign stays in the text that is parsed: "T+3" gives 3, while "T-3" parses as -3 and is
    // dropped by the check for positive values. A bare "T" or "T+" stops at the size check.
    if (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-'))) digitsFrom = 1;
    if (digitsFrom >= rest.size()) return std::nullopt;
    // Checked by hand because toLongLong skips surrounding spaces, which would let "T 5" through
    // as 5.
    for (qsizetype i = digitsFrom; i < rest.size(); ++i) {
        const QChar ch = rest.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
    }
    bool ok = false;
    // A number too large for 64 bits clears ok, so such a code counts as having no number.
    const qint64 value = rest.toLongLong(&ok, 10);
    if (!ok || value <= 0) return std::nullopt;
    return value;
}

} // namespace

// Stored under this key across runs: with a changed prefix the terminal would no longer find its
// device and would choose again.
QString numberingDevicePreferenceKey(const QString& businessId) {
    return QStringLiteral("quorvane_numbering_device_") + businessId;
}

QString restoredBusinessPreferenceKey(const QString& businessId) {
    return QStringLiteral("quorvane_restored_business_") + businessId;
}

namespace sale_numbering {

QString rememberedDeviceId(const PreferenceStore& preferences, const QString& businessId) {
    const auto stored = preferences.value(numberingDevicePreferenceKey(businessId));
    if (!stored) return {};
    const QString* id = std::get_if<QString>(&*stored);
    return id ? *id : QString();
}

BusinessDevice ensureDefaultDeviceForBusiness(SqlConnection& connection, const BusinessDevicesTable& devices,
                                              PreferenceStore& preferences, const QDateTime& now,
                                              const QString& businessId) {
    // The remembered row is used as it is; a missing one (rolled back, or
    // wiped) is no error and the choice starts over.
    if (auto remembered = deviceById(connection, devices, rememberedDeviceId(preferences, businessId)))
        return *remembered;

    const QList<BusinessDevice> existing =
        devices.select(connection, QStringLiteral("business_id = ?"), {businessId}, kFirstRegisteredFirst);
    BusinessDevice device;
    if (existing.isEmpty()) {
        device = createBusinessDevice(connection, devices, now, businessId, QStringLiteral("T1"));
    } else if (!mayHoldOtherTerminalsDevices(connection, preferences, businessId)) {
        // The list is ordered by creation, so this is the oldest device.
        device = existing.first();
    } else {
        // Once rows came from the server, a device not remembered here may be
        // another terminal's: numbering with it too would give its sale
        // numbers twice, and the other terminal could not store those sales.
        QStringList codes;
        // With T1 and T2 already stored, the new device becomes T3.
        for (const BusinessDevice& row : existing)
            codes.append(row.deviceCode);
        device = createBusinessDevice(connection, devices, now, businessId, nextDeviceCode(codes));
    }
    // Later calls return early with this device, so the choice is made once for as long as its row
    // exists.
    rememberDevice(preferences, businessId, device.id);
    return device;
}

// Codes are compared by number, so "T01" also takes 1. For T1, T3 and "BAR" the result is T2: gaps
// are filled before the count goes on.
QString nextDeviceCode(const QStringList& codes) {
    QSet<qint64> taken;
    for (const QString& code : codes) {
        if (const auto number = deviceNumber(code)) taken.insert(*number);
    }
    qint64 next = 1;
    while (taken.contains(next))
        ++next;
    return QStringLiteral("T%1").arg(next);
}

BusinessDevice createBusinessDevice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                    const QDateTime& now, const QString& businessId, const QString& code) {
    BusinessDevice device;
    device.id = generateUuid();
    device.businessId = businessId;
    device.deviceCode = code;
    device.createdAt = now;
    device.syncStatus = QStringLiteral("pending");
    auto companion = BusinessDevicesCompanion::insert(businessId, code, now);
    // The id is set here so that the returned device and the stored row share it; the row is not
    // read back.
    companion.id = device.id;
    devices.insert(connection, companion);
    return device;
}

// Counts per device id, not per code, so a device whose code changes continues its sequence. A
// highest sequence of 41 gives 42, and gaps below the highest are not refilled.
qint64 nextSaleSequence(SqlConnection& connection, const QString& businessId, const QString& deviceId) {
    const auto row = connection.selectOne(QStringLiteral("SELECT device_sequence FROM sales "
                                                         "WHERE business_id = ? AND device_id = ? "
                                                         "ORDER BY device_sequence DESC LIMIT 1"),
                                          {businessId, deviceId});
    if (!row) return 1;
    return row->value(0).toLongLong() + 1;
}

SaleNumber nextFreeSaleNumber(SqlConnection& connection, const QString& businessId,
                              const BusinessDevice& device) {
    // If the device's highest sequence is 4 and numbers 5 and 6 under its code are held by other
    // sales, the loop ends at 7. Sequence and text move together, since both are handed back for
    // the sale.
    SaleNumber next{nextSaleSequence(connection, businessId, device.id), {}};
    next.text = formatSaleNumber(device.deviceCode, next.sequence);
    // One probe of the number's unique index each; a run of taken numbers is
    // crossed once, the device's sequence is past it afterwards.
    while (
        connection.selectOne(QStringLiteral("SELECT 1 FROM sales WHERE business_id = ? AND sale_number = ?"),
                             {businessId, next.text})) {
        ++next.sequence;
        next.text = formatSaleNumber(device.deviceCode, next.sequence);
    }
    return next;
}

QString formatSaleNumber(const QString& deviceCode, qint64 sequence) {
    // rightJustified pads but does not cut by default, so 100000 keeps its six digits and cannot
    // fall together with a shorter number.
    return QStringLiteral("QV-") + deviceCode.trimmed().toUpper() + QLatin1Char('-') +
           QString::number(sequence).rightJustified(5, QLatin1Char('0'));
}

// Only reads: the oldest device is returned as a fallback without being remembered, so asking for
// it does not make this terminal number with it.
std::optional<BusinessDevice> preferredDevice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                              const PreferenceStore& preferences, const QString& businessId) {
    if (auto remembered = deviceById(connection, devices, rememberedDeviceId(preferences, businessId)))
        return remembered;
    const QList<BusinessDevice> oldest =
        devices.select(connection, QStringLiteral("business_id = ?"), {businessId}, kFirstRegisteredFirst, 1);
    if (oldest.isEmpty()) return std::nullopt;
    return oldest.first();
}

BusinessDevice ensureLocalDevice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                 PreferenceStore& preferences, const QDateTime& now,
                                 const QString& businessId, const QString& deviceCode) {
    // Normalised before the lookup, so "t1" finds the row stored as "T1" instead of adding a
    // second one.
    const QString code = deviceCode.trimmed().toUpper();
    if (auto existing = devices.selectOne(connection, QStringLiteral("business_id = ? AND device_code = ?"),
                                          {businessId, code})) {
        // A server that lost its data may name the code of another
        // terminal's row: numbering with that row too would give its numbers
        // twice, so a terminal that has a device of its own keeps it.
        if (auto own = deviceById(connection, devices, rememberedDeviceId(preferences, businessId));
            own && own->id != existing->id && own->businessId == businessId)
            return *own;
        // Reached when the terminal has no other device of its own in this business, so it takes
        // over the row found.
        rememberDevice(preferences, businessId, existing->id);
        return *existing;
    }
    // No row has the code: the new one becomes the numbering device, in place of any remembered
    // before.
    BusinessDevice device;
    device.id = generateUuid();
    device.businessId = businessId;
    device.deviceCode = code;
    device.createdAt = now;
    device.syncStatus = QStringLiteral("pending");
    auto companion = BusinessDevicesCompanion::insert(businessId, code, now);
    companion.id = device.id;
    companion.syncStatus = device.syncStatus;
    devices.insert(connection, companion);
    rememberDevice(preferences, businessId, device.id);
    return device;
}

std::optional<QString> yieldCodeHeldTwice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                          const PreferenceStore& preferences, const QString& businessId,
                                          const QString& otherId, const QString& code,
                                          const QDateTime& otherCreatedAt) {
    // The arriving row is excluded by id, so receiving the same device again is not taken for a
    // clash.
    const std::optional<BusinessDevice> own =
        devices.selectOne(connection, QStringLiteral("business_id = ? AND device_code = ? AND id != ?"),
                          {businessId, code, otherId});
    // A row this terminal does not number with is left to its own terminal.
    if (!own || own->id != rememberedDeviceId(preferences, businessId)) return std::nullopt;
    // Whole seconds are compared, so times that differ by less fall through to the id comparison.
    const qint64 ownAt = own->createdAt.toSecsSinceEpoch();
    const qint64 otherAt = otherCreatedAt.toSecsSinceEpoch();
    // Created at 100 against 200, this device keeps its code; at 100 each, it keeps it only with
    // the smaller id.
    if (ownAt < otherAt || (ownAt == otherAt && own->id < otherId)) return std::nullopt;

    // The contested code is in the list from the start, so it cannot be handed out again.
    QStringList codes{code};
    for (const BusinessDevice& row :
         devices.select(connection, QStringLiteral("business_id = ?"), {businessId}))
        codes.append(row.deviceCode);
    const QString moved = nextDeviceCode(codes);
    // The update trigger marks the row to be sent: the other terminals learn
    // the new code and can store both rows.
    connection.execute(QStringLiteral("UPDATE business_devices SET device_code = ? WHERE id = ?"),
                       {moved, own->id});
    // Only the code changed. The remembered id still points to this row, so the preference needs
    // no update.
    return moved;
}

bool yieldNumberHeldTwice(SqlConnection& connection, const BusinessDevicesTable& devices,
                          const PreferenceStore& preferences, const QString& businessId,
                          const QString& saleNumber, const QString& saleId) {
    if (saleNumber.isEmpty()) return false;
    const auto held = connection.selectOne(
        QStringLiteral(
            "SELECT id, device_id, device_code, device_sequence FROM sales WHERE business_id = ? AND "
            "sale_number = ? AND id != ? LIMIT 1"),
        {businessId, saleNumber, saleId});
    if (!held) return false;
    const QString deviceId = held->value(1).toString();
    // The empty check matters: a terminal with no remembered device would otherwise match a sale
    // that has no device.
    if (deviceId.isEmpty() || deviceId != rememberedDeviceId(preferences, businessId)) return false;
    const std::optional<BusinessDevice> own = deviceById(connection, devices, deviceId);
    // Still numbering with that code: the other device is the one to yield.
    if (!own || own->deviceCode == held->value(2).toString()) return false;
    // A sale QV-T1-00042 whose device now has code T3 becomes QV-T3-00042; its sequence column
    // stays 42.
    connection.execute(
        QStringLiteral("UPDATE sales SET device_code = ?, sale_number = ? WHERE id = ?"),
        {own->deviceCode, formatSaleNumber(own->deviceCode, held->value(3).toLongLong()), held->value(0)});
    return true;
}

} // namespace sale_numbering

QFuture<BusinessDevice> AppDatabase::ensureLocalBusinessDevice(const QString& businessId,
                                                               const QString& deviceCode) {
    // The strings are captured by copy because the work may run after the caller's references are
    // gone.
    return run([this, businessId, deviceCode](SqlConnection& connection) {
        return sale_numbering::ensureLocalDevice(connection, m_businessDevices, preferenceStore(),
                                                 m_clock.now(), businessId, deviceCode);
    });
}

QFuture<std::optional<BusinessDevice>>
AppDatabase::preferredBusinessDeviceForSync(const QString& businessId) {
    return run([this, businessId](SqlConnection& connection) {
        return sale_numbering::preferredDevice(connection, m_businessDevices, preferenceStore(), businessId);
    });
}

// From then on, a terminal with no remembered device adds one of its own beside the stored ones
// instead of adopting the oldest.
void AppDatabase::markBusinessAsRestoredLocally(const QString& businessId) {
    preferenceStore().setBool(restoredBusinessPreferenceKey(businessId), true);
}

} // namespace quorvane
