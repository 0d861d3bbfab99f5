// zort-check over odd workbooks placed before, between and after good forms: each is reported
// as itself, and the good forms get the verdict they get when checked alone.
#include "OddForms.h"
#include "ZortCheckProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace zort::test;

namespace {

// The entries of a --json run.
nlohmann::json entries(const std::vector<std::string> &paths)
{
    // --json comes first and the paths follow in the order given, so the entries keep that order.
    std::vector<std::string> arguments {"--json"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const Outcome run = zortCheck(arguments);
    // Statuses 0 and 1 are the accepted ones; any other is recorded, and parsing is still tried.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
    // A parse error or a missing entries key both derive from std::exception; the failure is
    // recorded with the raw output and an empty array lets the test go on.
    try {
        return nlohmann::json::parse(run.out).at("entries");
    } catch (const std::exception &) {
        ADD_FAILURE() << run.out;
        return nlohmann::json::array();
    }
}

class ZortCheckIsolation : public testing::Test
{
protected:
    // Asserts the folder exists before any test builds file paths inside it.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Returns the path even when the write failed; that failure is already recorded.
    std::string write(const std::string &name, const FormLayout &layout)
    {
        const std::string path = m_dir.filePath(name + ".xls");
        const std::vector<std::byte> bytes = buildForm(layout);
        EXPECT_TRUE(writeAll(
                path, std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size())));
        return path;
    }

    TemporaryFolder m_dir;
};

TEST_F(ZortCheckIsolation, OddWorkbooksGetTheirOwnVerdictsAndLeaveTheGoodOnesAlone)
{
    // Baselines: each good form checked on its own, the one with errors giving 2 failed checks.
    const std::string good = write("good-errors", goodFormWithErrors());
    const std::string clean = write("good-clean", goodCleanForm());
    const nlohmann::json goodAlone = entries({good}).at(0);
    const nlohmann::json cleanAlone = entries({clean}).at(0);
    ASSERT_EQ(goodAlone.at("failedChecks").size(), 2u) << goodAlone.dump();
    ASSERT_TRUE(cleanAlone.at("recognised").get<bool>()) << cleanAlone.dump();

    for (const OddForm &odd : oddForms()) {
        SCOPED_TRACE(odd.name);
        const std::string path = write(odd.name, odd.layout);
        if (odd.verdict == OddVerdict::RunEnds) {
            // The odd form sits between two good ones in a plain run: status 2 and one line naming
            // the table and the missing column.
            const Outcome run = zortCheck({good, path, clean});
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "В книге \"" + path + "\" у таблицы \"" + odd.table
                                       + "\" нет столбца \"" + odd.column + "\"\n");
            // Checked after it, in a run of their own, the good forms are as before.
            EXPECT_EQ(entries({clean, good}), nlohmann::json::array({cleanAlone, goodAlone}));
            continue;
        }
        // The odd form appears twice among the good ones, so positions 0, 2 and 4 must equal the
        // baselines and both odd entries must match, showing nothing carries between workbooks.
        const nlohmann::json all = entries({good, path, clean, path, good});
        ASSERT_EQ(all.size(), 5u);
        EXPECT_EQ(all[0], goodAlone);
        EXPECT_EQ(all[2], cleanAlone);
        EXPECT_EQ(all[4], goodAlone);
        EXPECT_EQ(all[1], all[3]);
        EXPECT_EQ(all[1].at("path"), path);
        if (odd.verdict == OddVerdict::NotRecognised) {
            EXPECT_EQ(all[1].at("code"), "0");
            EXPECT_FALSE(all[1].at("recognised").get<bool>());
        } else {
            // Any other verdict means the odd form is judged exactly like the good form with
            // errors, apart from its path.
            nlohmann::json expected = goodAlone;
            expected["path"] = path;
            EXPECT_EQ(all[1], expected);
        }
    }
}

} // namespace
