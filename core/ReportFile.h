#pragma once

#include "Platform.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zort {

// The report file while one block is written: Windows-1251 text, every line ended by CR LF,
// locked against other writers while open. Lines are collected and written in large pieces;
// every open, write and close is checked and a failure throws ReportIoError.
//
// The report is never written into one of the run's workbooks, whatever path names it: the
// file opened is compared by identity with the workbooks given, before anything in it changes.
//
// When a block fails half-way (a write error, or an error of the caller between two lines),
// the lines given before the failure are written out as far as the file takes them and the
// file is closed: the report then shows which workbook the run stopped at.
class ReportFile
{
public:
    // StartAfresh creates the file or empties it; Append needs the file to exist. held: the
    // run's lock on the report, kept from block to block (see platform::HeldLock); without
    // one, the file is locked while this block writes it. workbooks: the files the report must
    // not be (the workbooks being checked).
    ReportFile(const std::filesystem::path &path, platform::OpenMode mode,
               platform::HeldLock *held = nullptr,
               const std::vector<platform::FileIdentity> &workbooks = {});
    ReportFile(const ReportFile &) = delete;
    ReportFile &operator=(const ReportFile &) = delete;
    ~ReportFile();

    void writeLine(std::string_view line);
    // A UTF-8 text as the report holds it: Windows-1251, "?" for a character the code page
    // lacks. A byte that is not part of UTF-8 (a file name's own byte, see platform::pathText)
    // is written as that byte.
    static std::string encode(std::string_view text);
    // Writes what is pending and closes the file; throws on failure.
    void close();

private:
    static void appendEncoded(std::string &out, std::string_view text);
    void flush();

    platform::ExclusiveFile m_file;
    std::string m_pending;
};

} // namespace zort
