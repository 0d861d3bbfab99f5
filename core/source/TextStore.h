#pragma once

#include <array>
#include <cstddef>
#include <memory_resource>
#include <string_view>
#include <vector>

namespace zort {

// The texts of one query result, each held once however many of its values carry it. Cleared
// for the next result, the store keeps a little memory, so that the small results of a batch of
// forms are held without asking the heap for any; whatever a large result took beyond that
// goes back.
class TextStore
{
public:
    TextStore();
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;

    // The store's copy of `text`, made where the text first comes; it stays in place until
    // clear().
    std::string_view hold(std::string_view text);
    // Lets every text go.
    void clear();
    // How many different texts are held.
    std::size_t size() const { return m_count; }

private:
    struct Slot
    {
        std::size_t hash = 0;
        std::string_view text; // no data: a free slot
    };
    // Open addressing over a power of two of slots, at most half of them taken.
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::array<std::byte, 8 * 1024> m_firstBytes;
    std::pmr::monotonic_buffer_resource m_bytes;

    void grow();
};

} // namespace zort
