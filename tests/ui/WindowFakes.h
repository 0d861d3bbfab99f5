#pragma once

// Stand-ins for what the window's handlers talk to: each answers from a script and records what
// it was asked, so a test sees the exact question, not only which branch ran. Standard library
// and the checking core only: the handler tests run wherever the core does.

#include "DocumentListView.h"
#include "FileChooser.h"
#include "FormChecker.h"
#include "MainWindowServices.h"
#include "MainWindowView.h"
#include "Prompter.h"
#include "Shell.h"
#include "source/WorkbookSource.h"
#include "un_Main.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zort::test {

struct PromptCall
{
    enum Kind { YesNo, Tell, Warning, Message, Error };
    Kind kind;
    std::string caption;
    std::string text;

    friend bool operator==(const PromptCall &, const PromptCall &) = default;
};

class FakePrompter : public Prompter
{
public:
    std::deque<bool> answers; // for askYesNo, in order; running out is an error
    std::vector<PromptCall> calls;

    bool askYesNo(const std::string &caption, const std::string &text) override
    {
        calls.push_back({PromptCall::YesNo, caption, text});
        if (answers.empty())
            throw std::logic_error("unexpected question");
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void tell(const std::string &caption, const std::string &text) override
    {
        calls.push_back({PromptCall::Tell, caption, text});
    }
    void warn(const std::string &text) override
    {
        calls.push_back({PromptCall::Warning, {}, text});
    }
    void showMessage(const std::string &text) override
    {
        calls.push_back({PromptCall::Message, {}, text});
    }
    void showError(const std::string &message) override
    {
        calls.push_back({PromptCall::Error, {}, message});
    }
};

using Paths = std::vector<std::filesystem::path>;

class FakeFileChooser : public FileChooser
{
public:
    // Each use takes the next result; an empty list is a cancel.
    std::deque<Paths> results;
    std::function<void()> onChoose; // runs first, e.g. to throw
    int uses = 0;

    Paths choose() override
    {
        ++uses;
        if (onChoose)
            onChoose();
        if (results.empty())
            return {};
        Paths next = results.front();
        results.pop_front();
        return next;
    }
};

struct ShellCall
{
    std::filesystem::path path;
    ShowMode mode;
};

// Opens everything, or, with `opens` false, nothing: the desktop has no application for it.
// With `answersLater`, it keeps the not-opened answers for the test to give when it likes.
class FakeShell : public Shell
{
public:
    std::vector<ShellCall> calls;
    bool opens = true;
    bool answersLater = false;
    std::vector<NotOpened> lateAnswers;

    void open(const std::filesystem::path &path, ShowMode mode, NotOpened notOpened) override
    {
        calls.push_back({path, mode});
        if (opens || !notOpened)
            return;
        if (answersLater)
            lateAnswers.push_back(std::move(notOpened));
        else
            notOpened();
    }
    Paths paths() const
    {
        Paths opened;
        for (const ShellCall &call : calls)
            opened.push_back(call.path);
        return opened;
    }
};

// A connection whose open fails (no workbook can be read), and a query with no rows: every
// checked document comes out as not recognised.
class FakeConnection : public Connection
{
public:
    bool connected = false;
    int closes = 0;
    std::string string;

    void setConnectionString(const std::string &s) override { string = s; }
    std::string connectionString() const override { return string; }
    void open() override { throw DataSourceError("cannot open"); }
    void close() override
    {
        ++closes;
        connected = false;
    }
    bool Connected() const override { return connected; }
};

class FakeQuery : public Query
{
public:
    void replaceStatement(const std::string &s) override { m_statement = s; }
    std::string statement() const override { return m_statement; }
    void open() override { m_active = true; }
    void close() override { m_active = false; }
    bool Active() const override { return m_active; }
    bool isEmpty() const override { return true; }
    FieldValue value(std::string_view) const override { return {}; }
    std::string fieldText(int) const override { return {}; }
    std::string fieldText(std::string_view) const override { return {}; }
    void setFilterText(const std::string &f) override { m_filter = f; }
    std::string filterText() const override { return m_filter; }
    void setFiltered(bool on) override { m_filtered = on; }
    bool Filtered() const override { return m_filtered; }
    void next() override { }
    bool eof() const override { return true; }

private:
    std::string m_statement, m_filter;
    bool m_active = false, m_filtered = false;
};

class FakeSource : public WorkbookSource
{
public:
    FakeConnection connection;
    FakeQuery query;
    RegionalSettings settings;

    Connection &FormConnection() override { return connection; }
    Query &qwData() override { return query; }
    void setRegionalSettings(const RegionalSettings &s) override { settings = s; }
};

// The window as a toolkit would be: a close request runs FormClose and closes on its word.
class FakeWindowView : public MainWindowView
{
public:
    TfrmMain *form = nullptr;
    int closeRequests = 0;
    bool closed = false;
    Paths reportsShown;
    std::function<void()> onShowReport; // runs first, e.g. to throw

    void requestClose() override
    {
        ++closeRequests;
        if (form && form->FormClose())
            closed = true;
    }
    void showReportItself(const std::filesystem::path &report) override
    {
        if (onShowReport)
            onShowReport();
        reportsShown.push_back(report);
    }
};

// A list box: the test sets the highlights and the focus. Every byte of text is 7 pixels wide.
class FakeListView : public DocumentListView
{
public:
    bool severalHighlights = false;
    std::vector<int> highlighted;
    std::optional<int> focus;
    int extent = 0;
    int extentSets = 0;

    static int widthOf(const std::string &text) { return 7 * static_cast<int>(text.size()); }

    void allowSeveralHighlights() override { severalHighlights = true; }
    std::vector<int> highlightedRows() const override { return highlighted; }
    std::optional<int> focusRow() const override { return focus; }
    int textWidth(const std::string &text) const override { return widthOf(text); }
    void setHorizontalExtent(int pixels) override
    {
        extent = pixels;
        ++extentSets;
    }
};

// Everything a test window needs, with raw pointers kept for looking inside afterwards.
struct FakeServices
{
    FakePrompter *prompter = nullptr;
    FakeFileChooser *chooser = nullptr;
    FakeShell *shell = nullptr;
    FakeSource *source = nullptr;
    int regionalReads = 0;
    RegionalSettings nextSettings;

    // With fake dialogs, message boxes and shell; the data source is a fake unless one is given.
    MainWindowServices make(const std::filesystem::path &reportPath,
                            const std::filesystem::path &programFolder,
                            std::unique_ptr<WorkbookSource> realSource = nullptr)
    {
        MainWindowServices services;
        if (realSource) {
            source = nullptr;
            services.checker = std::make_unique<FormChecker>(std::move(realSource), reportPath);
        } else {
            auto ownSource = std::make_unique<FakeSource>();
            source = ownSource.get();
            services.checker = std::make_unique<FormChecker>(std::move(ownSource), reportPath);
        }
        auto ownPrompter = std::make_unique<FakePrompter>();
        prompter = ownPrompter.get();
        services.prompter = std::move(ownPrompter);
        auto ownChooser = std::make_unique<FakeFileChooser>();
        chooser = ownChooser.get();
        services.fileChooser = std::move(ownChooser);
        auto ownShell = std::make_unique<FakeShell>();
        shell = ownShell.get();
        services.shell = std::move(ownShell);
        services.programFolder = programFolder;
        services.regionalSettings = [this] {
            ++regionalReads;
            return nextSettings;
        };
        return services;
    }
};

// TfrmMain over fake views and services: the handlers as a toolkit would run them.
struct FakeForm
{
    FakeServices fakes;
    FakeWindowView window;
    FakeListView list;
    std::unique_ptr<TfrmMain> form;

    FakeForm(const std::filesystem::path &reportPath, const std::filesystem::path &programFolder,
             std::unique_ptr<WorkbookSource> realSource = nullptr)
        : form(std::make_unique<TfrmMain>(
                fakes.make(reportPath, programFolder, std::move(realSource)), window, list))
    {
        window.form = form.get();
    }
    FakeForm(const FakeForm &) = delete;
    FakeForm &operator=(const FakeForm &) = delete;

    DocumentList &documents() { return form->documents(); }
};

} // namespace zort::test
