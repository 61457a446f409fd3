#pragma once

#include "core/database/tables/business_devices.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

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

} // namespace sale_numbering

} // namespace quorvane
