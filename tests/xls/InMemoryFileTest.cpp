// A workbook file that the platform hands over already in memory (a mapped file) is read where
// it lies, and kept for as long as something read from it needs it.
#include "CellValues.h"
#include "WorkbookBuilder.h"
#include "xls/ByteSource.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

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
