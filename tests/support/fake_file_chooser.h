#pragma once

#include "platform/file_chooser.h"

#include <QStringList>

#include <exception>
#include <optional>

namespace quorvane::test {

// A save dialog that answers what the test set: a path, a cancel (none) or a failure.
class FakeFileChooser : public FileChooser {
public:
    std::optional<QString> saveLocation(const QString& suggestedName, const QString&, QWidget*) override {
        suggested << suggestedName;
        if (failure) std::rethrow_exception(failure);
        return answer;
    }
    std::optional<QString> answer;
    std::exception_ptr failure;
    QStringList suggested;
};

} // namespace quorvane::test
