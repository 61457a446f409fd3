#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvane::test {

// Reads a PDF back with poppler's tools, which share no code with Qt's writer.
class PdfTools {
public:
    explicit PdfTools(const QByteArray& pdf);
    QString run(const QString& tool, QStringList args) const;
    QString text() const;          // pdftotext -layout
    QString info() const;          // pdfinfo
    QString fonts() const;         // pdffonts
    int pages() const;             // "Pages:" of pdfinfo
    QString pageSize() const;      // "Page size:" of pdfinfo, e.g. "842 x 595 pts (A4)"
    QStringList pageTexts() const; // pdftotext per page
    QImage image(int dpi) const;   // the first page drawn by pdftoppm

    struct Word {
        QString text;
        QRectF box; // points, from the top left of the page
        int page = 0;
    };
    QList<Word> words() const; // pdftotext -bbox

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace quorvane::test
