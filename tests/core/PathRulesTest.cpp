/*
 * Checks how a form's path is split into its file and folder parts under Windows and POSIX
 * separator rules, and how locateForm builds a connection string from the folder the file system
 * gives back. Each suite feeds a table of cases through one parameterised test. The connection
 * test stands in for the file system with a lambda that records the folder it is asked about and
 * answers with the case's short folder.
 */
#include "PathRules.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <map>

using namespace zort;

namespace {

// One path and the file and folder parts expected from it under one style; an empty string stands
// for an absent part.
struct PathCase
{
    PathStyle style;
    const char *path;
    const char *file;
    const char *folder;
};

class PathParts : public testing::TestWithParam<PathCase>
{
};

TEST_P(PathParts, SplitsAtTheLastSeparator)
{
    const PathCase &c = GetParam();
    const std::string path = c.path;
    EXPECT_EQ(filePart(path, c.style), c.file) << path;
    EXPECT_EQ(folderPart(path, c.style), c.folder) << path;
}

// Under the Windows rules the folder keeps its separator when what comes before it is empty, a
// drive or more separators: "C:\a.xls" gives "C:\" and "\a.xls" gives "\". A trailing separator is
// dropped from the folder and leaves an empty file part. A drive's colon also ends the folder, so
// "C:a.xls" splits into "C:" and "a.xls".
INSTANTIATE_TEST_SUITE_P(
        Windows, PathParts,
        testing::Values(PathCase {PathStyle::Windows, "C:\\Forms\\a.xls", "a.xls", "C:\\Forms"},
                        PathCase {PathStyle::Windows, "C:\\a.xls", "a.xls", "C:\\"},
                        PathCase {PathStyle::Windows, "C:a.xls", "a.xls", "C:"},
                        PathCase {PathStyle::Windows, "\\a.xls", "a.xls", "\\"},
                        PathCase {PathStyle::Windows, "a.xls", "a.xls", ""},
                        PathCase {PathStyle::Windows, "", "", ""},
                        PathCase {PathStyle::Windows, "C:\\Forms\\", "", "C:\\Forms"},
                        PathCase {PathStyle::Windows, "C:\\\\a.xls", "a.xls", "C:\\\\"},
                        PathCase {PathStyle::Windows, "\\\\srv\\share\\f.xlt", "f.xlt",
                                  "\\\\srv\\share"},
                        // "/" is no separator of the Windows rules.
                        PathCase {PathStyle::Windows, "C:/Forms/a.xls", "/Forms/a.xls", "C:"}));

// The POSIX rules split only at "/", so a Windows path is a single file name with no folder, and
// "/" or "//" stays whole as the folder of a file directly beneath it.
INSTANTIATE_TEST_SUITE_P(
        Posix, PathParts,
        testing::Values(PathCase {PathStyle::Posix, "/home/u/Формы/a.xls", "a.xls",
                                  "/home/u/Формы"},
                        PathCase {PathStyle::Posix, "/a.xls", "a.xls", "/"},
                        PathCase {PathStyle::Posix, "//a.xls", "a.xls", "//"},
                        PathCase {PathStyle::Posix, "forms/a.xls", "a.xls", "forms"},
                        PathCase {PathStyle::Posix, "a.xls", "a.xls", ""},
                        PathCase {PathStyle::Posix, "/home/u/", "", "/home/u"},
                        PathCase {PathStyle::Posix, "C:\\Forms\\a.xls", "C:\\Forms\\a.xls", ""}));

struct ConnectCase
{
    PathStyle style;
    const char *path;
    const char *shortDir; // what the file system answers for the folder part
    const char *expected;
};

class ConnectionStrings : public testing::TestWithParam<ConnectCase>
{
};

TEST_P(ConnectionStrings, NameTheShortFolderAndTheFile)
{
    const ConnectCase &c = GetParam();
    std::string askedFor;
    // The lambda records the folder it is asked about and answers with the case's short folder.
    const FormLocation location = locateForm(c.path, c.style, [&](const std::string &folder) {
        askedFor = folder;
        return std::string(c.shortDir);
    });
    EXPECT_EQ(location.connectString, c.expected);
    EXPECT_EQ(location.shortDir, c.shortDir);
    // The lookup is given the folder part as folderPart splits it under the same style, not the
    // whole path.
    EXPECT_EQ(askedFor, folderPart(c.path, c.style));
}

// DBQ is the short folder, the style's separator, then the file part, so an empty answer still
// leaves a leading separator, as in "\f1.xls", and a root answer gives a doubled one, as in
// "C:\\f1.xls". A value that starts with "{" is braced as well, and each "}" inside is doubled:
// "{x}" becomes "{{x}}}", while "/tmp/{x}" is left bare.
INSTANTIATE_TEST_SUITE_P(
        Cases, ConnectionStrings,
        testing::Values(ConnectCase {PathStyle::Windows, "C:\\Forms\\f1.xls", "C:\\FORMS",
                                     "DSN=DataVELT;DBQ=C:\\FORMS\\f1.xls;DefaultDir=C:\\FORMS;"},
                        ConnectCase {PathStyle::Windows, "C:\\Missing\\f1.xls", "",
                                     "DSN=DataVELT;DBQ=\\f1.xls;DefaultDir=;"},
                        ConnectCase {PathStyle::Windows, "C:\\f1.xls", "C:\\",
                                     "DSN=DataVELT;DBQ=C:\\\\f1.xls;DefaultDir=C:\\;"},
                        ConnectCase {PathStyle::Posix, "/srv/Формы/f1.xls", "/srv/Формы",
                                     "DSN=DataVELT;DBQ=/srv/Формы/f1.xls;DefaultDir=/srv/Формы;"},
                        ConnectCase {PathStyle::Posix, "/missing/f1.xls", "",
                                     "DSN=DataVELT;DBQ=/f1.xls;DefaultDir=;"},
                        // A ";" in a value would end it early: such values go in braces.
                        ConnectCase {PathStyle::Posix, "/tmp/a;b/f.xls", "/tmp/a;b",
                                     "DSN=DataVELT;DBQ={/tmp/a;b/f.xls};DefaultDir={/tmp/a;b};"},
                        ConnectCase {PathStyle::Posix, "/tmp/{x}/f;1.xls", "/tmp/{x}",
                                     "DSN=DataVELT;DBQ={/tmp/{x}}/f;1.xls};DefaultDir=/tmp/{x};"},
                        ConnectCase {PathStyle::Posix, "{x}/f.xls", "{x}",
                                     "DSN=DataVELT;DBQ={{x}}/f.xls};DefaultDir={{x}}};"}));

} // namespace
