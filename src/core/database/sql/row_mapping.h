#pragma once

#include <QList>

#include <tuple>

namespace quorvane {

namespace detail {

template <typename Entity, typename Row, typename T>
struct SameField {
    T Entity::*to;
    T Row::*from;
    void apply(Entity& entity, const Row& row) const { entity.*to = row.*from; }
};

template <typename Entity, typename Row, typename T, typename U>
struct ConvertedField {
    T Entity::*to;
    U Row::*from;
    T (*convert)(const U&);
    void apply(Entity& entity, const Row& row) const { entity.*to = convert(row.*from); }
};

} // namespace detail

// One entity member filled from the row member of the same type: a field is
// never narrowed or reinterpreted on the way.
template <typename Entity, typename Row, typename T>
constexpr detail::SameField<Entity, Row, T> mapField(T Entity::*to, T Row::*from) {
    return {to, from};
}

// One entity member worked out from a row member by convert.
template <typename Entity, typename Row, typename T, typename U>
constexpr detail::ConvertedField<Entity, Row, T, U> mapField(T Entity::*to, U Row::*from,
                                                             T (*convert)(const U&)) {
    return {to, from, convert};
}

// Builds entities from a table's rows. A mapping derives from it and lists,
// in `static constexpr std::tuple fields`, each entity member with the row
// member it takes, so fields meet by name rather than by position and two of
// one type can never swap places unnoticed. Runs wherever the rows are read
// (on the reader for live lists).
template <typename Mapping, typename Entity, typename Row>
struct RowMapping {
    using EntityType = Entity;
    using RowType = Row;

    static Entity toEntity(const Row& row) {
        Entity entity{};
        std::apply([&](const auto&... field) { (field.apply(entity, row), ...); }, Mapping::fields);
        return entity;
    }

    static QList<Entity> toEntities(const QList<Row>& rows) {
        QList<Entity> entities;
        entities.reserve(rows.size());
        for (const Row& row : rows)
            entities.append(toEntity(row));
        return entities;
    }
};

} // namespace quorvane
