// The shared corpus of real-world workbooks against an independent reader's view of each
// (oracle/<file>.json, see the corpus's make_oracle.py): every file opens or fails with a
// FormatError in bounded time, and for every file the other reader opened, sheets, user names,
// their areas and the cells of their tables agree. Skipped when the corpus is absent.
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;
using zort::xls::Cell;
using zort::xls::CellType;
using zort::xls::DefinedName;
using zort::xls::FormatError;
using zort::xls::Table;
using zort::xls::TableCell;
using zort::xls::TextReading;
using zort::xls::Workbook;

namespace {

// Corpus root. The tests read workbooks under its "xls" directory and the oracle records under its
// "oracle" directory, whose paths mirror the workbook paths.
const fs::path kCorpus = ZORT_CORPUS_DIR;
// Counters that compareTable adds to across every file. They appear only in the printed summary
// and never make a test fail.
std::size_t g_tablesCompared = 0;
std::size_t g_cellsCompared = 0;
// Limits how long one file may take, counting both opening it and reading every one of its names
// as a table. Files that fail to open are held to it too.
constexpr auto kTimeBound = std::chrono::seconds(2); // generous: also runs under sanitizers

// Where we disagree with the other reader on purpose: the file, the name the difference is
// about ("" for the whole file) and why. An entry that no longer matches a difference fails.
struct ExpectedDifference
{
    // A path relative to the corpus's xls directory, with forward slashes, matched exactly against
    // the generic_string of each file's relative path.
    const char *file;
    // An empty name matches every difference in the file, including "not opened" and "sheets
    // differ"; otherwise it matches only differences that start with "name <name>:".
    const char *name;
    const char *reason;
};

constexpr const char *kOldBiff = "BIFF2-4 (Excel 2.x-4.0): we read only BIFF5 and later and "
                                 "say so with an unsupported-version error; the oracle reads them";
constexpr const char *kNotOneReference =
        "the formula combines references (an intersection or a union of names); the oracle "
        "resolves it to an area, we accept only a single reference as a table";

// Each entry must match at least one difference in a run. The main test reports any entry that
// matches none as agreeing now.
const ExpectedDifference kExpectedDifferences[] = {
        {"exceldatareader/Test_git_issue_368_ixfe.xls", "", kOldBiff},
        {"exceldatareader/as3xls_BIFF2.xls", "", kOldBiff},
        {"exceldatareader/as3xls_BIFF3.xls", "", kOldBiff},
        {"exceldatareader/biff3.xls", "", kOldBiff},
        {"sheetjs/crlf/CRLFR9_4.XLS", "", kOldBiff},
        {"sheetjs/crlf/CRLFX5_2.XLS", "", kOldBiff},
        {"sheetjs/crlf/CRLFX5_3.XLS", "", kOldBiff},
        {"sheetjs/crlf/CRLFX5_4.XLS", "", kOldBiff},
        {"xlrd/biff4_no_format_no_window2.xls", "", kOldBiff},
        {"xlrd/namesdemo.xls", "BottomLine", kNotOneReference},
        {"xlrd/namesdemo.xls", "Intersection", kNotOneReference},
        {"xlrd/namesdemo.xls", "Union", kNotOneReference},
};

// Whether a difference found in `file` is one listed; marks the entry used.
bool isExpected(const std::string &file, const std::string &difference, std::vector<bool> &used)
{
    // The first entry whose file and name both match wins and is marked used. A file listed only
    // for some of its names still fails on differences about its other names.
    for (std::size_t i = 0; i < std::size(kExpectedDifferences); ++i) {
        const auto &e = kExpectedDifferences[i];
        if (file != e.file)
            continue;
        const std::string prefix = std::string("name ") + e.name + ":";
        // rfind with a start position of 0 tests whether the string starts with the prefix. For
        // example, "name Union: not a table, ..." matches the entry for Union, but "name 3 is X,
        // expected Y" matches no named entry.
        if (*e.name == 0 || difference.rfind(prefix, 0) == 0) {
            used[i] = true;
            return true;
        }
    }
    return false;
}

// The directory walk's order is unspecified, so the list is sorted. This keeps the order of
// failures, and which five differences of a file are shown, stable between runs.
std::vector<fs::path> corpusFiles()
{
    std::vector<fs::path> files;
    for (const auto &e : fs::recursive_directory_iterator(kCorpus / "xls"))
        if (e.is_regular_file())
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Spells a cell for failure messages. Boolean and Error cells keep their value in `number`: any
// nonzero value is true, and an error code is spelled through errorText.
std::string describe(const Cell &c)
{
    std::ostringstream s;
    switch (c.type) {
    case CellType::Empty:
        return "empty";
    case CellType::Number:
        s << "number " << c.number;
        break;
    case CellType::Text:
        return "text \"" + c.text + "\"";
    case CellType::Boolean:
        return c.number != 0 ? "boolean true" : "boolean false";
    case CellType::Error:
        return "error " + std::string(zort::xls::errorText(static_cast<std::uint8_t>(c.number)));
    case CellType::Date:
        s << "date " << c.number;
        break;
    }
    return s.str();
}

// Uses a relative tolerance with a floor of 1, so near zero it becomes absolute. With b = 1e6 the
// allowed gap is 1e-3; with b = 0.5 it is 1e-9.
bool closeTo(double a, double b)
{
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

// Whether our cell is what the oracle's [type, value] says.
bool sameCell(const Cell &ours, const json &theirs)
{
    // The oracle gives each cell as a two-element array. Both "empty" and "blank" mean no value,
    // and any type not listed here never matches.
    const std::string type = theirs[0];
    const json &value = theirs[1];
    if (type == "empty" || type == "blank")
        return ours.type == CellType::Empty;
    if (type == "text")
        return ours.type == CellType::Text && ours.text == value.get<std::string>();
    // Number and date are told apart by type, not only by value. A date serial read as a plain
    // number is a difference.
    if (type == "number")
        return ours.type == CellType::Number && value.is_number()
               && closeTo(ours.number, value.get<double>());
    if (type == "date")
        return ours.type == CellType::Date && value.is_number()
               && closeTo(ours.number, value.get<double>());
    if (type == "boolean")
        return ours.type == CellType::Boolean && (ours.number != 0) == value.get<bool>();
    // Errors are compared by their text, so the oracle's spelling must equal what errorText gives
    // for our code.
    if (type == "error")
        return ours.type == CellType::Error
               && zort::xls::errorText(static_cast<std::uint8_t>(ours.number))
                          == value.get<std::string>();
    return false;
}

// The oracle's header cell as a column name: a text as it stands, an empty cell "F<n>".
std::optional<std::string> expectedColumn(const json &cell, std::size_t column)
{
    // The header is the area's row 0. An empty header becomes a one-based "F" name, so column 0
    // gives "F1". An empty text or a non-text value returns nullopt, and then the name is not
    // checked.
    const std::string type = cell[0];
    if (type == "empty" || type == "blank")
        return "F" + std::to_string(column + 1);
    if (type == "text" && !cell[1].get<std::string>().empty())
        return cell[1].get<std::string>();
    return std::nullopt; // a number or other value as a header: formatting is not compared
}

// The oracle's area has exclusive last_row and last_col. Its "cells" array holds width*height
// values row by row, and row 0 is the header that our table turns into column names.
void compareTable(const Workbook &book, const DefinedName &name, const json &area,
                  std::vector<std::string> &diffs)
{
    const std::string where = "name " + name.name + ": ";
    // Some records carry no cells for an area; such a name is compared by its area only.
    if (!area.contains("cells") || area["cells"].is_null())
        return;
    const json &cells = area["cells"];
    // Because the end is exclusive, first_col 0 and last_col 3 give a width of 3.
    const std::size_t width =
            area["last_col"].get<std::size_t>() - area["first_col"].get<std::size_t>();
    const std::size_t height =
            area["last_row"].get<std::size_t>() - area["first_row"].get<std::size_t>();
    // An empty area is skipped before readTable is called, so it is neither read nor counted.
    if (width == 0 || height == 0)
        return;
    zort::xls::Table table;
    // A FormatError from readTable becomes a difference for this name; the comparison of the
    // remaining names goes on.
    try {
        table = book.readTable(name);
    } catch (const FormatError &e) {
        diffs.push_back(where + "table not read: " + e.what());
        return;
    }
    // Index into the row-major cells. With a width of 3, (2, 1) is element 7.
    auto at = [&](std::size_t r, std::size_t c) -> const json & { return cells[r * width + c]; };
    // Our table may have fewer rows or columns than the area, but never more. The + 1 counts the
    // header row that the table keeps as column names.
    if (table.columns.size() > width || table.rowCount() + 1 > height) {
        diffs.push_back(where + "table larger than its area");
        return;
    }
    for (std::size_t c = 0; c < width; ++c) {
        // A column past the table's columns must be empty in the oracle from its header down. Each
        // cell that is not empty adds its own "left out" difference.
        if (c >= table.columns.size()) {
            // Past the sheet's used columns: the oracle must see nothing there.
            for (std::size_t r = 0; r < height; ++r)
                if (!sameCell(Cell {}, at(r, c)))
                    diffs.push_back(where + "column " + std::to_string(c) + " left out");
            continue;
        }
        const auto column = expectedColumn(at(0, c), c);
        if (column && *column != table.columns[c])
            diffs.push_back(where + "column " + std::to_string(c) + " is \"" + table.columns[c]
                            + "\", expected \"" + *column + "\"");
    }
    // Counted even when headers differed. The cell count includes the header row.
    ++g_tablesCompared;
    g_cellsCompared += width * height;
    // Row 0 is the header, so oracle row r is table row r - 1. Cells past the table's rows or
    // columns are read as an empty Cell and so must be empty in the oracle.
    for (std::size_t r = 1; r < height; ++r) {
        for (std::size_t c = 0; c < width; ++c) {
            const Cell ours = r - 1 < table.rowCount() && c < table.columns.size()
                                      ? table.value(r - 1, c)
                                      : Cell {};
            if (!sameCell(ours, at(r, c))) {
                diffs.push_back(where + "cell (" + std::to_string(r) + ", " + std::to_string(c)
                                + ") is " + describe(ours) + ", expected " + at(r, c).dump());
                // Cell differences stop once the file has more than 20. The vector is shared by
                // all of the file's names, so past that point each later name adds at most one
                // cell difference.
                if (diffs.size() > 20)
                    return;
            }
        }
    }
}

// Compares what we read with the oracle's record; returns the differences found.
std::vector<std::string> compare(const Workbook &book, const json &oracle)
{
    // Pairs our reading with the oracle's: sheet order first, then user names by position, each
    // name's scope, whether it is a table, its area, and finally its cells.
    std::vector<std::string> diffs;
    const auto &ourSheets = book.sheetNames();
    // The other reader lists worksheets only: its sheets must be ours in order, charts aside.
    std::vector<std::string> theirSheets;
    for (const auto &s : oracle["sheets"])
        theirSheets.push_back(s["name"]);
    // Checks that the oracle's sheets appear in ours, in order, with gaps allowed. Ours [Data,
    // Chart, Sums] against theirs [Data, Sums] reaches next == 2 and agrees; theirs [Sums, Data]
    // stops at 1 and differs.
    std::size_t next = 0;
    for (const auto &s : ourSheets)
        if (next < theirSheets.size() && s == theirSheets[next])
            ++next;
    if (next != theirSheets.size())
        diffs.push_back("sheets differ");

    // The oracle's built-in names are dropped, and the remaining user names are paired with ours
    // by position.
    std::vector<json> theirNames;
    for (const auto &n : oracle["names"])
        if (!n["builtin"].get<bool>())
            theirNames.push_back(n);
    const auto &ours = book.names();
    // With different counts the position pairing means nothing, so the file gets this one
    // difference and no others.
    if (ours.size() != theirNames.size()) {
        diffs.push_back("names: " + std::to_string(ours.size()) + ", expected "
                        + std::to_string(theirNames.size()));
        return diffs;
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const DefinedName &name = ours[i];
        const json &theirs = theirNames[i];
        if (name.name != theirs["name"].get<std::string>()) {
            diffs.push_back("name " + std::to_string(i) + " is " + name.name + ", expected "
                            + theirs["name"].get<std::string>());
            continue;
        }
        // The oracle's scope is "global" or a worksheet index. Any value other than "global"
        // counts as local.
        const bool theirLocal = theirs["scope"] != "global";
        if (name.local() != theirLocal) {
            diffs.push_back("name " + name.name + ": scope differs");
        } else if (theirs["scope"].is_number()) {
            const auto scope = theirs["scope"].get<std::size_t>();
            const bool sameScope = scope < theirSheets.size()
                                   && std::size_t(name.scopeSheet) < ourSheets.size()
                                   && ourSheets[std::size_t(name.scopeSheet)] == theirSheets[scope];
            if (!sameScope)
                diffs.push_back("name " + name.name + ": local to another sheet");
        }
        // A table is one area of one of the workbook's own sheets.
        const json &areas = theirs["areas"];
        // A table in the oracle's terms is a "ref" with exactly one area on one numbered sheet of
        // this workbook: no sheet_last (several sheets) and a sheet_name present.
        const bool theirTable = theirs["kind"] == "ref" && areas.size() == 1
                                && areas[0]["sheet"].is_number() && !areas[0].contains("sheet_last")
                                && areas[0].contains("sheet_name");
        if (theirTable != name.area.has_value()) {
            diffs.push_back("name " + name.name + ": " + (name.area ? "a table" : "not a table")
                            + ", the oracle says " + theirs["kind"].get<std::string>() + " with "
                            + std::to_string(areas.size()) + " areas");
            continue;
        }
        if (!theirTable)
            continue;
        const json &area = areas[0];
        const auto &a = *name.area;
        // The sheet is matched by name. A negative name.sheet, meaning no sheet of ours, never
        // matches.
        const bool sameSheet =
                name.sheet >= 0 && std::size_t(name.sheet) < ourSheets.size()
                && ourSheets[std::size_t(name.sheet)] == area["sheet_name"].get<std::string>();
        // Our area is inclusive and the oracle's end is exclusive. A1:C12 is rows 0–11 and columns
        // 0–2 for us, and last_row 12 and last_col 3 in the oracle.
        if (!sameSheet || a.firstRow != area["first_row"].get<std::uint32_t>()
            || a.lastRow + 1 != area["last_row"].get<std::uint32_t>()
            || a.firstColumn != area["first_col"].get<std::uint32_t>()
            || a.lastColumn + 1u != area["last_col"].get<std::uint32_t>()) {
            diffs.push_back("name " + name.name + ": area " + zort::xls::areaToA1(a)
                            + " differs from " + area.dump());
            continue;
        }
        // Cells are compared only once the sheet and the area agree.
        compareTable(book, name, area, diffs);
    }
    return diffs;
}

// Both tests skip when the corpus has no xls directory, which also keeps corpusFiles from walking
// a directory that does not exist.
class Corpus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::is_directory(kCorpus / "xls"))
            GTEST_SKIP() << "no corpus at " << kCorpus;
    }
};

// Texts decoded on demand are the texts decoded at once, in every table of every file.
TEST_F(Corpus, TextsReadOnDemandAreTheTextsReadAtOnce)
{
    // Counts text cells compared, so the test cannot pass without having compared any text.
    std::size_t texts = 0;
    for (const fs::path &path : corpusFiles()) {
        const std::string rel = fs::relative(path, kCorpus / "xls").generic_string();
        // Files that fail to open are skipped here; the other test holds them to the oracle.
        std::optional<Workbook> book;
        try {
            book.emplace(Workbook::open(path.string()));
        } catch (const FormatError &) {
            continue;
        }
        for (const auto &name : book->names()) {
            std::optional<Table> now;
            try {
                // The eager read decides the expected result. When it throws, the on-demand read
                // of the same name must throw too.
                now = book->readTable(name);
            } catch (const FormatError &) {
                EXPECT_THROW((void)book->readTable(name, TextReading::OnDemand), FormatError)
                        << rel << " " << name.name;
                continue;
            }
            // Both readings must agree cell by cell. The on-demand texts are resolved through
            // later.text on each TableCell.
            const Table later = book->readTable(name, TextReading::OnDemand);
            ASSERT_EQ(later.columns, now->columns) << rel << " " << name.name;
            ASSERT_EQ(later.rowCount(), now->rowCount()) << rel << " " << name.name;
            for (std::size_t r = 0; r < now->rowCount(); ++r) {
                for (std::size_t c = 0; c < now->columns.size(); ++c) {
                    const Cell a = now->value(r, c);
                    const TableCell b = later.cell(r, c);
                    EXPECT_EQ(b.type, a.type) << rel << " " << name.name << " " << r << "," << c;
                    EXPECT_EQ(b.number, a.number) << rel << " " << name.name;
                    EXPECT_EQ(later.text(b), a.text) << rel << " " << name.name;
                    texts += a.type == CellType::Text;
                }
            }
        }
    }
    EXPECT_GT(texts, 0u);
}

TEST_F(Corpus, EveryFileOpensOrFailsWithAFormatErrorAndAgreesWithTheOracle)
{
    // A file in `compared` ends up in exactly one of `agreed`, `expected` or `failures`.
    std::size_t files = 0, opened = 0, compared = 0, agreed = 0, expected = 0;
    std::vector<std::string> failures;
    std::vector<bool> used(std::size(kExpectedDifferences), false);
    for (const fs::path &path : corpusFiles()) {
        ++files;
        const std::string rel = fs::relative(path, kCorpus / "xls").generic_string();
        const auto start = std::chrono::steady_clock::now();
        std::optional<Workbook> book;
        std::string error;
        try {
            // Opening and reading every name's table both count toward the time bound. A table's
            // FormatError is swallowed here; compare reports it when the oracle calls that name a
            // table.
            book.emplace(Workbook::open(path.string()));
            for (const auto &name : book->names()) {
                try {
                    (void)book->readTable(name);
                } catch (const FormatError &) { }
            }
        } catch (const FormatError &e) {
            error = e.what();
            EXPECT_FALSE(error.empty()) << rel;
        } catch (const std::exception &e) {
            ADD_FAILURE() << rel << ": not a FormatError: " << e.what();
            continue;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, kTimeBound) << rel;
        if (book)
            ++opened;

        // The oracle record sits at the workbook's relative path plus ".json", such as
        // "xlrd/namesdemo.xls.json". Without one, the file is checked only for opening in time.
        std::ifstream in(kCorpus / "oracle" / (rel + ".json"));
        if (!in)
            continue;
        const json oracle = json::parse(in);
        // Files the oracle could not open are not compared. Their expected-difference entries stay
        // unused and so are reported below.
        if (!oracle["opened"].get<bool>())
            continue;
        ++compared;
        std::vector<std::string> diffs;
        // Failing to open a file the oracle opened is a single difference, and only an entry with
        // an empty name can list it.
        if (!book)
            diffs.push_back("not opened: " + error);
        else
            diffs = compare(*book, oracle);
        std::vector<std::string> unexpected;
        for (const auto &d : diffs)
            if (!isExpected(rel, d, used))
                unexpected.push_back(d);
        if (diffs.empty()) {
            ++agreed;
        } else if (unexpected.empty()) {
            ++expected;
        } else {
            std::string text = rel + ":";
            // At most five unexpected differences are shown per file.
            for (std::size_t i = 0; i < unexpected.size() && i < 5; ++i)
                text += "\n    " + unexpected[i];
            failures.push_back(text);
        }
    }
    // An entry never matched in this run is reported as a failure, whether its difference is gone
    // or its file was never compared.
    for (std::size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            failures.push_back(std::string(kExpectedDifferences[i].file) + " "
                               + kExpectedDifferences[i].name
                               + ": listed as a difference but agrees now");
    // Printed whether or not the test passes.
    std::cout << "corpus: " << files << " files, " << opened << " opened; " << compared
              << " opened by the oracle: " << agreed << " agree, " << expected
              << " differ as listed, " << failures.size() << " disagree; " << g_tablesCompared
              << " tables with " << g_cellsCompared << " cells compared\n";
    std::string all;
    for (const auto &f : failures)
        all += f + "\n";
    // One assertion carries every failure, so a single run shows them all.
    EXPECT_TRUE(failures.empty()) << all;
}

} // namespace
