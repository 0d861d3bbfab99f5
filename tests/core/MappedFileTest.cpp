// A workbook file mapped for reading: its bytes as they are, and a file cut short by another
// program while mapped, which must be told and never crash the process.

#include "OddForms.h"
#include "Platform.h"
#include "TempFolder.h"
#include "source/WorkbookSource.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace zort;
using namespace zort::test;

namespace {

void writeBytes(const std::filesystem::path &path, const std::vector<std::byte> &bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(file.good());
}

std::vector<std::byte> pattern(std::size_t size)
{
    std::vector<std::byte> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::byte(i % 251 + 1); // never zero, so a page of zeros shows
    return bytes;
}

std::string connectionTo(const std::filesystem::path &path)
{
    return "DSN=DataVELT;DBQ=" + platform::pathText(path) + ";";
}

} // namespace

#ifndef _WIN32 // files are mapped only here so far

TEST(MappedFile, HoldsTheFilesBytesAndOnlyRegularNonEmptyFilesAreMapped)
{
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const auto bytes = pattern(3 * 4096 + 17);
    writeBytes(dir.filePath("book.xls"), bytes);
    writeBytes(dir.filePath("empty.xls"), {});

    const auto mapped = platform::mapFile(dir.filePath("book.xls"));
    ASSERT_NE(mapped, nullptr);
    ASSERT_EQ(mapped->size(), bytes.size());
    const auto whole = mapped->inMemory();
    ASSERT_EQ(whole.size(), bytes.size());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), bytes.begin()));
    std::vector<std::byte> part(100);
    mapped->read(4090, part);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.begin() + 4090));
    EXPECT_FALSE(mapped->changed());

    // Not mapped: the caller reads these as usual and tells the user why it cannot.
    EXPECT_EQ(platform::mapFile(dir.filePath("missing.xls")), nullptr);
    EXPECT_EQ(platform::mapFile(dir.path()), nullptr);
    EXPECT_EQ(platform::mapFile(dir.filePath("empty.xls")), nullptr);
    EXPECT_EQ(platform::mapFile({}), nullptr);
}

// A file below the threshold is read into memory once: its bytes are the file's as it was,
// whatever happens to the file later; from the threshold on it is mapped as mapFile maps it.
TEST(MappedFile, LoadFileCopiesSmallFilesAndMapsLargeOnes)
{
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const auto bytes = pattern(4 * 4096);
    writeBytes(dir.filePath("empty.xls"), {});

    struct Case
    {
        std::uint64_t mapFrom;
        bool copied;
    };
    for (const Case &c : {Case {bytes.size() + 1, true}, Case {bytes.size(), false},
                          Case {0, false}, Case {std::uint64_t(1) << 40, true}}) {
        SCOPED_TRACE(c.mapFrom);
        const auto path = dir.filePath("book.xls");
        writeBytes(path, bytes);
        const auto loaded = platform::loadFile(path, c.mapFrom);
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->size(), bytes.size());
        const auto whole = loaded->inMemory();
        ASSERT_EQ(whole.size(), bytes.size());
        EXPECT_TRUE(std::equal(whole.begin(), whole.end(), bytes.begin()));
        std::vector<std::byte> part(100);
        loaded->read(4090, part);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), bytes.begin() + 4090));

        // Cut short by another program: a copy keeps what was read, a mapping reads zeros
        // there and says so.
        std::filesystem::resize_file(path, 4096);
        EXPECT_EQ(whole[3 * 4096 + 7] == bytes[3 * 4096 + 7], c.copied);
        EXPECT_EQ(loaded->changed(), !c.copied);
    }

    for (const std::uint64_t mapFrom : {std::uint64_t(0), std::uint64_t(1) << 20}) {
        EXPECT_EQ(platform::loadFile(dir.filePath("missing.xls"), mapFrom), nullptr);
        EXPECT_EQ(platform::loadFile(dir.path(), mapFrom), nullptr);
        EXPECT_EQ(platform::loadFile(dir.filePath("empty.xls"), mapFrom), nullptr);
        EXPECT_EQ(platform::loadFile({}, mapFrom), nullptr);
    }
}

TEST(MappedFile, FileCutShortWhileMappedReadsAsZerosAndIsMarkedChanged)
{
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = dir.filePath("book.xls");
    const auto bytes = pattern(4 * 4096);
    writeBytes(path, bytes);
    const auto mapped = platform::mapFile(path);
    const auto other = platform::mapFile(path); // another mapping of the same file, not read
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(other, nullptr);
    const auto whole = mapped->inMemory();
    EXPECT_EQ(whole[2 * 4096 + 5], bytes[2 * 4096 + 5]);

    std::filesystem::resize_file(path, 4096);
    EXPECT_EQ(whole[5], bytes[5]); // what is still in the file reads as before
    EXPECT_FALSE(mapped->changed());
    // Past the new end: a bus error without the handler; here zeros, and the mark.
    EXPECT_EQ(whole[2 * 4096 + 5], std::byte(0));
    EXPECT_TRUE(mapped->changed());
    std::vector<std::byte> part(4096);
    mapped->read(3 * 4096, part);
    EXPECT_EQ(part[100], std::byte(0));
    // Only the mapping that met the cut is marked.
    EXPECT_FALSE(other->changed());
}

TEST(MappedFile, WorkbookCutShortBetweenOpenAndQueryGivesNoResultAndLeavesOthersAlone)
{
    TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const auto cut = dir.filePath("cut.xls");
    const auto whole = dir.filePath("whole.xls");
    // A stream large enough to be read where it lies, in a file large enough to be mapped
    // (small workbooks are read into memory at the open): bytes past the container's sectors
    // are no part of it.
    FormLayout layout = goodFormWithErrors();
    for (int i = 0; i < 1000; ++i)
        layout.failedChecks.push_back("Проверка " + std::to_string(i) + " не выполнена");
    std::vector<std::byte> bytes = buildForm(layout);
    bytes.resize(1024 * 1024);
    writeBytes(cut, bytes);
    writeBytes(whole, bytes);

    const auto source = makeWorkbookSource();
    Connection &connection = source->FormConnection();
    Query &query = source->qwData();
    const auto rowsOf = [&](const std::filesystem::path &path) {
        connection.close();
        connection.setConnectionString(connectionTo(path));
        connection.open();
        query.replaceStatement("SELECT * FROM T_Check");
        query.open();
        int rows = 0;
        for (; !query.eof(); query.next())
            ++rows;
        return rows;
    };
    const int expected = rowsOf(whole);
    ASSERT_GT(expected, 0);

    connection.close();
    connection.setConnectionString(connectionTo(cut));
    connection.open();
    std::filesystem::resize_file(cut, 0);
    query.replaceStatement("SELECT * FROM T_Check");
    try {
        query.open();
        ADD_FAILURE() << "a result was given from a file cut short";
    } catch (const DataSourceError &error) {
        EXPECT_NE(error.message().find("изменился во время чтения"), std::string::npos)
                << error.message();
        EXPECT_NE(error.message().find(platform::pathText(cut)), std::string::npos)
                << error.message();
    }
    EXPECT_TRUE(query.isEmpty());

    // The next workbook reads as it did.
    EXPECT_EQ(rowsOf(whole), expected);
}

#endif
