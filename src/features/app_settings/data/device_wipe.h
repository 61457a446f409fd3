#pragma once

#include <QStringList>

#include <qcoro/qcorotask.h>

namespace quorvane {

class AppScope;
class PreferenceStore;

// The device's own settings among our "quorvane_" keys: look, language,
// full screen, printer, receipt layout, scan feedback and usage statistics.
extern const QStringList kKeptDevicePreferenceKeys;

// Removes every "quorvane_" key but the device settings above, and the
// legacy server address key; keys of others stay.
void clearQuorvaneDataPreferences(PreferenceStore& store);

// Erases every business and what hangs off it on this device, signs out,
// forgets the chosen business, the data preferences and the stored pictures,
// and reopens the database afresh. The steps run in that order; the first
// failure stops the wipe there and reaches the caller.
QCoro::Task<void> wipeQuorvaneUserDataStores(AppScope& scope);

// Erases one business and what hangs off it, signs its member out and
// forgets it as the chosen business and its preferences; other businesses
// stay as they are. Any failure reaches the caller with the data kept.
QCoro::Task<void> wipeBusinessFromDevice(AppScope& scope, QString businessId);

} // namespace quorvane
