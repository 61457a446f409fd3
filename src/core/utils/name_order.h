#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace quorvane {

// Sorts positions by the names nameAt(position) gives, in plain code-unit
// order (a shorter name before a longer one it begins), equal names keeping
// the order given. The positions are sorted as small keys of the names'
// first sixteen code units, and the names themselves read only for pairs
// those leave equal: a year's catalogue sorted by name as whole records
// took most of a page's opening, and its names share long beginnings.
template <typename Positions, typename NameAt>
void sortByPlainName(Positions& positions, NameAt nameAt) {
    constexpr qsizetype kUnits = 16;
    struct Key {
        quint64 head[kUnits / 4];
        qsizetype at;
        qsizetype order;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(positions.size()));
    for (qsizetype i = 0; i < qsizetype(positions.size()); ++i) {
        const QString& name = nameAt(positions[i]);
        Key key{{}, positions[i], i};
        for (qsizetype c = 0; c < std::min<qsizetype>(name.size(), kUnits); ++c)
            key.head[c / 4] |= quint64(name.at(c).unicode()) << (48 - 16 * (c % 4));
        keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
        for (qsizetype word = 0; word < kUnits / 4; ++word) {
            if (a.head[word] != b.head[word]) return a.head[word] < b.head[word];
        }
        const int byName = nameAt(a.at).compare(nameAt(b.at));
        return byName != 0 ? byName < 0 : a.order < b.order;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        positions[qsizetype(i)] = keys[i].at;
}

} // namespace quorvane
