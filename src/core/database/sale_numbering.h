#pragma once

#include "core/database/tables/business_devices.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

class PreferenceStore;
class SqlConnection;

// The business_devices row this terminal numbers its sales with, one key per
// business; kept outside the database so it belongs to this terminal only.
QString numberingDevicePreferenceKey(const QString& businessId);
// Set once a business was restored from the cloud onto this terminal.
QString restoredBusinessPreferenceKey(const QString& businessId);

// The steps of sale numbering. They run on the worker inside the sale
// transaction, so the sequence found is still free when the sale is inserted.
namespace sale_numbering {

// The device this terminal numbers with, empty when none is remembered (or a
// value of another kind is stored under its key).
QString rememberedDeviceId(const PreferenceStore& preferences, const QString& businessId);

// This terminal's numbering device for the business, created when needed.
BusinessDevice ensureDefaultDeviceForBusiness(SqlConnection& connection, const BusinessDevicesTable& devices,
                                              PreferenceStore& preferences, const QDateTime& now,
                                              const QString& businessId);
// The lowest free "T<n>" among the codes; codes of another form are ignored.
QString nextDeviceCode(const QStringList& codes);
BusinessDevice createBusinessDevice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                    const QDateTime& now, const QString& businessId, const QString& code);
// One above the device's highest stored sequence, open orders included.
qint64 nextSaleSequence(SqlConnection& connection, const QString& businessId, const QString& deviceId);
struct SaleNumber {
    qint64 sequence = 0;
    QString text;
};
// The device's next sequence, moved on past numbers a stored sale already
// has: after a server lost its data, another terminal may have sold under the
// same code before the two met, and its sales hold this device's next numbers.
SaleNumber nextFreeSaleNumber(SqlConnection& connection, const QString& businessId,
                              const BusinessDevice& device);
// "QV-T1-00042"; six or more digits are written whole.
QString formatSaleNumber(const QString& deviceCode, qint64 sequence);

// The remembered device when its row still exists, else the oldest one.
std::optional<BusinessDevice> preferredDevice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                              const PreferenceStore& preferences, const QString& businessId);
// The device with this code (trimmed, upper-cased), inserted when missing, and
// remembered as the numbering device.
BusinessDevice ensureLocalDevice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                 PreferenceStore& preferences, const QDateTime& now,
                                 const QString& businessId, const QString& deviceCode);

// A device row of another terminal arrives with the code this terminal
// numbers with: a server that lost its data gave the code out twice. The
// older row keeps it (on both terminals alike, the earlier id on a tie); when
// that is the other one, this terminal's device takes the lowest code free
// here, so its next sales cannot meet the other's numbers. Sales made before
// keep their numbers. Gives the code taken, if any.
std::optional<QString> yieldCodeHeldTwice(SqlConnection& connection, const BusinessDevicesTable& devices,
                                          const PreferenceStore& preferences, const QString& businessId,
                                          const QString& otherId, const QString& code,
                                          const QDateTime& otherCreatedAt);

// A pulled sale carries a number one of this terminal's own sales holds,
// made under a code it has since yielded: that sale takes the code its
// device numbers with now, keeping its place in the count, and goes out
// again under it, so every store can hold both. Gives whether it moved.
bool yieldNumberHeldTwice(SqlConnection& connection, const BusinessDevicesTable& devices,
                          const PreferenceStore& preferences, const QString& businessId,
                          const QString& saleNumber, const QString& saleId);

} // namespace sale_numbering

} // namespace quorvane
