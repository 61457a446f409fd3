/*
 * Writes the PDF to a temporary directory and answers each question by running a command-line tool
 * on that file and parsing what it prints. Text, page count, page size and word boxes go through
 * run(); image() starts its own process because it needs the raw bytes instead of decoded text.
 * Each call runs the tool anew, and the file lasts as long as the object.
 */
#include "support/pdf_tools.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace quorvane::test {

PdfTools::PdfTools(const QByteArray& pdf) {
    m_path = m_dir.filePath(QStringLiteral("document.pdf"));
    // The local file object closes at the end of the constructor, which flushes the bytes before
    // any tool reads them.
    QFile file(m_path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pdf);
}

QString PdfTools::run(const QString& tool, QStringList args) const {
    QProcess process;
    args << m_path;
    // Without the dash pdftotext would write a text file beside the PDF and print nothing.
    if (tool == QLatin1String("pdftotext")) args << QStringLiteral("-");
    process.start(tool, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfTools::text() const {
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout")});
}

QString PdfTools::info() const {
    return run(QStringLiteral("pdfinfo"), {});
}

QString PdfTools::fonts() const {
    return run(QStringLiteral("pdffonts"), {});
}

QImage PdfTools::image(int dpi) const {
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), m_path});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QImage::fromData(process.readAllStandardOutput(), "PNG");
}

int PdfTools::pages() const {
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info());
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString PdfTools::pageSize() const {
    const auto match = QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]+)")).match(info());
    return match.captured(1).trimmed();
}

QStringList PdfTools::pageTexts() const {
    // pdftotext ends every page with a form feed.
    QStringList pages = text().split(QChar(u'\f'));
    // The form feed after the last page leaves an empty piece: two pages split into three. Only
    // one piece is dropped, so a blank last page still counts.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
    return pages;
}

QList<PdfTools::Word> PdfTools::words() const {
    QList<Word> words;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox")}));
    // Raised at each page element, so words on the first page get 0.
    int page = -1;
    while (!xml.atEnd()) {
        // False here may just mean the end of an element, so the loop goes on until the document
        // ends.
        if (!xml.readNextStartElement()) continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            // Reading the text moves the reader past the word, so the attributes are taken first.
            words.append({xml.readElementText(), QRectF(QPointF(x0, y0), QPointF(x1, y1)), page});
        }
    }
    return words;
}

} // namespace quorvane::test
