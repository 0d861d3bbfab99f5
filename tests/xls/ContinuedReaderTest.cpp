#include "xls/ContinuedReader.h"

#include "xls/CodePage.h"

#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace zort::xls;

namespace {

// The characters of one string as one record or CONTINUE fragment holds them: 8-bit (every
// unit below 0x100) or UTF-16.
struct Piece
{
    bool wide = false;
    std::vector<char16_t> units;
};

// The text the pieces make, worked out one character at a time with the plain UTF-8 writer:
// a surrogate pair joined (also across fragments), a surrogate without its other half U+FFFD.
// As the reader has it, a high surrogate waits on past 8-bit characters for a low one.
std::string decodedPlainly(const std::vector<Piece> &pieces)
{
    std::string text;
    char16_t high = 0;
    for (const Piece &piece : pieces) {
        for (const char16_t u : piece.units) {
            if (!piece.wide) {
                appendUtf8(text, u);
                continue;
            }
            if (high != 0) {
                const char32_t first = std::exchange(high, 0);
                if (u >= 0xDC00 && u <= 0xDFFF) {
                    appendUtf8(text, 0x10000 + ((first - 0xD800) << 10) + (u - 0xDC00));
                    continue;
                }
                appendUtf8(text, 0xFFFD);
            }
            if (u >= 0xD800 && u <= 0xDBFF)
                high = u;
            else
                appendUtf8(text, u); // a lone low surrogate comes out as U+FFFD
        }
    }
    if (high != 0)
        appendUtf8(text, 0xFFFD);
    return text;
}

std::size_t unitCount(const std::vector<Piece> &pieces)
{
    std::size_t count = 0;
    for (const Piece &piece : pieces)
        count += piece.units.size();
    return count;
}

// A record body laid out as a writer splits a string: optionally a fragment of other fields
// first (`filler` bytes), then the character count and the string's flags, the first piece's
// characters, and one fragment for each further piece, each starting with its width flag.
// After the characters comes the marker 0xBEEF, in the last fragment or in one of its own.
struct Body
{
    std::vector<std::vector<std::byte>> storage;
    std::vector<Fragment> fragments;
};

constexpr std::uint16_t kMarker = 0xBEEF;

Body layOut(const std::vector<Piece> &pieces, std::size_t filler, bool markerApart)
{
    Body body;
    const auto add = [&](std::vector<std::byte> &bytes, unsigned value) {
        bytes.push_back(static_cast<std::byte>(value & 0xFF));
    };
    if (filler > 0)
        body.storage.emplace_back(filler, std::byte {0x55});
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::vector<std::byte> &bytes = body.storage.emplace_back();
        if (i == 0) {
            add(bytes, static_cast<unsigned>(unitCount(pieces)));
            add(bytes, static_cast<unsigned>(unitCount(pieces) >> 8));
        }
        add(bytes, pieces[i].wide ? 0x01 : 0x00);
        for (const char16_t u : pieces[i].units) {
            add(bytes, u);
            if (pieces[i].wide)
                add(bytes, u >> 8u);
        }
    }
    if (markerApart)
        body.storage.emplace_back();
    add(body.storage.back(), kMarker);
    add(body.storage.back(), kMarker >> 8);
    std::size_t offset = 4;
    for (const auto &bytes : body.storage) {
        body.fragments.push_back({bytes, offset});
        offset += bytes.size() + 4;
    }
    return body;
}

// Reads the string back, decoded and skipped, and checks that the reader stops right before the
// marker both ways.
void expectReadBack(const std::vector<Piece> &pieces, std::size_t filler, bool markerApart)
{
    const Body body = layOut(pieces, filler, markerApart);
    const std::string expected = decodedPlainly(pieces);
    for (const bool decode : {true, false}) {
        SCOPED_TRACE(decode ? "decoded" : "skipped");
        ContinuedReader in(body.fragments, 0x00FC);
        in.skip(filler, "filler");
        const std::uint16_t count = in.u16("count");
        ASSERT_EQ(count, unitCount(pieces));
        if (decode)
            EXPECT_EQ(in.unicodeString(count), expected);
        else
            in.skipUnicodeString(count);
        EXPECT_EQ(in.u16("marker"), kMarker);
        EXPECT_TRUE(in.atEnd());
    }
}

std::string describe(const std::vector<Piece> &pieces)
{
    std::string text;
    char hex[8];
    for (const Piece &piece : pieces) {
        text += piece.wide ? "| wide:" : "| 8-bit:";
        for (const char16_t u : piece.units) {
            std::snprintf(hex, sizeof hex, " %04X", unsigned {u});
            text += hex;
        }
        text += ' ';
    }
    return text;
}

// Hand-picked strings for what each way through the reader has to get right.
TEST(ContinuedReaderChars, KnownCasesReadAsTheyShould)
{
    struct Case
    {
        const char *what;
        std::vector<Piece> pieces;
        const char *utf8;
    };
    const std::vector<Case> cases = {
            {"8-bit ASCII", {{false, {'F', 'o', 'r', 'm', ' ', '1', '0'}}}, "Form 10"},
            {"8-bit Latin-1, eight at a time and one by one",
             {{false, {'c', 'a', 'f', 0xE9, ' ', 'n', 'o', 0xEB, 'l', 0xFF}}},
             "caf\xC3\xA9 no\xC3\xABl\xC3\xBF"},
            {"a Cyrillic word four at a time",
             {{true, {0x421, 0x443, 0x43C, 0x43C, 0x430}}},
             "Сумма"},
            {"Cyrillic and spaces mixed",
             {{true, {0x420, 0x430, 0x437, 0x434, 0x435, 0x43B, ' ', '1', ',', ' ', 0x2116}}},
             "Раздел 1, №"},
            {"a pair whole", {{true, {'a', 0xD83D, 0xDE00, 'b'}}}, "a😀b"},
            {"a pair split across fragments",
             {{true, {'a', 0xD83D}}, {true, {0xDE00, 'b'}}},
             "a😀b"},
            {"lone surrogates",
             {{true, {0xDC00, 'x', 0xD800, 'y', 0xD800, 0xD800, 0xDFFF}}},
             "\xEF\xBF\xBDx\xEF\xBF\xBDy\xEF\xBF\xBD\xF0\x90\x8F\xBF"},
            {"a high surrogate at the very end", {{true, {0x42F, 0xDBFF}}}, "Я\xEF\xBF\xBD"},
            {"a high surrogate waits on past 8-bit characters",
             {{true, {0xD800}}, {false, {'a', 'b'}}},
             "ab\xEF\xBF\xBD"},
            {"the width changes at each fragment",
             {{false, {'x', 'y'}}, {true, {0x416}}, {false, {'z'}}},
             "xyЖz"},
            {"a fragment holding only its flag",
             {{true, {0x44F}}, {false, {}}, {true, {0x451}}},
             "яё"},
            {"characters starting at a fragment boundary", {{false, {}}, {true, {0x44E}}}, "ю"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(decodedPlainly(c.pieces), c.utf8); // the reference itself
        for (const std::size_t filler : {0, 3})
            for (const bool markerApart : {false, true})
                expectReadBack(c.pieces, filler, markerApart);
    }
}

// Kinds of UTF-16 units, drawn in runs so that whole words and mixed stretches both occur.
struct UnitKind
{
    const char *what;
    char16_t first;
    char16_t last;
};

constexpr UnitKind kWideKinds[] = {
        {"ASCII", 0x20, 0x7E},
        {"Cyrillic", 0x400, 0x4FF},
        {"Latin-1", 0x80, 0xFF},
        {"other below U+0800", 0x100, 0x7FF},
        {"three bytes below the surrogates", 0x800, 0xD7FF},
        {"three bytes above the surrogates", 0xE000, 0xFFFF},
        {"high surrogate", 0xD800, 0xDBFF},
        {"low surrogate", 0xDC00, 0xDFFF},
};

constexpr UnitKind kNarrowKinds[] = {
        {"ASCII", 0x00, 0x7F},
        {"upper half", 0x80, 0xFF},
};

template<std::size_t N>
void addRun(std::vector<char16_t> &units, const UnitKind (&kinds)[N], std::mt19937 &random)
{
    const UnitKind &kind = kinds[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
    std::uniform_int_distribution<unsigned> unit(kind.first, kind.last);
    const auto length = std::uniform_int_distribution<int>(1, 9)(random);
    for (int i = 0; i < length; ++i)
        units.push_back(static_cast<char16_t>(unit(random)));
}

// Strings of up to five fragments of random units, pairs now and then split between two
// fragments, compared with the plain decoding; decoded and skipped both must end at the same
// place. Lengths up to tens of units cover the four-at-a-time paths and what they leave over.
TEST(ContinuedReaderChars, GeneratedStringsMatchAPlainDecoding)
{
    std::mt19937 random(20261212);
    for (int trial = 0; trial < 6000; ++trial) {
        std::vector<Piece> pieces(std::uniform_int_distribution<std::size_t>(1, 5)(random));
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            Piece &piece = pieces[i];
            piece.wide = random() % 3 != 0;
            const int runs = std::uniform_int_distribution<int>(0, 6)(random);
            for (int r = 0; r < runs; ++r) {
                if (piece.wide)
                    addRun(piece.units, kWideKinds, random);
                else
                    addRun(piece.units, kNarrowKinds, random);
            }
            if (i > 0 && piece.wide && pieces[i - 1].wide && random() % 4 == 0) {
                pieces[i - 1].units.push_back(0xD83D);
                piece.units.insert(piece.units.begin(), 0xDCA1);
            }
        }
        if (pieces.back().units.empty())
            pieces.back().units.push_back(u'.'); // the last fragment's flag is read only so
        const std::size_t filler = random() % 2 == 0 ? 0 : 5;
        const bool markerApart = random() % 2 == 0;
        SCOPED_TRACE(describe(pieces));
        expectReadBack(pieces, filler, markerApart);
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace
