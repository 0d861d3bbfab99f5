// The checking run in one process, without the program's start: the core's share of the
// whole-job comparison. checkRun reads the forms from files as zort-check does;
// checkRunOverTables hands the data source tables read beforehand, so that what remains is the
// data source, the identification and the report writer (copying the tables included).
#include "CheckRun.h"
#include "FormChecker.h"
#include "FormFiles.h"
#include "source/WorkbookSource.h"
#include "xls/TextCase.h"
#include "xls/Workbook.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using zort::bench::FormFile;

// Drops messages and opens no report, so neither adds to the measured time.
class QuietHost : public zort::CheckRunHost
{
public:
    void showMessage(const std::string &) override { }
    void openReport(const std::filesystem::path &) override { }
};

// The tables of one workbook, read once and copied out for every connection.
class TablesInMemory : public zort::TableProvider
{
public:
    // Keeps a reference, not a copy, so the map handed in must outlive the provider; the static
    // cache in checkRunOverTables does.
    explicit TablesInMemory(const std::map<std::string, zort::xls::Table> &tables)
        : m_tables(tables)
    { }

    // A linear scan, because the lookup ignores case while the map's order does not. Each call
    // returns a copy of the stored table.
    std::optional<zort::xls::Table> table(std::string_view name) override
    {
        for (const auto &[key, table] : m_tables) {
            if (zort::xls::equalsIgnoreCase(key, name))
                return table;
        }
        return std::nullopt;
    }

private:
    const std::map<std::string, zort::xls::Table> &m_tables;
};

using Workbooks = std::map<std::filesystem::path, std::map<std::string, zort::xls::Table>>;

Workbooks readAll(const std::vector<const FormFile *> &files)
{
    Workbooks all;
    for (const FormFile *file : files) {
        const auto workbook = zort::xls::Workbook::open(file->path.string());
        // Keyed by absolute path because the opener looks workbooks up by the absolute form of
        // whatever path it is handed.
        auto &tables = all[std::filesystem::absolute(file->path)];
        for (const char *name : {"Data_Adr", "T_Check"})
            tables[name] = workbook.readTable(name);
    }
    return all;
}

// Holds the process id, so bench processes running at the same time do not share one report file.
// Every iteration rebuilds the same path, and finish removes it.
std::filesystem::path reportPath()
{
    return std::filesystem::temp_directory_path()
           / ("zort_check_bench_" + std::to_string(getpid()) + ".txt");
}

std::vector<zort::DocumentEntry> entriesOf(const std::vector<const FormFile *> &files)
{
    std::vector<zort::DocumentEntry> entries;
    for (const FormFile *file : files)
        entries.push_back({file->path, true});
    return entries;
}

void finish(benchmark::State &state, const std::vector<const FormFile *> &files)
{
    std::size_t bytes = 0;
    for (const FormFile *file : files)
        bytes += file->bytes.size();
    // Counts the bytes of every form once per iteration: for example, 3 iterations over two forms
    // of 1 MB each report 6 MB processed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["forms"] = static_cast<double>(files.size());
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    std::error_code ignored;
    // The error_code overload, so a report file that is already gone does not throw.
    std::filesystem::remove(reportPath(), ignored);
}

// One run over the files, as zort-check --report does it after its start.
void run(benchmark::State &state, const std::vector<const FormFile *> &files,
         const zort::WorkbookOpener &opener)
{
    const auto entries = entriesOf(files);
    QuietHost host;
    for (auto _ : state) {
        // An empty opener picks the default source, which reads the files; a given one serves the
        // tables read beforehand. The checker is built anew in every iteration, so its
        // construction is timed too.
        zort::FormChecker checker(opener ? zort::makeWorkbookSource(opener)
                                         : zort::makeWorkbookSource(),
                                  reportPath());
        // Any other outcome means the run did not go through, and its timing would mean nothing.
        if (zort::runChecks(checker, entries, host) != zort::RunOutcome::ReportWritten) {
            state.SkipWithError("the run wrote no report");
            return;
        }
    }
    finish(state, files);
}

std::vector<const FormFile *> batch()
{
    std::vector<const FormFile *> files;
    for (const FormFile &file : zort::bench::batchFiles())
        files.push_back(&file);
    return files;
}

std::vector<const FormFile *> large()
{
    return {&zort::bench::formFile("large", zort::bench::largeForm())};
}

void checkRun(benchmark::State &state, std::vector<const FormFile *> (*files)())
{
    run(state, files(), {});
}

void checkRunOverTables(benchmark::State &state, std::vector<const FormFile *> (*files)())
{
    // One entry per file-list function. It is static, so the tables are read once per process and
    // stay alive for the references TablesInMemory holds.
    static std::map<std::vector<const FormFile *> (*)(), Workbooks> read;
    auto it = read.find(files);
    if (it == read.end())
        it = read.emplace(files, readAll(files())).first;
    const Workbooks &workbooks = it->second;
    // The lambda captures the workbooks by reference. at throws for a path that was not read
    // beforehand.
    run(state, files(), [&workbooks](const std::filesystem::path &path) {
        return std::make_unique<TablesInMemory>(workbooks.at(std::filesystem::absolute(path)));
    });
}

} // namespace

// Each capture passes the function that lists the forms; checkRunOverTables also uses that
// function as its cache key.
BENCHMARK_CAPTURE(checkRun, batch, batch)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkRun, large, large)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkRunOverTables, batch, batch)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(checkRunOverTables, large, large)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
