/*
 * Reads a NAME record and decides whether its formula is one fixed reference to a single
 * rectangular area on one sheet of this workbook. readDefinedName parses the record's fields and
 * name text, then passes the formula bytes to resolve. resolve classifies the first token,
 * requires the operand to fill the formula exactly, and maps a 3-D reference to a sheet: through
 * EXTERNSHEET and SUPBOOK in BIFF8, or through inline indexes in BIFF5. It then rejects relative
 * references and decodes the rows and columns. Each failure becomes a Russian reason stored in the
 * name rather than an exception, while built-in names are dropped.
 */
#include "NameFormula.h"

#include "ByteReader.h"
#include "CodePage.h"
#include "ContinuedReader.h"

#include <utility>

namespace zort::xls {

namespace {

// Option-flag bit of a built-in name; readDefinedName returns nothing for such names.
constexpr std::uint16_t kBuiltIn = 0x0020;
// Sheet indexes in an EXTERNSHEET entry that biff8Sheet rejects: 0xFFFE as no particular sheet,
// 0xFFFF as a deleted one.
constexpr std::uint16_t kAnySheet = 0xFFFE;
constexpr std::uint16_t kDeletedSheet = 0xFFFF;

// Token ids, with the reference, value and array class variants of each.
enum class Ptg { None, Ref, Area, Ref3d, Area3d, RefErr, AreaErr, RefErr3d, AreaErr3d };

// The low five bits pick the token and the bits above pick its class, so 0x24, 0x44 and 0x64 all
// give Ref, and 0x3B & 0x1F = 0x1B gives Area3d; below 0x20 no class bit is set.
Ptg classify(std::uint8_t token)
{
    if (token < 0x20)
        return Ptg::None;
    switch (token & 0x1F) {
    case 0x04:
        return Ptg::Ref;
    case 0x05:
        return Ptg::Area;
    case 0x0A:
        return Ptg::RefErr;
    case 0x0B:
        return Ptg::AreaErr;
    case 0x1A:
        return Ptg::Ref3d;
    case 0x1B:
        return Ptg::Area3d;
    case 0x1C:
        return Ptg::RefErr3d;
    case 0x1D:
        return Ptg::AreaErr3d;
    default:
        return Ptg::None;
    }
}

struct Target
{
    // Stays -1 until a sheet is resolved.
    int sheet = -1;
    Area area;
};

// The reason a name is not a table, or its sheet and area.
using Resolution = std::pair<std::optional<Target>, std::string>;

Resolution notATable(std::string reason)
{
    return {std::nullopt, std::move(reason)};
}

// Reads without checking bounds, relying on resolve having checked that the operand is exactly the
// expected size.
std::uint16_t u16At(std::span<const std::byte> f, std::size_t pos)
{
    return loadU16(f.data() + pos);
}

// Rows and columns of a reference or area, BIFF8 (16-bit rows, 14-bit columns) or BIFF5
// (14-bit rows with the relative flags above them, 8-bit columns).
Area readCoordinates(std::span<const std::byte> f, bool area, BiffVersion version)
{
    Area a;
    // BIFF8 areas hold rows at offsets 0 and 2 and columns at 4 and 6; masking with 0x3FFF strips
    // the relative flags from the columns.
    if (version == BiffVersion::Biff8) {
        if (area) {
            a.firstRow = u16At(f, 0);
            a.lastRow = u16At(f, 2);
            a.firstColumn = u16At(f, 4) & 0x3FFF;
            a.lastColumn = u16At(f, 6) & 0x3FFF;
        } else {
            a.firstRow = a.lastRow = u16At(f, 0);
            a.firstColumn = a.lastColumn = u16At(f, 2) & 0x3FFF;
        }
        // Rows 0 to 65535 mark whole columns; columns 0 to 255 mark whole rows.
        if (area && a.firstRow == 0 && a.lastRow == 0xFFFF)
            a.wholeColumns = true;
        else if (area && a.firstColumn == 0 && a.lastColumn == 0xFF)
            a.wholeRows = true;
    } else {
        // BIFF5 areas hold rows at 0 and 2, whose top two bits are the flags, and one-byte columns
        // at 4 and 5.
        if (area) {
            a.firstRow = u16At(f, 0) & 0x3FFF;
            a.lastRow = u16At(f, 2) & 0x3FFF;
            a.firstColumn = std::to_integer<std::uint16_t>(f[4]);
            a.lastColumn = std::to_integer<std::uint16_t>(f[5]);
        } else {
            a.firstRow = a.lastRow = u16At(f, 0) & 0x3FFF;
            a.firstColumn = a.lastColumn = std::to_integer<std::uint16_t>(f[2]);
        }
        // BIFF5's last row is 0x3FFF, so rows 0 to 16383 mean whole columns.
        if (area && a.firstRow == 0 && a.lastRow == 0x3FFF) {
            a.wholeColumns = true;
            a.lastRow = 0xFFFF; // whole columns look the same in every version
        } else if (area && a.firstColumn == 0 && a.lastColumn == 0xFF) {
            a.wholeRows = true;
        }
    }
    // Corners written in reverse, for example rows 9 to 2, become rows 2 to 9.
    if (a.firstRow > a.lastRow)
        std::swap(a.firstRow, a.lastRow);
    if (a.firstColumn > a.lastColumn)
        std::swap(a.firstColumn, a.lastColumn);
    return a;
}

// Whether a row or column of the reference is relative (no "$"): such a name moves with the
// cell that uses it, so it names no fixed area. BIFF8 keeps the flags above the column, BIFF5
// above the row.
bool isRelative(std::span<const std::byte> f, bool area, BiffVersion version)
{
    // For a BIFF8 area the first column word is at 4 and the last at 6, for a BIFF8 reference the
    // column is at 2, and for BIFF5 the rows are at 0 and 2. A column word of 0x8003 has bit
    // 0xC000 set, so the reference is relative.
    const std::size_t flagged = version == BiffVersion::Biff8 ? (area ? 4 : 2) : 0;
    const std::size_t second = version == BiffVersion::Biff8 ? 6 : 2;
    if (u16At(f, flagged) & 0xC000)
        return true;
    return area && (u16At(f, second) & 0xC000);
}

// The sheet a BIFF8 3-D reference's EXTERNSHEET index stands for.
Resolution biff8Sheet(std::uint16_t ixti, const WorkbookGlobals &g)
{
    // The index must fall inside the EXTERNSHEET table.
    if (ixti >= g.externSheets.size())
        return notATable("ссылается на отсутствующую запись EXTERNSHEET " + std::to_string(ixti));
    const ExternSheetEntry &e = g.externSheets[ixti];
    // The entry's SUPBOOK must be flagged as this workbook.
    if (e.supBook >= g.supBookInternal.size() || !g.supBookInternal[e.supBook])
        return notATable("ссылается на другую книгу");
    if (e.firstSheet == kDeletedSheet || e.lastSheet == kDeletedSheet)
        return notATable("ссылается на удалённый лист");
    if (e.firstSheet == kAnySheet || e.lastSheet == kAnySheet)
        return notATable("не указывает определённый лист");
    // A span of sheets has no single table.
    if (e.firstSheet != e.lastSheet)
        return notATable("охватывает несколько листов");
    if (e.firstSheet >= g.sheets.size())
        return notATable("ссылается на лист " + std::to_string(e.firstSheet) + ", которого нет");
    // The area is left empty here and filled in by resolve.
    return {Target {e.firstSheet, {}}, {}};
}

// BIFF5: a negative index is this workbook, and the sheet indexes follow directly.
Resolution biff5Sheet(std::int16_t index, std::int16_t first, std::int16_t last,
                      const WorkbookGlobals &g)
{
    // A non-negative index means another workbook, and negative sheet indexes mean a deleted
    // sheet.
    if (index >= 0)
        return notATable("ссылается на другую книгу");
    if (first < 0 || last < 0)
        return notATable("ссылается на удалённый лист");
    if (first != last)
        return notATable("охватывает несколько листов");
    if (static_cast<std::size_t>(first) >= g.sheets.size())
        return notATable("ссылается на лист " + std::to_string(first) + ", которого нет");
    return {Target {first, {}}, {}};
}

Resolution resolve(std::span<const std::byte> formula, int scopeSheet, const WorkbookGlobals &g)
{
    if (formula.empty())
        return notATable("у имени нет формулы");
    const bool biff8 = g.version == BiffVersion::Biff8;
    const Ptg ptg = classify(std::to_integer<std::uint8_t>(formula[0]));
    const auto operand = formula.subspan(1);
    const bool area = ptg == Ptg::Area || ptg == Ptg::Area3d;
    // BIFF8 sizes: a reference has a 2-byte row and a 2-byte column (4), an area has 8, and 3-D
    // forms add a 2-byte EXTERNSHEET index. BIFF5 sizes: a reference has 3 bytes and an area 6,
    // and 3-D forms add 14 bytes, hence 17 and 20.
    std::size_t size = 0; // operand bytes
    switch (ptg) {
    case Ptg::Ref:
        size = biff8 ? 4 : 3;
        break;
    case Ptg::Area:
        size = biff8 ? 8 : 6;
        break;
    case Ptg::Ref3d:
        size = biff8 ? 6 : 17;
        break;
    case Ptg::Area3d:
        size = biff8 ? 10 : 20;
        break;
    case Ptg::RefErr:
    case Ptg::AreaErr:
    case Ptg::RefErr3d:
    case Ptg::AreaErr3d:
        return notATable("ссылка недействительна (#REF!)");
    case Ptg::None:
        return notATable("формула не является ссылкой на одну область или ячейку");
    }
    if (operand.size() < size)
        return notATable("формула обрезана");
    // Bytes beyond the operand are further tokens, so the formula is more than one reference.
    if (operand.size() > size)
        return notATable("формула не является ссылкой на одну область или ячейку");

    Target target;
    std::span<const std::byte> coordinates = operand;
    if (ptg == Ptg::Ref3d || ptg == Ptg::Area3d) {
        Resolution sheet;
        if (biff8) {
            sheet = biff8Sheet(u16At(operand, 0), g);
            coordinates = operand.subspan(2);
        } else {
            // BIFF5 3-D operands hold the workbook index at 0 and the first and last sheets at 10
            // and 12, with coordinates starting at 14.
            sheet = biff5Sheet(static_cast<std::int16_t>(u16At(operand, 0)),
                               static_cast<std::int16_t>(u16At(operand, 10)),
                               static_cast<std::int16_t>(u16At(operand, 12)), g);
            coordinates = operand.subspan(14);
        }
        if (!sheet.first)
            return sheet;
        target.sheet = sheet.first->sheet;
    } else {
        // A plain reference lies on the name's own sheet; a workbook-level one on the first.
        target.sheet = scopeSheet >= 0 ? scopeSheet : 0;
        // Even a sheet-0 default needs at least one sheet.
        if (g.sheets.empty())
            return notATable("в книге нет листов");
    }
    // Checked on the coordinates after any sheet prefix; a relative name is rejected before its
    // rows are decoded.
    if (isRelative(coordinates, area, g.version))
        return notATable("ссылка относительна ячейки, которая её использует");
    target.area = readCoordinates(coordinates, area, g.version);
    return {target, {}};
}

} // namespace

std::optional<DefinedName> readDefinedName(std::span<const std::byte> body,
                                           std::size_t recordOffset, const WorkbookGlobals &globals)
{
    const auto type = static_cast<std::uint16_t>(RecordType::Name);
    // The body begins four bytes after the record's start, past its header, so reader offsets
    // point into the stream.
    const Fragment whole {body, recordOffset + 4};
    ContinuedReader in(std::span<const Fragment>(&whole, 1), type);
    const std::uint16_t flags = in.u16("флаги имени");
    if (flags & kBuiltIn)
        return std::nullopt;
    // NAME layout: keyboard shortcut byte, name length, formula length, two skipped bytes, a
    // 1-based sheet scope, then four one-byte text lengths.
    in.skip(1, "сочетание клавиш");
    const std::uint8_t nameLength = in.u8("длина имени");
    const std::uint16_t formulaLength = in.u16("длина формулы");
    in.skip(2, "индекс внешнего листа");
    const std::uint16_t scope = in.u16("область имени");
    in.skip(4, "длины текстов");

    DefinedName name;
    if (globals.version == BiffVersion::Biff8) {
        name.name = in.unicodeString(nameLength);
    } else {
        // The reader has one fragment, so the used bytes give the name's offset in the body;
        // skipping first makes a short body throw Corrupt before subspan.
        const std::size_t start = body.size() - in.remaining();
        in.skip(nameLength, "текст имени");
        const auto bytes = body.subspan(start, nameLength);
        name.name = decodeCodePage(globals.codePage,
                                   {reinterpret_cast<const char *>(bytes.data()), bytes.size()});
    }
    // Scope 0 is workbook-level and leaves scopeSheet as it was; scope 3 gives sheet index 2.
    if (scope > 0)
        name.scopeSheet = scope - 1;

    const std::size_t formulaStart = body.size() - in.remaining();
    const std::size_t available = in.remaining();
    // Clamped so the span stays inside the body; a short formula is reported as truncated instead.
    auto formula = body.subspan(formulaStart, std::min<std::size_t>(formulaLength, available));
    Resolution resolution = formulaLength > available ? notATable("формула обрезана")
                                                      : resolve(formula, name.scopeSheet, globals);
    if (resolution.first) {
        name.sheet = resolution.first->sheet;
        name.area = resolution.first->area;
    } else {
        // A name that is not a table is still returned, carrying the whole message in place of a
        // sheet and area.
        name.error = "Имя \"" + name.name + "\" не является таблицей: " + resolution.second;
    }
    return name;
}

} // namespace zort::xls
