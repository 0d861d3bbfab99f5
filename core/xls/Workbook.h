#pragma once

#include "ByteSource.h"
#include "Table.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zort::xls {

enum class BiffVersion { Biff5, Biff8 };

// A rectangular area of one sheet, 0-based and inclusive. A whole-column area ($A:$F) has
// wholeColumns set and rows 0..65535; a whole-row area likewise.
struct Area
{
    std::uint32_t firstRow = 0;
    std::uint32_t lastRow = 0;
    std::uint16_t firstColumn = 0;
    std::uint16_t lastColumn = 0;
    bool wholeColumns = false;
    bool wholeRows = false;

    friend bool operator==(const Area &, const Area &) = default;
};

// "A1:C12", "B3" for a single cell, "A:F" for whole columns, "3:5" for whole rows.
std::string areaToA1(const Area &area);

// How a table's shared-string texts are read: decoded into each cell, or left in the workbook
// for Table::text to decode when they are asked for (the table then keeps the workbook's data
// alive, and a large table of texts costs little until its texts are read).
enum class TextReading { Decode, OnDemand };

struct DefinedName
{
    std::string name; // UTF-8, as the workbook spells it
    int scopeSheet = -1; // sheet index of a sheet-local name; -1 for a workbook-level name
    int sheet = -1; // sheet the area lies on; -1 when the name is not a table
    std::optional<Area> area; // empty when the name is not one area of this workbook
    std::string error; // why the name is not a table, when area is empty

    bool local() const { return scopeSheet >= 0; }
};

// An opened legacy workbook (BIFF5/7 or BIFF8 in a compound file). Opening reads the container
// and the workbook globals; the cells of a sheet are read only when a table on it is asked for.
class Workbook
{
public:
    // Files larger than this are refused (Unreadable), on every system alike: no real form
    // comes near, and reading one costs up to about four times its size, which must still fit
    // a 32-bit program's 2 GB of address space.
    static constexpr std::uint64_t maxFileSize = std::uint64_t {256} << 20;

    // Throws FormatError (FileNotFound, Unreadable, NotAWorkbook, UnsupportedVersion,
    // PasswordProtected, Corrupt), its message in Russian naming the file (UTF-8 where the
    // system names files in UTF-16, the name's own bytes elsewhere) and, for damage, the
    // record and offset; Unreadable too when memory runs out. Only the parts of the file the
    // workbook stream lies in are read.
    static Workbook open(const std::filesystem::path &file);
    // The same over a file opened elsewhere (by the platform, which may have mapped it);
    // `path` names it in messages. The workbook keeps the source for as long as it, or a table
    // read on demand, refers to bytes the source holds in memory.
    static Workbook open(std::shared_ptr<const ByteSource> file, const std::string &path);
    static Workbook fromBytes(std::vector<std::byte> fileBytes);
    // Reads a bare workbook stream, without the compound file around it; used by tests and
    // fuzzers. Throws as open does, except FileNotFound and Unreadable.
    static Workbook fromWorkbookStream(std::vector<std::byte> stream);

    Workbook(Workbook &&) noexcept;
    Workbook &operator=(Workbook &&) noexcept;
    ~Workbook();

    BiffVersion version() const;
    const std::vector<std::string> &sheetNames() const;
    // Every user-defined name in the workbook's order; built-in names are left out.
    const std::vector<DefinedName> &names() const;

    // Case-insensitive lookup; a workbook-level name wins over sheet-local ones, among which
    // the first in the workbook's order is taken. nullptr when there is none.
    const DefinedName *findName(std::string_view name) const;

    // Throws FormatError: NotATable for a name without an area, Corrupt for damaged cells,
    // Unreadable when memory runs out.
    Table readTable(const DefinedName &name, TextReading reading = TextReading::Decode) const;
    // Throws FormatError NameNotFound when findName finds nothing.
    Table readTable(std::string_view name, TextReading reading = TextReading::Decode) const;

private:
    struct Impl;
    explicit Workbook(std::shared_ptr<Impl> impl);
    // The bytes the workbook stream lies in: the file handed over, the stream read, or a
    // source that holds the file in memory.
    struct Storage
    {
        std::vector<std::byte> bytes;
        ByteBuffer buffer;
        std::shared_ptr<const ByteSource> inMemory;

        std::span<const std::byte> view() const
        {
            if (inMemory)
                return inMemory->inMemory();
            return buffer.size() != 0 ? buffer.view() : std::span<const std::byte>(bytes);
        }
    };
    // The workbook stream is storage[offset, offset + size); `path` names it in messages.
    static Workbook fromStorage(Storage storage, std::size_t offset, std::size_t size,
                                std::string path);
    // A whole file's bytes: the container's workbook stream, or bare BIFF records.
    static Workbook fromWholeFile(Storage file, std::string path);
    static Workbook openUnguarded(const ByteSource &file,
                                  const std::shared_ptr<const ByteSource> &owner,
                                  const std::string &path);
    Table readTableUnguarded(const DefinedName &name, TextReading reading) const;
    std::shared_ptr<Impl> m_impl; // shared with the tables read on demand
};

} // namespace zort::xls
