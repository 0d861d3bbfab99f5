// zort-check's peak memory on a form whose 65,535 failed checks all carry one shared string of
// 32,767 characters: every result row once held its own copy of it (4 GB). The check must stay
// below 64 MiB plus four times the file's size, and its report must hold every check.
#include "Sanitized.h"
#include "WorkbookBuilder.h"
#include "ZortCheckProcess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <sys/resource.h>

using namespace zort;
using namespace zort::test;

namespace {

constexpr int kChecks = 65535;
constexpr int kTextLength = 32767;

std::vector<std::byte> sharedStringBomb()
{
    WorkbookBuilder book;
    SheetBuilder &title = book.addSheet("Титульный");
    const char *rows[][3] = {{"ID_Element", "Name", "Val"},
                             {"P_OKUD", "Код: ", "0606024"},
                             {"P_FormName", "", "Форма"},
                             {"P_Name", "", "Организация"}};
    for (std::uint16_t r = 0; r < 4; ++r) {
        for (std::uint16_t c = 0; c < 3; ++c)
            title.setText(r, c, rows[r][c]);
    }
    book.addName("Data_Adr", 0, {.firstRow = 0, .lastRow = 3, .lastColumn = 2});

    SheetBuilder &checks = book.addSheet("Контроль");
    const char *header[] = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"};
    for (std::uint16_t c = 0; c < 6; ++c)
        checks.setText(0, c, header[c]);
    std::string text;
    for (int i = 0; i < kTextLength; ++i)
        text += "Ж";
    const auto rk = [](int value) { return static_cast<std::uint32_t>(value) << 2 | 2; };
    for (int i = 1; i <= kChecks; ++i) {
        const auto row = static_cast<std::uint16_t>(i);
        checks.setMulRk(row, 0, {rk(1), rk(kChecks - i), rk(1), rk(i % 7)});
        checks.setText(row, 4, text);
        checks.setRk(row, 5, rk(1));
    }
    book.addName("T_Check", 1, {.firstRow = 0, .lastRow = kChecks, .lastColumn = 5});
    return book.build();
}

TEST(MemoryBomb, OneLongSharedStringInEveryFailedCheckCostsItsSizeOnce)
{
    if (kSanitized)
        GTEST_SKIP() << "peak memory is not measured under the sanitizers";
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string form = dir.filePath("bomb.xls");
    const std::vector<std::byte> bytes = sharedStringBomb();
    ASSERT_TRUE(writeAll(form,
                         std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size())));
    // The report itself is large (4 GB of text): it goes to the temporary folder.
    const std::string report = dir.filePath("Errors.txt");
    ChildSetting setting;
    setting.timeLimitSeconds = 600;
    const Outcome run = zortCheck({"--report", report, form}, setting);
    EXPECT_EQ(run.status, 1) << run.err;

    rusage usage {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    const double peakMiB = double(usage.ru_maxrss) / 1024; // kilobytes on Linux
    const double boundMiB = 64 + 4 * double(bytes.size()) / (1024 * 1024);
    std::cout << "file " << bytes.size() / 1024 << " KiB, peak " << peakMiB << " MiB, bound "
              << boundMiB << " MiB\n";
    RecordProperty("peak_mib", std::to_string(peakMiB));
    EXPECT_LT(peakMiB, boundMiB);

    // Every failed check is in the report: its name in Windows-1251, one byte a character,
    // and a line end.
    const std::uintmax_t expectedAtLeast = std::uintmax_t(kChecks) * (kTextLength + 2);
    EXPECT_GT(std::filesystem::file_size(report), expectedAtLeast);
}

} // namespace
