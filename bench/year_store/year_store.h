#pragma once

// A shop after a year of trade, written into a data folder the programs start
// on (QUORVANE_DATA_DIR): both editions' databases made by the program's own
// schema and onboarding, then filled in one bulk transaction each.

#include <QString>
#include <QStringList>

namespace quorvane::bench {

struct YearStoreOptions {
    QString dataDir;
    bool history = true; // false: the catalogue, staff and tables only ("products only")
    bool retail = true;
    bool restaurant = true;
    int products = 50'000;
    int categories = 40;
    int sales = 100'000;
    int itemsPerSale = 3;
    int days = 365;
    int customers = 2'000;
    int expenses = 5'000;
    int manualAdjustments = 5'000;
    int restaurantTables = 30;
    int openOrders = 36;
    quint32 seed = 2026;
};

// Who can sign in, with their PINs (the owner's is the fallback owner PIN's default).
struct YearStoreStaff {
    const char* name;
    const char* role;
    const char* pin;
    bool restaurantOnly;
};
inline constexpr YearStoreStaff kYearStoreStaff[] = {
    {"Owner", "admin", "1234", false},          {"Mona Manager", "manager", "1111", false},
    {"Carl Cashier", "cashier", "2222", false}, {"Wendy Waiter", "waiter", "3333", true},
    {"Kim Kitchen", "kitchen", "4444", true},
};
inline constexpr const char* kYearStoreOwner = "Owner";
inline constexpr const char* kYearStorePin = "1234";
inline constexpr const char* kYearStoreBusinessName = "Year Market";

struct YearStoreSummary {
    QStringList databaseFiles;
    qint64 rows = 0;
    double seconds = 0;
};

// Writes the store; a database file already in the folder is replaced.
YearStoreSummary writeYearStore(const YearStoreOptions& options);

// A store kept between benchmark runs under $QUORVANE_BENCH_STORES (or
// ./bench-stores): written on first use, reused while its options match.
// Fewer products than the year's make a small shop's catalogue beside it.
QString cachedYearStore(bool history, int products = YearStoreOptions().products);

} // namespace quorvane::bench
