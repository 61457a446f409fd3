#pragma once

#include "core/state/notifier.h"

#include <QString>

#include <optional>

namespace quorvane {

// The business the user picked, held in memory only: none after every start.
class SelectedBusinessId : public StateNotifier<std::optional<QString>> {
    Q_OBJECT
public:
    using StateNotifier::StateNotifier;

    void set(std::optional<QString> businessId) { setState(std::move(businessId)); }
};

} // namespace quorvane
