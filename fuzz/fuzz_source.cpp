// The data source over pairs of workbooks: the input is two workbooks joined by kSeparator (one
// workbook without it stands for both). Each is opened through one SqliteWorkbookSource and
// read with the checking run's statements and filters in its order; the second must read
// exactly as it does alone in a fresh source. Only DataSourceError may leave the source (the
// reader's FormatError arrives wrapped in it); anything else escapes and is a finding.
#include "FuzzInput.h"
#include "source/WorkbookSource.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zort;

constexpr std::string_view kSeparator = "\n--zort-next-workbook--\n";
// Every input is opened three times and queried; larger ones are left to the reader's fuzzers.
constexpr std::size_t kMaxSourceInput = 512 * 1024;

const std::string kIdentification = "Select Val from Data_Adr Where ID_Element = 'P_OKUD'";
const std::string kCaptions = "Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr";
const std::string kFailedChecks =
        "Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from T_Check where "
        "Result>0 Order by ID_Form, ID_Section, ID_Rule, ID_Check";

using Bytes = std::vector<std::byte>;
using Texts = std::vector<std::string>;

std::unique_ptr<WorkbookSource> sourceOver(const std::vector<Bytes> &books)
{
    return makeWorkbookSource(
            [&books](const std::filesystem::path &path) -> std::unique_ptr<TableProvider> {
                const auto &bytes = books.at(path == "/b.xls" ? 1 : 0);
                try {
                    return workbookTables(xls::Workbook::fromBytes(bytes), path.string());
                } catch (const xls::FormatError &error) {
                    throw DataSourceError(error.what());
                }
            });
}

// What one step of a check read, or the message it failed with.
template<typename Step> void record(Texts &out, Step step)
{
    try {
        step();
    } catch (const DataSourceError &error) {
        out.push_back("error: " + error.message());
    }
}

// The checking run's reading of one workbook: connect, identify, captions through the
// filters, the failed checks walked to the end.
Texts check(WorkbookSource &source, const std::string &path)
{
    Texts out;
    Connection &connection = source.FormConnection();
    Query &query = source.qwData();
    record(out, [&] {
        if (connection.Connected())
            connection.close();
        connection.setConnectionString("DSN=DataVELT;DBQ=" + path + ";DefaultDir=/;");
        connection.open();
        out.push_back("open");
    });
    if (!connection.Connected())
        return out;
    record(out, [&] {
        query.replaceStatement(kIdentification);
        query.open();
        out.push_back(query.value("Val").toText());
        out.push_back(query.fieldText(0));
    });
    record(out, [&] {
        query.close();
        query.replaceStatement(kCaptions);
        query.open();
        if (query.isEmpty())
            return;
        for (const char *key : {" ID_Element = 'P_FormName'", " ID_Element = 'P_Name'"}) {
            query.setFiltered(false);
            query.setFilterText(key);
            query.setFiltered(true);
            out.push_back(query.fieldText("CaptionInForm"));
        }
        query.setFiltered(false);
        query.setFilterText({});
    });
    // As the run leaves it should a step fail: filtering off.
    record(out, [&] {
        if (query.Filtered())
            query.setFiltered(false);
        query.setFilterText({});
    });
    record(out, [&] {
        query.replaceStatement(kFailedChecks);
        query.open();
        for (; !query.eof(); query.next()) {
            std::string row;
            for (int i = 0; i < 4; ++i)
                row += query.fieldText(i) + '|';
            out.push_back(row + query.fieldText("Name"));
        }
        query.close();
        query.replaceStatement({});
    });
    connection.close();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxSourceInput)
        return 0;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t at = input.find(kSeparator);
    const std::string_view first = at == std::string_view::npos ? input : input.substr(0, at);
    const std::string_view second =
            at == std::string_view::npos ? input : input.substr(at + kSeparator.size());
    const auto bytes = [](std::string_view part) {
        const auto *begin = reinterpret_cast<const std::byte *>(part.data());
        return Bytes(begin, begin + part.size());
    };
    const std::vector<Bytes> books {bytes(first), bytes(second)};
    try {
        const auto shared = sourceOver(books);
        (void)check(*shared, "/a.xls");
        const Texts afterFirst = check(*shared, "/b.xls");
        const auto fresh = sourceOver(books);
        const Texts alone = check(*fresh, "/b.xls");
        if (afterFirst != alone)
            finding("the second workbook reads otherwise after the first than alone");
    } catch (const DataSourceError &) {
        finding("a DataSourceError escaped a step that catches it");
    }
    return 0;
}
