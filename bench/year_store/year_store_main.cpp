// Writes a shop after a year of trade into a data folder, for trying the
// programs on a real-sized store and for the screen benchmarks.

#include "year_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <exception>

using namespace quorvane::bench;

// Turns the command line into a YearStoreOptions, hands it to writeYearStore and prints the
// database files it reports. Bad arguments and exceptions from the writer end with exit code 1 and
// a message on stderr, so stdout carries results only.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a year of trade (both editions) into DATA_DIR; start the programs with "
                       "QUORVANE_DATA_DIR=DATA_DIR and sign in as Owner with PIN 1234."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("DATA_DIR"), QStringLiteral("the data folder to write"));
    const QCommandLineOption productsOnly(QStringLiteral("products-only"),
                                          QStringLiteral("the catalogue, staff and tables, without history"));
    const QCommandLineOption edition(QStringLiteral("edition"),
                                     QStringLiteral("retail, restaurant or both (default)"),
                                     QStringLiteral("edition"), QStringLiteral("both"));
    const QCommandLineOption products(QStringLiteral("products"), QStringLiteral("products (50000)"),
                                      QStringLiteral("n"));
    const QCommandLineOption sales(QStringLiteral("sales"), QStringLiteral("closed sales (100000)"),
                                   QStringLiteral("n"));
    parser.addOptions({productsOnly, edition, products, sales});
    parser.process(app);
    // showHelp ends the process, so the first() below always has exactly one argument to read.
    if (parser.positionalArguments().size() != 1) parser.showHelp(1);

    YearStoreOptions options;
    options.dataDir = QDir(parser.positionalArguments().first()).absolutePath();
    options.history = !parser.isSet(productsOnly);
    const QString chosen = parser.value(edition);
    if (chosen != QLatin1String("both") && chosen != QLatin1String("retail") &&
        chosen != QLatin1String("restaurant")) {
        std::fprintf(stderr, "--edition must be retail, restaurant or both\n");
        return 1;
    }
    // Each edition is switched off only when the other is named, so "both", also the default,
    // leaves the two on. The check above must come first, or a misspelt edition would count as
    // both.
    options.retail = chosen != QLatin1String("restaurant");
    options.restaurant = chosen != QLatin1String("retail");
    bool ok = true;
    // A count below 1 becomes 1; text that is not a number clears ok.
    if (parser.isSet(products)) options.products = qMax(1, parser.value(products).toInt(&ok));
    // Skipped once ok is false, because a valid sales number would set it back to true and hide
    // the bad products value.
    if (ok && parser.isSet(sales)) {
        // Outgoings in the year's proportion, so a small shop is not buried in expenses.
        const YearStoreOptions year;
        options.sales = qMax(0, parser.value(sales).toInt(&ok));
        // With 2000 sales this gives 5000 * 2000 / 100000 = 100 expenses. The product is taken in
        // 64 bits since it would overflow an int from 429497 sales on; the division rounds down,
        // so fewer than 20 sales give none.
        options.expenses = int(qint64(year.expenses) * options.sales / year.sales);
    }
    if (!ok) {
        std::fprintf(stderr, "--products and --sales take a number\n");
        return 1;
    }
    try {
        const YearStoreSummary summary = writeYearStore(options);
        for (const QString& file : summary.databaseFiles)
            std::printf("%s\n", qPrintable(file));
        std::printf("%lld rows in %.1f s; sign in as %s with PIN %s\n", summary.rows, summary.seconds,
                    kYearStoreOwner, kYearStorePin);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "year_store: %s\n", e.what());
        return 1;
    }
    return 0;
}
