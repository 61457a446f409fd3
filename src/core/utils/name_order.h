#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace quorvane {

// Sorts positions by the names nameAt(position) gives, in plain code-unit
// order (a shorter name before a longer one it begins), equal names keeping
// the order given. The positions are sorted as small keys of the names'
// first eight code units, and the names themselves read only for pairs
// those leave equal: a year's catalogue sorted by name as whole records
// took most of a page's opening.
template <typename NameAt>
void sortByPlainName(std::vector<qsizetype>& positions, NameAt nameAt) {
    struct Key {
        quint64 head[2];
        qsizetype at;
        qsizetype order;
    };
    std::vector<Key> keys;
    keys.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const QString& name = nameAt(positions[i]);
        Key key{{0, 0}, positions[i], qsizetype(i)};
        for (qsizetype c = 0; c < std::min<qsizetype>(name.size(), 8); ++c)
            key.head[c / 4] |= quint64(name.at(c).unicode()) << (48 - 16 * (c % 4));
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        const int byName = nameAt(a.at).compare(nameAt(b.at));
        return byName != 0 ? byName < 0 : a.order < b.order;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        positions[i] = keys[i].at;
}

} // namespace quorvane
