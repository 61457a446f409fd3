#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace quorvane {

// The system's dialog for choosing where a file goes.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The path the user chose for a file of that suggested name; none when
    // the user cancelled. Failures throw.
    virtual std::optional<QString> saveLocation(const QString& suggestedName, const QString& mimeType,
                                                QWidget* parent) = 0;
};

} // namespace quorvane
