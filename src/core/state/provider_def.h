#pragma once

#include "core/state/live_source.h"

#include <memory>

namespace quorvane {

class AppScope;

// A provider's definition: its name and how a scope builds its one instance.
// Definitions are constants declared by the feature that owns them; a scope
// keys its instances by the definition's address, so each is defined once,
// in a .cpp, and declared `extern` in its header.
template <typename T>
class ProviderDef {
public:
    using Value = T;
    using Create = std::shared_ptr<T> (*)(AppScope&);

    constexpr ProviderDef(const char* name, Create create)
        : m_name(name)
        , m_create(create) {}
    ProviderDef(const ProviderDef&) = delete;
    ProviderDef& operator=(const ProviderDef&) = delete;

    const char* name() const { return m_name; }
    std::shared_ptr<T> create(AppScope& scope) const { return m_create(scope); }

private:
    const char* m_name;
    Create m_create;
};

// Live sources keyed by an argument (see Family).
template <typename Arg, typename T>
using FamilyDef = ProviderDef<Family<Arg, T>>;

} // namespace quorvane
