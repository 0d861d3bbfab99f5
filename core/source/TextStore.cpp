#include "TextStore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace zort {

namespace {

// Slots kept when the store is cleared; a larger table goes back and is made anew.
constexpr std::size_t kKeptSlots = 1024;
constexpr std::size_t kFirstSlots = 64;

// A text's hash, eight bytes at a step: the store hashes every text of a result once, and a
// text is compared whole wherever two hashes agree.
std::size_t hashOf(std::string_view text)
{
    constexpr std::uint64_t kFactor = 0x9E3779B97F4A7C15u;
    std::uint64_t hash = text.size() * kFactor;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        hash = (std::rotl(hash, 5) ^ word) * kFactor;
    }
    if (at < text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, text.size() - at);
        hash = (std::rotl(hash, 5) ^ word) * kFactor;
    }
    // The slots are chosen by the low bits, which the high ones have mixed into.
    return static_cast<std::size_t>(hash ^ (hash >> 29) ^ (hash >> 47));
}

} // namespace

TextStore::TextStore()
    : m_bytes(m_firstBytes.data(), m_firstBytes.size())
{ }

std::string_view TextStore::hold(std::string_view text)
{
    if (text.empty())
        return std::string_view("", 0);
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const std::size_t hash = hashOf(text);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot &slot = m_slots[i];
        if (!slot.text.data()) {
            auto *copy = static_cast<char *>(m_bytes.allocate(text.size(), 1));
            std::memcpy(copy, text.data(), text.size());
            slot = {hash, std::string_view(copy, text.size())};
            ++m_count;
            return slot.text;
        }
        if (slot.hash == hash && slot.text == text)
            return slot.text;
    }
}

void TextStore::clear()
{
    if (m_slots.size() > kKeptSlots)
        m_slots = {};
    else if (m_count > 0)
        std::fill(m_slots.begin(), m_slots.end(), Slot {});
    m_count = 0;
    m_bytes.release();
}

void TextStore::grow()
{
    std::vector<Slot> slots(m_slots.empty() ? kFirstSlots : m_slots.size() * 2);
    const std::size_t mask = slots.size() - 1;
    for (const Slot &slot : m_slots) {
        if (!slot.text.data())
            continue;
        std::size_t i = slot.hash & mask;
        while (slots[i].text.data())
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    m_slots = std::move(slots);
}

} // namespace zort
