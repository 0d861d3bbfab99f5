/*
 * Tests runDump by calling it in-process with string streams and reading back its exit status, its
 * JSON on standard output and its messages on standard error. dump captures all three, dumpJson
 * also demands success and parses the text, and keysOf reads keys in printed order so that key
 * order can be compared. TempFile writes arbitrary bytes to disk for the cases that need a file
 * the fixtures lack. The tests cover every value kind, the order and scope of names, unreadable
 * files, and a damaged table met partway through the output.
 */
#include "DumpCommand.h"

#include "WorkbookBuilder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

using nlohmann::ordered_json;
using zort::cli::runDump;

namespace {

// ZORT_SOURCE_DIR must be defined at compile time, and the fixtures are read from the source tree
// where they stand.
const std::string kFixtures = std::string(ZORT_SOURCE_DIR) + "/tests/fixtures/";

// Holds everything one runDump call produced, so a test can check the status and each stream on
// its own.
struct DumpResult
{
    int status;
    std::string out;
    std::string err;
};

// Each call gets fresh streams, so output from one dump never mixes into the next.
DumpResult dump(const std::string &path)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = runDump(path, out, err);
    return {status, out.str(), err.str()};
}

// EXPECT rather than ASSERT records a failed run but still tries to parse; text that is not JSON
// makes parse throw, and the test fails on that exception.
ordered_json dumpJson(const std::string &path)
{
    const DumpResult r = dump(path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ordered_json::parse(r.out);
}

// ordered_json keeps keys in the order they were parsed, so this vector follows the printed order
// and comparing it checks both which keys appear and their sequence.
std::vector<std::string> keysOf(const ordered_json &object)
{
    std::vector<std::string> keys;
    for (const auto &item : object.items())
        keys.push_back(item.key());
    return keys;
}

// A file in a fresh folder under the system's temporary folder, removed at the end.
class TempFile
{
public:
    // The folder name comes from the run's random seed and the current test's name, so several
    // TempFiles made in one test share one folder; create_directories does not fail when it
    // already exists.
    TempFile(const std::string &name, const std::string &bytes)
        : m_dir(std::filesystem::temp_directory_path()
                / ("zort-dump-test-"
                   + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::create_directories(m_dir);
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is handed out; binary mode writes them unchanged.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        m_path = (m_dir / name).string();
    }
    ~TempFile() { std::filesystem::remove_all(m_dir); }
    const std::string &path() const { return m_path; }

private:
    std::filesystem::path m_dir;
    std::string m_path;
};

// A file that cannot be opened gives an empty string here, which the caller's size check then
// catches.
std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DumpCommand, PrintsEveryKindOfCellValue)
{
    const auto json = dumpJson(kFixtures + "lo-values.xls");
    EXPECT_EQ(keysOf(json), (std::vector<std::string> {"format", "sheets", "names"}));
    EXPECT_EQ(json["format"], "BIFF8");
    EXPECT_EQ(json["sheets"], ordered_json::parse(R"(["Титульный", "Контроль"])"));
    ASSERT_EQ(json["names"].size(), 2u);

    const auto &dataAdr = json["names"][0];
    EXPECT_EQ(keysOf(dataAdr),
              (std::vector<std::string> {"name", "sheet", "local", "area", "columns", "rows"}));
    EXPECT_EQ(dataAdr["name"], "Data_Adr");
    EXPECT_EQ(dataAdr["sheet"], "Титульный");
    EXPECT_EQ(dataAdr["local"], false);
    EXPECT_EQ(dataAdr["area"], "A1:C16");
    EXPECT_EQ(dataAdr["columns"], ordered_json::parse(R"(["ID_Element", "Name", "Val"])"));

    // The Val column of each record, as the fixture's README lists it.
    const ordered_json expected = ordered_json::parse(R"({
        "P_OKUD": "0606024", "P_Int": 606024, "P_Frac": 12.5, "P_Neg": -3.25,
        "P_True": true, "P_False": false, "P_Div0": {"error": "#DIV/0!"},
        "P_NA": {"error": "#N/A"}, "P_Date": {"date": 45306}, "P_Empty": null,
        "P_FText": "0606024", "P_FBool": true, "P_FEmpty": ""})");
    // Only ids listed in expected are compared and counted, so a listed record missing from the
    // rows leaves seen short of expected.size(), which is 13.
    std::size_t seen = 0;
    for (const auto &row : dataAdr["rows"]) {
        ASSERT_EQ(row.size(), 3u);
        const std::string id = row[0].get<std::string>();
        if (expected.contains(id)) {
            EXPECT_EQ(row[2], expected[id]) << id;
            ++seen;
        }
    }
    EXPECT_EQ(seen, expected.size());

    const auto &check = json["names"][1];
    EXPECT_EQ(check["name"], "T_Check");
    EXPECT_EQ(check["area"], "A1:F6");
    // The area A1:F6 spans 6 sheet rows, but the first becomes the column names, leaving 5 data
    // rows; likewise A1:C16 gives one header and 15 records.
    ASSERT_EQ(check["rows"].size(), 5u);
    EXPECT_EQ(check["rows"][1],
              ordered_json::parse(R"([1, 1, 1, 2, "Проверка 2 не выполнена", 1])"));
    // A blank row inside the area is kept, as one null per column.
    EXPECT_EQ(check["rows"][2], ordered_json::parse("[null, null, null, null, null, null]"));
}

TEST(DumpCommand, PrintsCyrillicAsUtf8AndWholeNumbersWithoutAFraction)
{
    const DumpResult r = dump(kFixtures + "lo-values.xls");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"Титульный\""), std::string::npos);
    EXPECT_EQ(r.out.find("\\u"), std::string::npos);
    EXPECT_NE(r.out.find("\"date\": 45306\n"), std::string::npos);
    EXPECT_EQ(r.out.find("606024.0"), std::string::npos);
}

// The workbook holds T_Check twice, once with workbook scope and once local to a sheet, and both
// are listed where they occur.
TEST(DumpCommand, ListsNamesInTheWorkbooksOrderWithScopeAndNonTables)
{
    const auto json = dumpJson(kFixtures + "lo-names.xls");
    const auto &names = json["names"];
    ASSERT_EQ(names.size(), 6u);
    std::vector<std::string> order;
    for (const auto &n : names)
        order.push_back(n["name"]);
    EXPECT_EQ(order, (std::vector<std::string> {"Data_Adr", "Rate", "T_Check", "Whole_Columns",
                                                "Local_Only", "T_Check"}));

    const auto &rate = names[1];
    // A name that does not resolve to a table has error in place of columns and rows, with sheet
    // and area null.
    EXPECT_EQ(keysOf(rate), (std::vector<std::string> {"name", "sheet", "local", "area", "error"}));
    EXPECT_TRUE(rate["sheet"].is_null());
    EXPECT_TRUE(rate["area"].is_null());
    EXPECT_FALSE(rate["error"].get<std::string>().empty());

    // A whole-column area prints as A:F and still gives only two rows.
    EXPECT_EQ(names[3]["area"], "A:F");
    EXPECT_EQ(names[3]["rows"].size(), 2u);

    EXPECT_EQ(names[4]["local"], true);
    EXPECT_EQ(names[4]["sheet"], "Черновик");
    EXPECT_EQ(names[4]["area"], "A3");
    EXPECT_EQ(names[4]["columns"], ordered_json::parse(R"(["Черновое значение"])"));
    // A single-cell area is all header, so rows is present but empty.
    EXPECT_EQ(names[4]["rows"], ordered_json::array());

    EXPECT_EQ(names[2]["local"], false);
    EXPECT_EQ(names[2]["rows"].size(), 2u);
    EXPECT_EQ(names[5]["local"], true);
    EXPECT_EQ(names[5]["rows"], ordered_json::parse(R"([[9, 9, 9, 9, "Черновая проверка", 1]])"));
}

// An unreadable file: status 2, the reason on standard error, nothing on standard output.
TEST(DumpCommand, ReportsAFileItCannotReadOnStandardError)
{
    const std::string whole = fileBytes(kFixtures + "lo-values.xls");
    ASSERT_GT(whole.size(), 3000u);
    // Three on-disk cases plus a path that does not exist: plain text, the first 3000 bytes of a
    // real workbook, and an empty file.
    const TempFile text("notes.xls", "Plain text, not a workbook.\n");
    const TempFile truncated("cut.xls", whole.substr(0, 3000));
    const TempFile empty("empty.xls", "");
    const std::string missing = kFixtures + "no-such-workbook.xls";

    // For each case the first newline must be the last character, so the reason is exactly one
    // line.
    for (const std::string &path : {text.path(), truncated.path(), empty.path(), missing}) {
        const DumpResult r = dump(path);
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_EQ(r.out, "") << path;
        ASSERT_FALSE(r.err.empty()) << path;
        EXPECT_EQ(r.err.back(), '\n') << path;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    // Exact wording is pinned only for the missing file and the plain-text file; the other cases
    // are checked only for their shape.
    EXPECT_EQ(dump(missing).err, "Файл \"" + missing + "\" не найден\n");
    EXPECT_EQ(dump(text.path()).err, "Файл \"" + text.path()
                                             + "\" не является книгой Excel: это не составной "
                                               "документ (нет его подписи в начале файла)\n");
}

// A table found damaged after others were printed ends the dump there: status 2, the reason
// on standard error, and what was printed before it stays as it was.
TEST(DumpCommand, StopsAtADamagedTableAndSaysWhy)
{
    // Sheet Good has a header and the number 7 under it; sheet Bad has a header followed by a raw
    // record of type 0x0203 with a two-byte body.
    zort::test::WorkbookBuilder b;
    b.addSheet("Good").setText(0, 0, "Header").setNumber(1, 0, 7);
    b.addSheet("Bad").setText(0, 0, "Header").addRecord(0x0203, {std::byte {1}, std::byte {0}});
    // Rows 0 to 1 of column 0 are A1:A2: one header and one data row for each name.
    b.addName("First", 0, {.firstRow = 0, .lastRow = 1, .lastColumn = 0});
    b.addName("Second", 1, {.firstRow = 0, .lastRow = 1, .lastColumn = 0});
    std::vector<std::byte> bytes = b.build();
    const TempFile file("damaged.xls",
                        std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
    const DumpResult r = dump(file.path());
    EXPECT_EQ(r.status, 2);
    // Only the prefix is compared, so the offset that follows is not pinned.
    EXPECT_TRUE(r.err.starts_with("Книга \"" + file.path()
                                  + "\" повреждена: запись 0x0203 по "
                                    "смещению "))
            << r.err;
    EXPECT_NE(r.out.find("\"name\": \"First\""), std::string::npos) << r.out;
    // The pretty-printed rows of First, [[7]], at their indentation, showing the first table was
    // printed in full before the stop.
    EXPECT_NE(r.out.find("\"rows\": [\n        [\n          7\n        ]\n      ]"),
              std::string::npos)
            << r.out;
    // The output breaks off mid-document, so its closing brackets are missing and it is not valid
    // JSON.
    EXPECT_FALSE(ordered_json::accept(r.out)); // unfinished
}

} // namespace
