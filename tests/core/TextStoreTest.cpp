#include "source/TextStore.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zort;

namespace {

// Texts of many lengths, each different: together far more than the store keeps between
// results, in bytes and in slots.
std::vector<std::string> manyTexts(std::size_t count)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back("Раздел " + std::to_string(i) + std::string(i % 97, 'x'));
    return texts;
}

TEST(TextStore, HoldsEachTextOnceWhereItFirstPutIt)
{
    TextStore store;
    const std::vector<std::string> texts = manyTexts(5000);
    std::vector<std::string_view> held;
    for (const std::string &text : texts) {
        held.push_back(store.hold(text));
        // The same text again, from another place: the copy already held.
        EXPECT_EQ(store.hold(std::string(text)).data(), held.back().data());
    }
    EXPECT_EQ(store.size(), texts.size());
    // Nothing moved while the store grew.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(held[i], texts[i]) << i;
        EXPECT_EQ(store.hold(texts[i]).data(), held[i].data()) << i;
    }
    EXPECT_EQ(store.hold(std::string()), std::string_view());
    EXPECT_EQ(store.size(), texts.size());
}

// Cleared after a small and after a large result, the store holds the next one's texts afresh:
// none of the texts before stands in for a new one.
TEST(TextStore, ClearedItHoldsTheNextTextsAfresh)
{
    for (const std::size_t before : {std::size_t(2), std::size_t(5000)}) {
        SCOPED_TRACE(before);
        TextStore store;
        const std::vector<std::string> texts = manyTexts(before);
        for (const std::string &text : texts)
            store.hold(text);
        store.clear();
        EXPECT_EQ(store.size(), 0u);
        // Texts held before, the later first, so that their old copies are still intact.
        const std::vector<std::string> next = {texts[1], texts[0], "другой", texts[1]};
        std::vector<std::string_view> held;
        for (const std::string &text : next)
            held.push_back(store.hold(text));
        EXPECT_EQ(store.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(held.begin(), held.end()), next);
        EXPECT_EQ(held[0].data(), held[3].data());
    }
}

} // namespace
