/*
 * Checks that foreign, unsupported, password-protected and damaged workbooks end in a FormatError
 * of the right kind, with a message that begins as expected. Most cases start from smallForm, a
 * valid two-sheet form, and break it in one way, either in the workbook stream or in the compound
 * container around it. The OpenError cases parse raw bytes and then read every name, because some
 * faults only surface once a sheet's cells are read. The WorkbookOpen tests go through files on
 * disk: missing paths, folders, Cyrillic paths, the size limit, and messages that name the file.
 * The last test feeds every truncation and many one-byte changes of the stream to the reader.
 */
#include "CellValues.h"
#include "WorkbookBuilder.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

using namespace zort::xls;
using namespace zort::xls::testvalues;
using zort::test::RecordBody;
using zort::test::WorkbookBuilder;

namespace {

// A small but complete form: both tables, shared strings, names through EXTERNSHEET.
WorkbookBuilder smallForm()
{
    // Names refer to sheets by index in the order they are added, so "Титульный" is 0 and
    // "Контроль" is 1.
    WorkbookBuilder b;
    auto &title = b.addSheet("Титульный");
    title.setText(0, 0, "ID_Element").setText(0, 1, "Name").setText(0, 2, "Val");
    title.setText(1, 0, "P_OKUD").setText(1, 1, "Код").setText(1, 2, "0606024");
    auto &checks = b.addSheet("Контроль");
    const char *header[] = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"};
    for (std::uint16_t c = 0; c < 6; ++c)
        checks.setText(0, c, header[c]);
    for (std::uint16_t r = 1; r <= 4; ++r) {
        // These RKs have bit 0x02 set, so each is a whole number shifted left by two: 0x06 is 1,
        // 0x0A is 2 and 0x0E is 3. That gives the leading 1, 1, 2, 3 that ReadsAFileFromDisk
        // expects.
        checks.setRk(r, 0, 0x06).setMulRk(r, 1, {0x06, 0x0A, 0x0E});
        checks.setFormulaText(r, 4, "Проверка " + std::to_string(r));
        // r % 2 makes row 1 end in 1 and row 2 end in 0, so the first data row's Result is
        // number(1).
        checks.setFormulaNumber(r, 5, r % 2);
    }
    b.addName("Data_Adr", 0, area(0, 0, 1, 2));
    // T_Check spans columns A to F of "Контроль", and its row 0 supplies the column names.
    // readTable therefore yields 4 rows, with "Result" as the last column.
    b.addName("T_Check", 1, columns(0, 5));
    return b;
}

struct ErrorCase
{
    const char *what;
    // A factory rather than bytes, so each case builds its file only when its test runs.
    std::function<std::vector<std::byte>()> file;
    ErrorKind kind;
    const char *messageStart;
};

void PrintTo(const ErrorCase &c, std::ostream *os)
{
    *os << c.what;
}

class OpenError : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(OpenError, IsTypedAndSaysWhat)
{
    try {
        const Workbook book = Workbook::fromBytes(GetParam().file());
        // Reading every table is needed because faults inside a sheet, such as a short cell
        // record, are only met when that sheet's cells are read. Opening the workbook alone would
        // not raise them.
        for (const auto &name : book.names())
            book.readTable(name);
        // Reached only if neither opening nor reading threw. A case that parses cleanly fails
        // here.
        FAIL() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), GetParam().kind) << e.what();
        EXPECT_TRUE(std::string(e.what()).starts_with(GetParam().messageStart)) << e.what();
    }
}

std::vector<std::byte> withSheetRecord(std::function<void(zort::test::SheetBuilder &)> add)
{
    WorkbookBuilder b = smallForm();
    // Sheet 1 is "Контроль", the sheet T_Check reads, so the appended record is always reached by
    // the loop in IsTypedAndSaysWhat.
    add(b.sheet(1));
    return b.build();
}

INSTANTIATE_TEST_SUITE_P(
        Files, OpenError,
        testing::Values(
                ErrorCase {"not a compound file",
                           [] { return zort::test::bytesOf("PK\x03\x04 not a workbook at all"); },
                           ErrorKind::NotAWorkbook,
                           "Файл не является книгой Excel: это не составной документ"},
                ErrorCase {"no workbook stream",
                           [] {
                               // A valid container whose only stream is not named "Workbook".
                               return zort::test::buildCompoundFile(
                                       {{"Other", std::vector<std::byte>(64)}});
                           },
                           ErrorKind::NotAWorkbook,
                           "Файл не является книгой Excel: в файле нет потока книги"},
                ErrorCase {"stream without BOF",
                           [] {
                               // The stream is all zeros, so its first record has type 0 rather
                               // than BOF.
                               return zort::test::buildCompoundFile(
                                       {{"Workbook", std::vector<std::byte>(64)}});
                           },
                           ErrorKind::NotAWorkbook,
                           "Файл не является книгой Excel: поток книги не начинается с записи BOF"},
                ErrorCase {"BIFF4",
                           [] {
                               // The only stream is named "Book" and holds a single BOF of type
                               // 0x0409 with a 6-byte body. The expected message shows the version
                               // is identified rather than the stream being refused as missing.
                               return zort::test::buildCompoundFile({{"Book", RecordBody()
                                                                                      .u16(0x0409)
                                                                                      .u16(6)
                                                                                      .u16(0)
                                                                                      .u16(0x10)
                                                                                      .u16(0)
                                                                                      .take()}});
                           },
                           ErrorKind::UnsupportedVersion,
                           "Книга записана в неподдерживаемом формате: BIFF4"},
                ErrorCase {
                        "BIFF3 without container",
                        [] {
                            // The same kind of BOF, type 0x0209, as bare bytes with no container.
                            // The reader still reaches the record and reports BIFF3.
                            return RecordBody().u16(0x0209).u16(6).u16(0).u16(0x10).u16(0).take();
                        },
                        ErrorKind::UnsupportedVersion,
                        "Книга записана в неподдерживаемом формате: BIFF3"},
                ErrorCase {"password",
                           [] {
                               WorkbookBuilder b = smallForm();
                               // The message must cite the FILEPASS record's offset. Only the
                               // prefix up to the number is compared.
                               b.setEncrypted(true);
                               return b.build();
                           },
                           ErrorKind::PasswordProtected,
                           "Книга защищена паролем (запись FILEPASS по смещению "},
                ErrorCase {"truncated record",
                           [] {
                               return withSheetRecord([](auto &s) {
                                   // The test names this a truncated record: 14 is passed
                                   // alongside a four-byte body, unlike the addRecord call in the
                                   // next case.
                                   s.addRawRecord(0x0203, 14, RecordBody().u16(1).u16(1).take());
                               });
                           },
                           ErrorKind::Corrupt, "Книга повреждена: запись 0x0203 по смещению "},
                ErrorCase {"cell record too short",
                           [] {
                               return withSheetRecord([](auto &s) {
                                   // A NUMBER record (0x0203) whose body holds a row and a column
                                   // but no value.
                                   s.addRecord(0x0203, RecordBody().u16(1).u16(1).take());
                               });
                           },
                           ErrorKind::Corrupt, "Книга повреждена: запись 0x0203 по смещению "},
                ErrorCase {"MULRK of a broken size",
                           [] {
                               return withSheetRecord([](auto &s) {
                                   // A MULRK body is row, first column, six bytes per entry and a
                                   // two-byte last column. Here that is 2 + 2 + 6 + 2 plus one
                                   // stray byte, 13 in all, so the entries cannot divide evenly.
                                   s.addRecord(0x00BD, RecordBody()
                                                               .u16(1)
                                                               .u16(0)
                                                               .u16(0)
                                                               .u32(2)
                                                               .u16(0)
                                                               .u8(1)
                                                               .take());
                               });
                           },
                           ErrorKind::Corrupt, "Книга повреждена: запись 0x00BD по смещению "},
                ErrorCase {"sheet offset past the stream",
                           [] {
                               WorkbookBuilder b = smallForm();
                               auto stream = b.buildStream();
                               // Dropping the stream's last 60 bytes leaves the recorded sheet
                               // offsets pointing at or past the new end. Only the generic
                               // "повреждена" prefix is required.
                               stream.resize(stream.size() - 60);
                               return zort::test::buildCompoundFile({{"Workbook", stream}});
                           },
                           ErrorKind::Corrupt, "Книга повреждена: "},
                ErrorCase {"FAT cycle",
                           [] {
                               zort::test::CompoundFileOptions options;
                               options.fault = zort::test::CompoundFault::FatCycle;
                               WorkbookBuilder b = smallForm();
                               // 790 extra NUMBER rows push the stream past the compound format's
                               // 4096-byte mini-stream cutoff. That puts it in regular sectors,
                               // whose FAT chain the fault loops.
                               for (std::uint16_t r = 10; r < 800; ++r)
                                   b.sheet(1).setNumber(r, 0, r); // a stream in regular sectors
                               return b.build(options);
                           },
                           ErrorKind::Corrupt,
                           "Книга повреждена: контейнер составного документа: цепочка потока "
                           "\"Workbook\" возвращается к сектору"}),
        [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(WorkbookOpen, ReportsAMissingFileAndAFolder)
{
    try {
        // A missing file is FileNotFound, with the exact message quoted.
        Workbook::open("/nonexistent/form.xls");
        FAIL() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::FileNotFound);
        EXPECT_EQ(std::string(e.what()), "Файл \"/nonexistent/form.xls\" не найден");
    }
    try {
        // The temp directory exists but is a folder, which is reported as Unreadable.
        Workbook::open(std::filesystem::temp_directory_path().string());
        FAIL() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::Unreadable);
    }
}

// Opened from a file, every message names it: what is wrong, and where, inside that workbook.
TEST(WorkbookOpen, MessagesNameTheFile)
{
    // One path is rewritten for each case and removed after the loop.
    const auto path =
            (std::filesystem::temp_directory_path() / "zort-workbook-message-test.xls").string();
    struct Case
    {
        std::vector<std::byte> file;
        ErrorKind kind;
        std::string start;
    };
    WorkbookBuilder encrypted = smallForm();
    encrypted.setEncrypted(true);
    // These are the faults from OpenError, opened by path: each message now carries the quoted
    // file name. The BIFF4 message also continues with "(Excel 4.0)".
    const Case cases[] = {
            {zort::test::bytesOf("PK\x03\x04 not a workbook at all"), ErrorKind::NotAWorkbook,
             "Файл \"" + path + "\" не является книгой Excel: это не составной документ"},
            {RecordBody().u16(0x0409).u16(6).u16(0).u16(0x10).u16(0).take(),
             ErrorKind::UnsupportedVersion,
             "Книга \"" + path + "\" записана в неподдерживаемом формате: BIFF4 (Excel 4.0)"},
            {encrypted.build(), ErrorKind::PasswordProtected,
             "Книга \"" + path + "\" защищена паролем (запись FILEPASS по смещению "},
            {withSheetRecord(
                     [](auto &s) { s.addRecord(0x0203, RecordBody().u16(1).u16(1).take()); }),
             ErrorKind::Corrupt, "Книга \"" + path + "\" повреждена: запись 0x0203 по смещению "},
    };
    for (const Case &c : cases) {
        std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char *>(c.file.data()),
                       static_cast<std::streamsize>(c.file.size()));
        try {
            const Workbook book = Workbook::open(path);
            for (const auto &name : book.names())
                book.readTable(name);
            // ADD_FAILURE keeps the loop going, so one case that fails to throw does not hide the
            // rest.
            ADD_FAILURE() << "no error: " << c.start;
        } catch (const FormatError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_TRUE(std::string(e.what()).starts_with(c.start)) << e.what();
        }
    }
    std::filesystem::remove(path);
}

TEST(WorkbookOpen, ReadsAFileFromDisk)
{
    const auto path = std::filesystem::temp_directory_path() / "zort-workbook-open-test.xls";
    smallForm().writeFile(path.string());
    const Workbook book = Workbook::open(path.string());
    // The file is deleted before any table is read, so readTable is expected to work without it.
    std::filesystem::remove(path);
    const Table checks = book.readTable("T_Check");
    EXPECT_EQ(checks.columns.back(), "Result");
    ASSERT_EQ(checks.rowCount(), 4u);
    // Row 1 of "Контроль": RKs 0x06, 0x06, 0x0A, 0x0E, the formula text, then 1 % 2.
    EXPECT_EQ(checks.values(0), (std::vector<Cell> {number(1), number(1), number(2), number(3),
                                                    text("Проверка 1"), number(1)}));
}

// A path as the system names it, Cyrillic included, opens the workbook; messages name it in
// UTF-8 (the name's own bytes where names are bytes).
TEST(WorkbookOpen, ACyrillicPathOpensAndMessagesNameIt)
{
    // u8 literals make the path's characters independent of the narrow execution encoding.
    const auto folder = std::filesystem::temp_directory_path()
                        / std::filesystem::path(u8"zort-папка с формами");
    std::filesystem::create_directories(folder);
    const auto file = folder / std::filesystem::path(u8"Форма №1.xls");
    const auto bytes = smallForm().build();
    std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(Workbook::open(file).readTable("T_Check").rowCount(), 4u);

    const auto missing = folder / std::filesystem::path(u8"Нет такой.xls");
    // The expected message is built from these UTF-8 bytes copied into a std::string, which is how
    // the message must name the path.
    const std::u8string name = missing.u8string();
    try {
        Workbook::open(missing);
        ADD_FAILURE() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::FileNotFound);
        EXPECT_EQ(std::string(e.what()),
                  "Файл \"" + std::string(name.begin(), name.end()) + "\" не найден");
    }
    std::filesystem::remove_all(folder);
}

// The size limit is the same on 32 and 64 bits: a form padded to the limit is read as it is
// (only its used parts), one byte more is refused before anything is read.
TEST(WorkbookOpen, TheSizeLimitIsTheSameEverywhere)
{
    const auto path = std::filesystem::temp_directory_path() / "zort-workbook-size-limit.xls";
    const auto bytes = smallForm().build();
    std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    // resize_file pads the valid form with zeros up to exactly maxFileSize, and the tables must
    // still read.
    std::filesystem::resize_file(path, Workbook::maxFileSize);
    EXPECT_EQ(Workbook::open(path).readTable("T_Check").rowCount(), 4u);
    // One byte over the limit must be refused as Unreadable, with a message containing "слишком
    // велик".
    std::filesystem::resize_file(path, Workbook::maxFileSize + 1);
    try {
        Workbook::open(path);
        ADD_FAILURE() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::Unreadable);
        EXPECT_NE(std::string(e.what()).find("слишком велик"), std::string::npos) << e.what();
    }
    std::filesystem::remove(path);
}

// Every cut and many single-byte changes of a valid stream must end in a typed error or a
// result, never a crash or a hang (the sanitizer build checks memory on each).
TEST(WorkbookRobustness, DamagedStreamsFailCleanly)
{
    const auto stream = smallForm().buildStream();
    // Table errors are swallowed per name, so a broken table does not stop the others. An error on
    // opening counts as zero rows. The returned count only keeps the reading from being skipped.
    const auto readAll = [](std::vector<std::byte> bytes) {
        try {
            const Workbook book = Workbook::fromWorkbookStream(std::move(bytes));
            std::size_t cells = 0;
            for (const auto &name : book.names()) {
                try {
                    cells += book.readTable(name).rowCount();
                } catch (const FormatError &) { }
            }
            return cells;
        } catch (const FormatError &) {
            return std::size_t {0};
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::size_t variants = 0;
    // Every prefix is tried, from empty up to one byte short of the whole stream.
    for (std::size_t cut = 0; cut < stream.size(); ++cut, ++variants)
        readAll({stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)});
    for (std::size_t pos = 0; pos < stream.size(); ++pos) {
        // Each byte in turn is set to four values: zero, one, the largest positive signed byte and
        // all ones.
        for (std::uint8_t value : {0x00, 0x01, 0x7F, 0xFF}) {
            auto damaged = stream;
            damaged[pos] = std::byte {value};
            readAll(std::move(damaged));
            ++variants;
        }
    }
    // Prefixes contribute size variants and the changes contribute 4 × size, so the count must
    // reach 5 × size, above 4 × size.
    EXPECT_GT(variants, 4 * stream.size());
    // A wall-clock bound on all variants together, so a variant that makes the reader loop shows
    // up as a failure.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

} // namespace
