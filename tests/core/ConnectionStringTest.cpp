/*
 * Checks ConnectionString against tables of cases. Building from a workbook path and folder must
 * give an exact text that parses back to the same DSN, DBQ and DefaultDir values. Parsing must
 * find keys in texts of many shapes. Malformed texts must raise a DataSourceError whose message
 * holds the whole text. set must replace a key already present and append a new one. Each table is
 * a parameterised gtest suite, so every case is reported on its own.
 */
#include "source/ConnectionString.h"

#include "source/WorkbookSource.h"

#include <gtest/gtest.h>
#include <string>

using namespace zort;

namespace {

// One row of the build table: the workbook path and folder passed to forWorkbook, and the full
// text expected back.
struct BuildCase
{
    const char *workbook;
    const char *folder;
    const char *text;
};

class ConnectionStringBuild : public testing::TestWithParam<BuildCase>
{
};

TEST_P(ConnectionStringBuild, WritesOrdinaryPathsPlainAndOthersInBraces)
{
    const std::string workbook = GetParam().workbook;
    const std::string folder = GetParam().folder;
    const std::string text = ConnectionString::forWorkbook(workbook, folder);
    EXPECT_EQ(text, GetParam().text);
    // Whatever the path holds, parsing gives it back unchanged.
    const ConnectionString parsed = ConnectionString::parse(text);
    EXPECT_EQ(parsed.value("DSN"), "DataVELT");
    EXPECT_EQ(parsed.value("DBQ"), workbook);
    EXPECT_EQ(parsed.value("DefaultDir"), folder);
}

// A value goes in braces only when it holds ";" or starts with "{", and inside braces each "}" is
// doubled. So "/data/x;}y/f.xls" becomes "{/data/x;}}y/f.xls}" and "{odd}" becomes "{{odd}}}",
// while "/data/a}b" and "/data/a=b" stay plain.
INSTANTIATE_TEST_SUITE_P(
        Table, ConnectionStringBuild,
        testing::Values(
                BuildCase {"C:\\FORMS\\f1.xls", "C:\\FORMS",
                           "DSN=DataVELT;DBQ=C:\\FORMS\\f1.xls;DefaultDir=C:\\FORMS;"},
                BuildCase {"\\f1.xls", "", "DSN=DataVELT;DBQ=\\f1.xls;DefaultDir=;"},
                BuildCase {
                        "/home/ivan/Формы/ф 1.xls", "/home/ivan/Формы",
                        "DSN=DataVELT;DBQ=/home/ivan/Формы/ф 1.xls;DefaultDir=/home/ivan/Формы;"},
                BuildCase {"/data/a=b/f.xls", "/data/a=b",
                           "DSN=DataVELT;DBQ=/data/a=b/f.xls;DefaultDir=/data/a=b;"},
                BuildCase {"/data/a;b/f.xls", "/data/a;b",
                           "DSN=DataVELT;DBQ={/data/a;b/f.xls};DefaultDir={/data/a;b};"},
                BuildCase {"/data/x;}y/f.xls", "/data",
                           "DSN=DataVELT;DBQ={/data/x;}}y/f.xls};DefaultDir=/data;"},
                BuildCase {"{odd}/f.xls", "{odd}",
                           "DSN=DataVELT;DBQ={{odd}}/f.xls};DefaultDir={{odd}}};"},
                BuildCase {"/data/a}b/f.xls", "/data/a}b",
                           "DSN=DataVELT;DBQ=/data/a}b/f.xls;DefaultDir=/data/a}b;"}));

// One row of the parse table: the text, the key looked up, and the value expected, which is ""
// when the key is absent.
struct ParseCase
{
    const char *text;
    const char *key;
    const char *value;
};

class ConnectionStringParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ConnectionStringParse, FindsTheValue)
{
    const ConnectionString parsed = ConnectionString::parse(GetParam().text);
    EXPECT_EQ(parsed.value(GetParam().key), GetParam().value);
}

// Keys match without regard to case and lose surrounding blanks, but values keep theirs. The first
// of duplicate keys wins, empty segments are skipped, and blanks after a closing brace are
// dropped.
INSTANTIATE_TEST_SUITE_P(
        Table, ConnectionStringParse,
        testing::Values(ParseCase {"DSN=DataVELT;DBQ=/a/f.xls;DefaultDir=/a;", "dbq", "/a/f.xls"},
                        ParseCase {"dsn=DataVELT", "DSN", "DataVELT"}, // no final ";"
                        ParseCase {" DSN = DataVELT ;", "DSN", " DataVELT "}, // values keep blanks
                        ParseCase {"DSN=first;DSN=second;", "DSN", "first"},
                        ParseCase {";;DSN=x;;", "DSN", "x"}, ParseCase {"DSN=x;", "DBQ", ""},
                        ParseCase {"DBQ={a;b}  ;DSN=x", "DBQ", "a;b"},
                        ParseCase {"DBQ={a}}b};DSN=x", "DBQ", "a}b"},
                        ParseCase {"DBQ=;DSN=x", "DBQ", ""}, ParseCase {"", "DSN", ""}));

// Each text is malformed: a key without "=", an empty key, an unclosed brace (in "DBQ={a}}" the
// "}}" is an escaped brace), or text after a closing brace.
class ConnectionStringError : public testing::TestWithParam<const char *>
{
};

TEST_P(ConnectionStringError, IsReportedWithTheText)
{
    const std::string text = GetParam();
    try {
        ConnectionString::parse(text);
        FAIL() << "no error for " << GetParam();
    } catch (const DataSourceError &error) {
        // The whole input must appear in the message, not just a part of it.
        EXPECT_NE(error.message().find(text), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionStringError,
                         testing::Values("DSN", "DSN=x;DBQ", "=x;", "DBQ={a;b", "DBQ={a}b;",
                                         "DBQ={a}}"));

// The existing key keeps its spelling "DBQ" and its place while its new value is braced for the
// ";". The unknown key "DefaultDir" is appended at the end.
TEST(ConnectionString, SetReplacesWithoutRegardToCase)
{
    ConnectionString text = ConnectionString::parse("DSN=DataVELT;DBQ=/a.xls;");
    text.set("dbq", "/b;c.xls");
    text.set("DefaultDir", "/");
    EXPECT_EQ(text.toString(), "DSN=DataVELT;DBQ={/b;c.xls};DefaultDir=/;");
}

} // namespace
