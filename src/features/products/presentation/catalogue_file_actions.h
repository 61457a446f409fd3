#pragma once

#include "features/products/domain/product_entity.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class Clock;
class ProductRepository;
class ReportExporter;
class ShareService;

// The catalogue page's spreadsheet and stock list actions: the template,
// the two exports and the import. Each tells the user its outcome on the
// page; once the page is gone nothing more is shown.
class CatalogueFileActions : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        std::shared_ptr<ProductRepository> products;
        Clock& clock;
        std::function<bool()> mayManageProducts;
        // The file the user chose, or nothing when cancelled.
        std::function<std::optional<QString>(QWidget* parent)> pickFile;
        bool restaurant = false;
        ShareService* share = nullptr; // the registered one when null
    };

    CatalogueFileActions(Dependencies deps, QWidget* page);
    ~CatalogueFileActions() override;

    void downloadTemplate();
    // The products as the page lists them; an empty list only warns.
    void exportCsv(const QList<ProductEntity>& products, const QHash<QString, QString>& categoryNames);
    void exportPdf(const QList<ProductEntity>& products, const QHash<QString, QString>& categoryNames,
                   const QString& currencyCode);
    // False, and nothing happens, while an import runs.
    bool importCsv(const QString& businessId);
    bool isImporting() const { return m_importing; }

signals:
    // After the outcome of an import was shown (or the user cancelled).
    void importFinished();
    void exportFinished();

private:
    void finishImport();
    void importFailed(const QString& error);
    ReportExporter& exporter();

    Dependencies m_deps;
    QPointer<QWidget> m_page;
    ReportExporter* m_exporter = nullptr;
    bool m_importing = false;
};

// The desktop's file chooser for a catalogue spreadsheet.
std::optional<QString> pickCatalogueCsvFile(QWidget* parent);

} // namespace quorvane
