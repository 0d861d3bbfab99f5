#pragma once

#include "Platform.h"

#include <QString>

#include <string>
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
    ReportFile(const QString &path, platform::OpenMode mode, platform::HeldLock *held = nullptr,
               const std::vector<platform::FileIdentity> &workbooks = {});
    ReportFile(const ReportFile &) = delete;
    ReportFile &operator=(const ReportFile &) = delete;
    ~ReportFile();

    void writeLine(const QString &line);
    // A text as the report holds it: Windows-1251, "?" for a character the code page lacks. A
    // file name byte that was not UTF-8 (platform::pathFromNative) is written as that byte.
    static std::string encode(const QString &text);
    // Writes what is pending and closes the file; throws on failure.
    void close();

private:
    static void appendEncoded(std::string &out, const QString &text);
    void flush();

    platform::ExclusiveFile m_file;
    std::string m_pending;
};

} // namespace zort
