#pragma once

#include "LocalDateTime.h"
#include "RegionalSettings.h"
#include "xls/ByteSource.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one narrow interface between the checking core and the operating system. Each OS has its
// own implementation under platform/<os>/; nothing else in the core asks the OS directly.
namespace zort::platform {

// A path's text, as the checking core and the report use it: on POSIX the name's own bytes
// (UTF-8 as a rule, but any bytes are kept as they are, so that a name in Windows-1251 bytes
// from an archive unpacked from Windows survives unchanged); on Windows its UTF-8 form.
std::string pathText(const std::filesystem::path &path);
// The path a text of pathText names.
std::filesystem::path pathFromText(std::string_view text);

// The form a folder is handed to the data source in (texts as pathText gives them). Windows:
// its 8.3 short path (at most 259 characters). Here: the folder exactly as given when it names
// an existing directory, so that the connection string keeps the path the user chose. Empty
// when there is no such folder.
std::string shortFolder(const std::string &folder);

// The folder of the running executable.
std::filesystem::path executableFolder();

// The user's own folder for this program's data, where the report goes when the program's
// folder is not writable: $XDG_DATA_HOME/zort (~/.local/share/zort) here, %LOCALAPPDATA%\zort
// on Windows. Not created; empty when it cannot be told.
std::filesystem::path userDataFolder();

// The local date and time now.
LocalDateTime localNow();

// The user's regional settings as the system holds them now: here the C library's locale for
// LC_TIME as the environment names it (LC_ALL, then LC_TIME, then LANG), read afresh at each
// call without changing the process's own locale; on Windows the user's locale
// (GetLocaleInfoEx).
RegionalSettings systemRegionalSettings();

// A write past the process's file-size limit fails with EFBIG (27) instead of ending the process
// by signal; a handler the program set for itself is left alone. Where no such signal exists, it
// does nothing. Called by every report open, and by a program before it writes elsewhere.
void failWritesPastFileSizeLimit();

// The program's arguments, its name first, as UTF-8 texts: here argv as it stands (a name's
// own bytes kept); on Windows the wide command line, since argv there is in the ANSI code page
// and loses every character it lacks.
std::vector<std::string> commandLineArguments(int argc, char *argv[]);

// A UTF-8 text as the terminal shows it: here as it stands; on Windows in the console's output
// code page ("?" for a character it lacks).
std::string terminalText(std::string_view utf8);

// The working folder; empty when it cannot be told.
std::filesystem::path currentFolder();
// Whether path names a folder (following links).
bool isFolder(const std::filesystem::path &path);
// The files in a folder that are shown to a user: regular files and links to them, hidden ones
// (a name starting with ".") left out, in no particular order, each as folder / name. Every
// name is listed, whatever bytes it is made of.
std::vector<std::filesystem::path> filesInFolder(const std::filesystem::path &folder);

// A workbook file's bytes mapped read-only, so that the reader takes them where they lie
// instead of copying them into fresh memory. A file cut short by another program while it is
// mapped does not end the process: the missing pages read as zeros and changed() tells so, and
// nothing read from the file since it was mapped may then be trusted.
class MappedFile : public xls::ByteSource
{
public:
    // Whether the file was found cut short while its bytes were read.
    virtual bool changed() const = 0;
};

// The file at path mapped; nullptr when it is not mapped (no such regular file, empty, too large
// for a workbook, or mapping is not done here): the caller then reads it as usual, which also
// tells the user why it cannot be read.
std::shared_ptr<const MappedFile> mapFile(const std::filesystem::path &path);
// The file at path opened once: mapped as mapFile does when it has at least mapFrom bytes,
// otherwise read whole into memory (changed() is then always false). nullptr when it is neither
// (as for mapFile, or the file shrank while it was read): the caller then reads it as usual.
std::shared_ptr<const MappedFile> loadFile(const std::filesystem::path &path,
                                           std::uint64_t mapFrom);

// One file however it is named: device and inode on POSIX, volume and file index on Windows.
// Two paths (a hard link, a symbolic link, "..") name the same file when their identities agree.
struct FileIdentity
{
    unsigned long long device = 0;
    unsigned long long file = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// The identity of the file path names now; nullopt when there is none (nothing there, no access).
std::optional<FileIdentity> fileIdentity(const std::filesystem::path &path);

// The outcome of a low-level file operation. code 0 is success. A mapped code is one of the
// report's own error numbers: 2 file not found, 3 invalid name or path, 4 too many open files,
// 5 access denied (also a folder, pipe or device given as the file), 32 locked by another
// program, 112 disk full; any other failure carries the OS's own error number with mapped false
// (27 for a file grown past the process's size limit, as the system numbers it).
struct IoStatus
{
    int code = 0;
    bool mapped = true;

    bool ok() const { return code == 0; }
};

enum class OpenMode {
    StartAfresh, // create the file when missing; ExclusiveFile::empty() then empties it
    Append, // the file must exist; it is never created
};

// A file's write lock kept beyond one open of it: a run holds the report's lock from its first
// block to its last, so that no other writer can empty or write the file between two blocks,
// while each block still opens the file by its path. Released when destroyed or by release().
class HeldLock
{
public:
    HeldLock() = default;
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    ~HeldLock() { release(); }

    bool isHeld() const { return m_handle >= 0; }
    // The locked file; only meaningful while held.
    FileIdentity identity() const { return m_identity; }
    void release();

private:
    friend class ExclusiveFile;
    long long m_handle = -1;
    FileIdentity m_identity;
};

// A regular file open for writing at its end, locked against other writers before anything in
// it changes: other programs may read it, another writer is refused with 32. On POSIX the lock
// is both a flock and a whole-file record lock (fcntl), so that writers using either kind are
// kept out; on Windows it is the sharing mode. A folder, pipe or device is refused at once with
// 5, without waiting for a reader. A write that meets the process's file-size limit fails with
// 27 instead of ending the process by signal.
class ExclusiveFile
{
public:
    ExclusiveFile() = default;
    ExclusiveFile(const ExclusiveFile &) = delete;
    ExclusiveFile &operator=(const ExclusiveFile &) = delete;
    // Closes a file still open, ignoring errors: only reached after a failure.
    ~ExclusiveFile();

    // Without a held lock the file is locked while this object keeps it open. With one: when it
    // already holds this very file, that lock covers this open; otherwise this file is locked
    // and the held lock moves to it, outliving this open.
    IoStatus open(const std::filesystem::path &path, OpenMode mode, HeldLock *held = nullptr);
    // The open file; only meaningful while open.
    FileIdentity identity() const { return m_identity; }
    // Empties the open file.
    IoStatus empty();
    // Writes all bytes or fails.
    IoStatus write(const char *data, std::size_t size);
    IoStatus close();
    bool isOpen() const { return m_handle >= 0; }

private:
    long long m_handle = -1;
    FileIdentity m_identity;
};

} // namespace zort::platform
