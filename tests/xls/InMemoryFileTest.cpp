// A workbook file that the platform hands over already in memory (a mapped file) is read where
// it lies, and kept for as long as something read from it needs it.
#include "CellValues.h"
#include "WorkbookBuilder.h"
#include "xls/ByteReader.h"
#include "xls/ByteSource.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using namespace zort::xls;
using namespace zort::xls::testvalues;
using zort::test::WorkbookBuilder;

namespace {

// A file's bytes, offered whole or only through read(), which counts the bytes it copies.
class MemoryFile : public ByteSource
{
public:
    MemoryFile(std::vector<std::byte> bytes, bool offerWhole)
        : m_bytes(std::move(bytes))
        , m_offerWhole(offerWhole)
    { }

    std::uint64_t size() const override { return m_bytes.size(); }
    void read(std::uint64_t offset, std::span<std::byte> out) const override
    {
        std::memcpy(out.data(), m_bytes.data() + offset, out.size());
        copied += out.size();
    }
    std::span<const std::byte> inMemory() const override
    {
        return m_offerWhole ? std::span<const std::byte>(m_bytes) : std::span<const std::byte>();
    }

    mutable std::size_t copied = 0;

private:
    std::vector<std::byte> m_bytes;
    bool m_offerWhole;
};

// A form with `checks` rows of texts and results: from a few hundred rows on, its workbook
// stream is past the container's small-stream cutoff and lies in one run of sectors.
WorkbookBuilder form(std::uint16_t checks)
{
    WorkbookBuilder b;
    auto &s = b.addSheet("Контроль");
    s.setText(0, 0, "Name").setText(0, 1, "Result");
    for (std::uint16_t r = 1; r <= checks; ++r)
        s.setText(r, 0, "Проверка " + std::to_string(r)).setNumber(r, 1, r % 3);
    b.addName("T_Check", 0, area(0, 0, checks, 1));
    return b;
}

std::vector<std::vector<Cell>> rows(const Table &table)
{
    std::vector<std::vector<Cell>> all;
    for (std::size_t r = 0; r < table.rowCount(); ++r)
        all.push_back(table.values(r));
    return all;
}

TEST(InMemoryFile, IsReadWhereItLiesAndKeptWhileATableReadOnDemandNeedsIt)
{
    const auto bytes = form(400).build();
    const auto expected = rows(Workbook::fromBytes(bytes).readTable("T_Check"));
    auto file = std::make_shared<MemoryFile>(bytes, true);
    const std::weak_ptr<MemoryFile> watch = file;
    std::optional<Table> table;
    {
        const Workbook book = Workbook::open(std::move(file), "mapped.xls");
        table = book.readTable("T_Check", TextReading::OnDemand);
    }
    ASSERT_FALSE(watch.expired()); // the table's texts still lie in the file's bytes
    EXPECT_EQ(watch.lock()->copied, 0u);
    ASSERT_EQ(table->rowCount(), 400u);
    EXPECT_EQ(rows(*table), expected);
    table.reset();
    EXPECT_TRUE(watch.expired());
}

// A stream in the container's small-stream area is copied out; the file is then let go at once.
// A source that does not hold its bytes is read through read(), with the same result.
TEST(InMemoryFile, IsLetGoWhenTheStreamIsCopiedAndReadWhenNotInMemory)
{
    for (const std::uint16_t checks : {3, 400}) {
        const auto bytes = form(checks).build();
        const auto expected = rows(Workbook::fromBytes(bytes).readTable("T_Check"));
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(std::to_string(checks) + (whole ? " whole" : " read"));
            auto file = std::make_shared<MemoryFile>(bytes, whole);
            const Workbook book = Workbook::open(file, "form.xls");
            EXPECT_EQ(rows(book.readTable("T_Check", TextReading::OnDemand)), expected);
            if (whole && checks == 3) {
                EXPECT_EQ(file.use_count(), 1);
            }
            if (!whole) {
                EXPECT_GE(file->copied, bytes.size() / 2);
            }
        }
    }
}

// Damage is reported naming the file, wherever its bytes come from.
TEST(InMemoryFile, DamageIsReportedAsForAFileOnDisk)
{
    auto bytes = form(3).build();
    bytes.resize(300);
    for (const bool whole : {true, false}) {
        try {
            Workbook::open(std::make_shared<MemoryFile>(bytes, whole), "cut.xls");
            ADD_FAILURE() << "no error";
        } catch (const FormatError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt) << e.what();
            EXPECT_NE(std::string(e.what()).find("\"cut.xls\""), std::string::npos) << e.what();
        }
    }
}

} // namespace

namespace {

// A workbook whose shared-string table is over a megabyte, so that opening it scans the strings
// on a second thread while the tables asked for are read: "T" over texts spread through the
// table, "D" a small one, "Bad" whose one text refers past the table. Bare workbook records.
std::vector<std::byte> largeStringTableWorkbook()
{
    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    s.setText(0, 0, "ID").setText(0, 1, "Name").setText(0, 2, "Result");
    for (std::uint16_t r = 1; r <= 6000; ++r) {
        const std::string name = "Проверка №" + std::to_string(r) + ": " + std::string(90, 'x');
        s.setNumber(r, 0, r).setText(r, 1, name).setNumber(r, 2, r % 7 == 0 ? 1.5 : 0);
    }
    s.setText(0, 4, "Key").setText(1, 4, "P_OKUD").setText(0, 5, "Val").setText(1, 5, "0606024");
    s.setText(0, 7, "Broken");
    s.addRecord(0x00FD, zort::test::RecordBody().u16(1).u16(7).u16(15).u32(9'000'000).take());
    b.addName("T", 0, area(0, 0, 6000, 2));
    b.addName("D", 0, area(0, 4, 1, 5));
    b.addName("Bad", 0, area(0, 7, 1, 7));
    return b.buildStream();
}

// Everything a table shows, texts decoded, for comparing two readings of it.
std::vector<std::vector<Cell>> everyValue(const Table &t)
{
    std::vector<std::vector<Cell>> rows {{}};
    for (const std::string &column : t.columns)
        rows[0].push_back(text(column));
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        rows.push_back(t.values(r));
    return rows;
}

} // namespace

TEST(InMemoryFile, TablesReadWhileTheStringsAreScannedAreThoseReadLater)
{
    const auto bytes = largeStringTableWorkbook();
    const auto file = std::make_shared<MemoryFile>(bytes, true);
    const Workbook plain = Workbook::open(file, "book.xls");
    const Workbook ahead = Workbook::open(file, "book.xls", {"t", "D", "Bad", "Missing", "T"});

    for (const char *name : {"T", "D"}) {
        SCOPED_TRACE(name);
        const auto expected = everyValue(plain.readTable(name, TextReading::OnDemand));
        ASSERT_EQ(expected.size(), name == std::string("T") ? 6001u : 2u);
        // Handed over once, then read again as ever: the same both times.
        EXPECT_EQ(everyValue(ahead.readTable(name, TextReading::OnDemand)), expected);
        EXPECT_EQ(everyValue(ahead.readTable(name, TextReading::OnDemand)), expected);
        EXPECT_EQ(everyValue(ahead.readTable(name, TextReading::Decode)), expected);
    }

    // A table that cannot be read fails when asked for, exactly as without reading ahead.
    const auto failure = [](const Workbook &w, std::string_view name) -> std::string {
        try {
            w.readTable(name, TextReading::OnDemand);
        } catch (const FormatError &e) {
            return std::to_string(int(e.kind())) + e.what();
        }
        return "no error";
    };
    for (const char *name : {"Bad", "Missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failure(ahead, name), failure(plain, name));
        EXPECT_NE(failure(plain, name), "no error");
    }
}

TEST(InMemoryFile, ADamagedStringTableFailsTheOpenWhateverIsReadAhead)
{
    auto bytes = largeStringTableWorkbook();
    // The first string of the SST record claims more wide characters than the table holds.
    std::size_t at = 0;
    while (at + 4 <= bytes.size() && loadU16(bytes.data() + at) != 0x00FC)
        at += 4 + loadU16(bytes.data() + at + 2);
    ASSERT_LT(at + 4 + 8 + 3, bytes.size());
    const std::size_t first = at + 4 + 8; // record header, then the two counts
    bytes[first] = std::byte {0xFF};
    bytes[first + 1] = std::byte {0xFF};
    bytes[first + 2] = std::byte {0x01};
    const auto file = std::make_shared<MemoryFile>(bytes, true);
    const auto openError = [&file](const std::vector<std::string> &readAhead) -> std::string {
        try {
            Workbook::open(file, "book.xls", readAhead);
        } catch (const FormatError &e) {
            return std::to_string(int(e.kind())) + e.what();
        }
        return "opened";
    };
    const std::string plain = openError({});
    EXPECT_NE(plain.find("0x00FC"), std::string::npos) << plain;
    EXPECT_EQ(openError({"T", "D"}), plain);
}
