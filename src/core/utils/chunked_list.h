#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace quorvane {

// A list held in chunks that its copies share. A copy costs one pointer per
// chunk, and changing, adding or removing a row copies only the chunk that
// holds it (if another copy still shares that chunk), so a list of 50,000
// records patched after each sale does not copy the other 49,999 while the
// screens hold the previous version. Readers index and iterate it as a
// list; those that derive something per row can skip chunks that are the
// same object as before (sameChunk).
template <typename T, qsizetype ChunkSize = 512>
class ChunkedList {
    static_assert(ChunkSize > 0);

public:
    using value_type = T;
    using size_type = qsizetype;
    using Chunk = QList<T>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return (*m_chunks)[m_chunk].at(m_offset); }
        pointer operator->() const { return &**this; }
        const_iterator& operator++() {
            if (++m_offset == (*m_chunks)[m_chunk].size()) {
                ++m_chunk;
                m_offset = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const {
            return m_chunk == other.m_chunk && m_offset == other.m_offset;
        }

    private:
        friend class ChunkedList;
        const_iterator(const std::vector<Chunk>* chunks, size_t chunk, qsizetype offset)
            : m_chunks(chunks)
            , m_chunk(chunk)
            , m_offset(offset) {}
        const std::vector<Chunk>* m_chunks = nullptr;
        size_t m_chunk = 0;
        qsizetype m_offset = 0;
    };
    using iterator = const_iterator;

    ChunkedList() = default;
    ChunkedList(std::initializer_list<T> rows) {
        for (const T& row : rows)
            append(row);
    }
    explicit ChunkedList(const QList<T>& rows) {
        for (const T& row : rows)
            append(row);
    }

    qsizetype size() const { return m_ends.empty() ? 0 : m_ends.back(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_ends.empty(); }
    bool empty() const { return isEmpty(); }

    const T& at(qsizetype i) const {
        Q_ASSERT(i >= 0 && i < size());
        const size_t chunk = chunkOf(i);
        return m_chunks[chunk].at(i - startOf(chunk));
    }
    const T& operator[](qsizetype i) const { return at(i); }
    const T& first() const { return m_chunks.front().first(); }
    const T& last() const { return m_chunks.back().last(); }

    const_iterator begin() const { return const_iterator(&m_chunks, 0, 0); }
    const_iterator end() const { return const_iterator(&m_chunks, m_chunks.size(), 0); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The rows as one plain list, for a screen that sorts or keeps them.
    QList<T> toList() const {
        QList<T> rows;
        rows.reserve(size());
        for (const Chunk& chunk : m_chunks)
            rows.append(chunk);
        return rows;
    }

    // The chunks in order; every one holds at least one row.
    qsizetype chunkCount() const { return qsizetype(m_chunks.size()); }
    const Chunk& chunk(qsizetype c) const { return m_chunks[size_t(c)]; }
    // Chunks that are one object hold the same rows: a reader can keep what it
    // made of them.
    static bool sameChunk(const Chunk& a, const Chunk& b) {
        return a.size() == b.size() && a.constData() == b.constData();
    }
    // Every chunk is the other's: the same rows without reading one.
    bool isSharedWith(const ChunkedList& other) const {
        return m_chunks.size() == other.m_chunks.size() &&
               std::equal(m_chunks.begin(), m_chunks.end(), other.m_chunks.begin(), &sameChunk);
    }

    void reserve(qsizetype rows) { m_chunks.reserve(size_t(rows / ChunkSize + 1)); }
    void clear() {
        m_chunks.clear();
        m_ends.clear();
    }

    void append(T row) {
        if (m_chunks.empty() || m_chunks.back().size() >= ChunkSize) {
            m_chunks.emplace_back().reserve(ChunkSize);
            m_ends.push_back(size());
        }
        m_chunks.back().append(std::move(row));
        ++m_ends.back();
    }

    void replace(qsizetype i, T row) {
        const size_t chunk = chunkOf(i);
        m_chunks[chunk][i - startOf(chunk)] = std::move(row);
    }

    // i == size() appends.
    void insert(qsizetype i, T row) {
        Q_ASSERT(i >= 0 && i <= size());
        if (m_chunks.empty()) {
            append(std::move(row));
            return;
        }
        // At a boundary the row joins the end of the chunk before it.
        const size_t chunk = i == 0 ? 0 : chunkOf(i - 1);
        m_chunks[chunk].insert(i - startOf(chunk), std::move(row));
        shiftEnds(chunk, 1);
        if (m_chunks[chunk].size() >= 2 * ChunkSize) split(chunk);
    }

    void remove(qsizetype i) {
        const size_t chunk = chunkOf(i);
        if (m_chunks[chunk].size() == 1) {
            m_chunks.erase(m_chunks.begin() + qsizetype(chunk));
            m_ends.erase(m_ends.begin() + qsizetype(chunk));
            shiftEnds(chunk, -1);
            return;
        }
        m_chunks[chunk].remove(i - startOf(chunk));
        shiftEnds(chunk, -1);
    }
    void removeLast() { remove(size() - 1); }

    friend bool operator==(const ChunkedList& a, const ChunkedList& b) requires std::equality_comparable<T> {
        if (a.size() != b.size()) return false;
        if (a.m_ends == b.m_ends) {
            for (size_t c = 0; c < a.m_chunks.size(); ++c) {
                if (!sameChunk(a.m_chunks[c], b.m_chunks[c]) && a.m_chunks[c] != b.m_chunks[c]) return false;
            }
            return true;
        }
        return std::equal(a.begin(), a.end(), b.begin());
    }

private:
    size_t chunkOf(qsizetype i) const {
        return size_t(std::upper_bound(m_ends.begin(), m_ends.end(), i) - m_ends.begin());
    }
    qsizetype startOf(size_t chunk) const { return chunk == 0 ? 0 : m_ends[chunk - 1]; }
    void shiftEnds(size_t from, qsizetype by) {
        for (size_t c = from; c < m_ends.size(); ++c)
            m_ends[c] += by;
    }
    // A chunk grown to twice the size becomes two, so an insert never moves
    // more than a chunk's rows.
    void split(size_t chunk) {
        Chunk& full = m_chunks[chunk];
        const qsizetype half = full.size() / 2;
        Chunk tail(std::make_move_iterator(full.begin() + half), std::make_move_iterator(full.end()));
        full.remove(half, full.size() - half);
        m_chunks.insert(m_chunks.begin() + qsizetype(chunk) + 1, std::move(tail));
        m_ends.insert(m_ends.begin() + qsizetype(chunk), startOf(chunk) + half);
    }

    std::vector<Chunk> m_chunks;
    std::vector<qsizetype> m_ends; // one past each chunk's last row, in the whole list
};

} // namespace quorvane
