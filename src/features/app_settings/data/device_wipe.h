#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quorvane {

class AppScope;
class PreferenceStore;

// Preference keys that belong to the data on this device (the signed-in
// member, sale numbering per business); device settings such as theme,
// language or printer are not among them and survive a wipe.
bool isDataPreferenceKey(const QString& key);
void clearDataPreferences(PreferenceStore& store);

// Erases every business and what hangs off it on this device, signs out,
// forgets the chosen business, the data preferences and the stored pictures,
// and reopens the database afresh. Any failure reaches the caller.
QCoro::Task<void> wipeUserDataStores(AppScope& scope);

// Erases one business and what hangs off it, signs its member out and
// forgets it as the chosen business and its preferences; other businesses
// stay as they are. Any failure reaches the caller with the data kept.
QCoro::Task<void> wipeBusinessFromDevice(AppScope& scope, QString businessId);

} // namespace quorvane
