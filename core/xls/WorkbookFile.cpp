// Opening a workbook from a file or its bytes: the compound-file container around the stream.
#include "ByteReader.h"
#include "ByteSource.h"
#include "CheckedSize.h"
#include "CodePage.h"
#include "CompoundFile.h"
#include "FormatError.h"
#include "ReaderErrors.h"
#include "Workbook.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

namespace zort::xls {

namespace {

// A file of BIFF records without a container: BIFF2-4 files are always like this, and a few
// writers store BIFF5/8 so as well.
bool startsWithBof(std::span<const std::byte> bytes)
{
    if (bytes.size() < 4)
        return false;
    const std::uint16_t type = loadU16(bytes.data());
    return type == 0x0009 || type == 0x0209 || type == 0x0409 || type == 0x0809;
}

// A file up to this size is read whole in one go: finding its parts first costs more system
// calls than the bytes it saves. Larger files are read where their parts are, so that a sparse
// or padded file costs what its used parts cost.
constexpr std::uint64_t readWholeUpTo = std::uint64_t(8) << 20;

std::string quoted(const std::string &path)
{
    return "\"" + path + "\"";
}

// The path as messages name it: the name's own bytes where the system names files in bytes,
// UTF-8 where it names them in UTF-16 (a lone surrogate becomes U+FFFD).
template<typename Units> std::string nameText(const Units &units)
{
    if constexpr (std::is_same_v<typename Units::value_type, char>) {
        return units;
    } else {
        std::string name;
        for (std::size_t i = 0; i < units.size(); ++i) {
            char32_t c = static_cast<char16_t>(units[i]);
            const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()
                              && static_cast<char16_t>(units[i + 1]) >= 0xDC00
                              && static_cast<char16_t>(units[i + 1]) <= 0xDFFF;
            if (pair)
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(units[++i]) - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            appendUtf8(name, c);
        }
        return name;
    }
}

// A workbook file read where the container says its parts are: only the header, the FAT, the
// directory and the workbook stream are ever in memory.
class WorkbookFileSource : public ByteSource
{
public:
    WorkbookFileSource(const std::filesystem::path &file, const std::string &path)
        : m_path(path)
    {
        std::error_code error;
        const auto status = std::filesystem::status(file, error);
        if (!std::filesystem::exists(status))
            throw FormatError(ErrorKind::FileNotFound, "Файл " + quoted(path) + " не найден");
        if (std::filesystem::is_directory(status))
            throw FormatError(ErrorKind::Unreadable, quoted(path) + " — это папка, а не файл");
        // A device or a pipe could never end or block forever: only regular files are workbooks.
        if (!std::filesystem::is_regular_file(status))
            throw FormatError(ErrorKind::Unreadable,
                              "Файл " + quoted(path) + " не является обычным файлом");
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (error)
            throw FormatError(ErrorKind::Unreadable,
                              "Не удаётся прочитать файл " + quoted(path) + ": " + error.message());
        if (size > Workbook::maxFileSize)
            throw FormatError(ErrorKind::Unreadable,
                              "Файл " + quoted(path) + " слишком велик для книги Excel");
        m_size = size;
        m_in.open(file, std::ios::binary);
        if (!m_in)
            throw FormatError(ErrorKind::Unreadable, "Не удаётся открыть файл " + quoted(path)
                                                             + ": " + std::strerror(errno));
    }

    std::uint64_t size() const override { return m_size; }

    void read(std::uint64_t offset, std::span<std::byte> out) const override
    {
        if (out.empty())
            return;
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(reinterpret_cast<char *>(out.data()), static_cast<std::streamsize>(out.size()));
        if (m_in.bad())
            throw FormatError(ErrorKind::Unreadable, "Не удаётся прочитать файл " + quoted(m_path)
                                                             + ": " + std::strerror(errno));
        if (static_cast<std::size_t>(m_in.gcount()) != out.size())
            throw FormatError(ErrorKind::Unreadable,
                              "Файл " + quoted(m_path) + " укоротился, пока его читали");
    }

private:
    std::string m_path;
    std::uint64_t m_size = 0;
    mutable std::ifstream m_in;
};

} // namespace

Workbook Workbook::fromWholeFile(Storage file, std::string path)
{
    const std::span<const std::byte> bytes = file.view();
    std::optional<std::span<const std::byte>> inPlace;
    std::optional<ByteBuffer> stream;
    try {
        const CompoundFile container = CompoundFile::parse(bytes);
        // The version comes from the BOF record, not from the stream's name.
        for (const char *name : {"Workbook", "Book"}) {
            inPlace = container.streamInPlace(name);
            if (!inPlace)
                stream = container.readStreamBuffer(name);
            if (inPlace || stream)
                break;
        }
    } catch (const FormatError &e) {
        if (e.kind() != ErrorKind::NotAWorkbook || !startsWithBof(bytes))
            throw;
        const std::size_t size = bytes.size();
        return fromStorage(std::move(file), 0, size, std::move(path));
    }
    if (inPlace) {
        // Most files keep the stream in one run of sectors: it is read where it lies.
        const auto offset = static_cast<std::size_t>(inPlace->data() - bytes.data());
        return fromStorage(std::move(file), offset, inPlace->size(), std::move(path));
    }
    if (!stream)
        throw FormatError(ErrorKind::NotAWorkbook, "в файле нет потока книги");
    file = {}; // only the stream is needed from here on
    const std::size_t size = stream->size();
    return fromStorage(Storage {{}, std::move(*stream), {}}, 0, size, std::move(path));
}

Workbook Workbook::fromBytes(std::vector<std::byte> fileBytes)
{
    return guarded({}, [&] { return fromWholeFile(Storage {std::move(fileBytes), {}, {}}, {}); });
}

Workbook Workbook::open(const std::filesystem::path &location)
{
    const std::string path = nameText(location.native());
    return guarded(path, [&] {
        const WorkbookFileSource file(location, path);
        return openUnguarded(file, nullptr, path);
    });
}

Workbook Workbook::open(std::shared_ptr<const ByteSource> file, const std::string &path)
{
    return guarded(path, [&] {
        if (!file)
            throw FormatError(ErrorKind::FileNotFound, "Файл " + quoted(path) + " не найден");
        return openUnguarded(*file, file, path);
    });
}

Workbook Workbook::openUnguarded(const ByteSource &file,
                                 const std::shared_ptr<const ByteSource> &owner,
                                 const std::string &path)
{
    if (file.size() > maxFileSize)
        throw FormatError(ErrorKind::Unreadable,
                          "Файл " + quoted(path) + " слишком велик для книги Excel");
    // A file the platform holds in memory is read where it lies.
    if (owner && owner->inMemory().size() == file.size() && file.size() != 0)
        return fromWholeFile(Storage {{}, {}, owner}, path);
    if (file.size() <= readWholeUpTo) {
        ByteBuffer whole(checkedSize(file.size(), "файл"));
        file.read(0, whole.span());
        return fromWholeFile(Storage {{}, std::move(whole), {}}, path);
    }
    std::optional<ByteBuffer> stream;
    try {
        const CompoundFile container = CompoundFile::parse(file);
        // The version comes from the BOF record, not from the stream's name.
        for (const char *name : {"Workbook", "Book"}) {
            stream = container.readStreamBuffer(name);
            if (stream)
                break;
        }
    } catch (const FormatError &e) {
        if (e.kind() != ErrorKind::NotAWorkbook)
            throw;
        // Bare BIFF records: the whole file is the stream.
        std::byte start[4] {};
        if (file.size() >= sizeof start)
            file.read(0, start);
        if (!startsWithBof(start))
            throw;
        // Only a BIFF5/8 BOF makes the rest worth reading: an older one is refused on its
        // first record, which the file's first bytes hold.
        const bool current = loadU16(start) == 0x0809;
        ByteBuffer whole(checkedSize(
                current ? file.size() : std::min<std::uint64_t>(file.size(), 4096), "файл"));
        file.read(0, whole.span());
        stream = std::move(whole);
    }
    if (!stream)
        throw FormatError(ErrorKind::NotAWorkbook, "в файле нет потока книги");
    const std::size_t size = stream->size();
    return fromStorage(Storage {{}, std::move(*stream), {}}, 0, size, path);
}

} // namespace zort::xls
