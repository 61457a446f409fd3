#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace quorvane {

// A picked logo that cannot be stored within the logo size limit: more than
// 12 MiB, bytes over the limit that are no image, or an image still over
// the limit once a side is down to 128 pixels.
class LogoTooLargeException : public std::runtime_error {
public:
    explicit LogoTooLargeException(qint64 sourceBytes);
    qint64 sourceBytes() const { return m_sourceBytes; }

private:
    qint64 m_sourceBytes;
};

inline constexpr qint64 kLogoMaxBytes = 524288;
inline constexpr qint64 kLogoMaxSourceBytes = 12582912;
inline constexpr int kLogoMaxSide = 1024;
inline constexpr int kProductImageMaxSide = 1200;

struct CompressedLogo {
    QByteArray bytes;
    QString extension; // ".png" or ".jpg"
};

// Logos go on receipts and travel to the server: at most 1024 pixels a side
// and 512 KiB, PNG when transparent, else JPEG. Throws LogoTooLargeException.
CompressedLogo compressBusinessLogoFile(const QByteArray& bytes);

// Product images at most 1200 pixels a side, JPEG of quality 70. Bytes that
// do not decode come back unchanged.
QByteArray compressProductImage(const QByteArray& bytes);

// The new length of `side` when the longer of the two becomes 1200.
int scaledDimension(int side, int otherSide);

// Store a picked picture in the application's folders under a new name and
// give its path relative to the support directory; the path is only given
// once the file is written. File system errors throw std::runtime_error.
QString persistBusinessLogo(const QString& pickedFile);
QString persistProductImage(const QString& pickedFile);

} // namespace quorvane
