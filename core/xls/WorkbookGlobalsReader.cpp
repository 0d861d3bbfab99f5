/*
 * Reads the global records of an Excel 5.0-or-later workbook stream into WorkbookGlobals.
 * readWorkbookGlobals makes a GlobalsReader. Its read checks that the first record is a BOF and
 * sets the version, then passes each record to handle until EOF. The version, and any CODEPAGE
 * record seen so far, decide how later sheet and format names are decoded. NAME bodies are only
 * gathered during the loop and are decoded from the finished globals after EOF.
 */
#include "WorkbookGlobalsReader.h"

#include "BiffRecords.h"
#include "ByteReader.h"
#include "CodePage.h"
#include "ContinuedReader.h"
#include "FormatError.h"
#include "NameFormula.h"

#include <cstdio>

namespace zort::xls {

namespace {

// Formats a value for error messages as "0x" and four uppercase hex digits: 1280 gives "0x0500".
// Six characters and the terminator fit the eight-byte buffer.
std::string hex16(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", unsigned {value});
    return text;
}

// The record type alone rejects the three early BOF forms and reports any other non-BOF start as
// NotAWorkbook. For a plain BOF the u16 at offset 0 picks the version: 0x0600 gives Biff8, 0x0500
// gives Biff5, and any other value, such as 0x0400, is rejected with that value in the message.
BiffVersion versionOf(const Record &bof)
{
    switch (static_cast<RecordType>(bof.type)) {
    case RecordType::Bof2:
        throw FormatError(ErrorKind::UnsupportedVersion,
                          "BIFF2 (Excel 2.x); читаются только книги Excel 5.0 и новее");
    case RecordType::Bof3:
        throw FormatError(ErrorKind::UnsupportedVersion,
                          "BIFF3 (Excel 3.0); читаются только книги Excel 5.0 и новее");
    case RecordType::Bof4:
        throw FormatError(ErrorKind::UnsupportedVersion,
                          "BIFF4 (Excel 4.0); читаются только книги Excel 5.0 и новее");
    case RecordType::Bof:
        break;
    default:
        throw FormatError(ErrorKind::NotAWorkbook, "поток книги не начинается с записи BOF");
    }
    const std::uint16_t version = readU16(bof.data, 0, "версия BOF");
    if (version == 0x0600)
        return BiffVersion::Biff8;
    if (version == 0x0500)
        return BiffVersion::Biff5;
    throw FormatError(ErrorKind::UnsupportedVersion,
                      "версия BOF " + hex16(version) + "; читаются только книги Excel 5.0 и новее");
}

// Single-byte text is decoded with whatever code page the globals hold at that moment, so a
// CODEPAGE record only affects names that come after it.
std::string byteString(std::uint16_t codePage, std::span<const std::byte> bytes)
{
    return decodeCodePage(codePage, {reinterpret_cast<const char *>(bytes.data()), bytes.size()});
}

class GlobalsReader
{
public:
    explicit GlobalsReader(std::span<const std::byte> stream)
        : m_stream(stream)
        , m_reader(stream)
    { }

    WorkbookGlobals read();

private:
    // A NAME record's body with its continued parts joined, and the record's stream offset, kept
    // so the name can be decoded after EOF.
    struct NameRecord
    {
        std::vector<std::byte> body;
        std::size_t offset;
    };

    void handle(const Record &r);
    void boundSheet(const Record &r);
    void format(const Record &r);
    void externSheet(const Record &r);

    std::span<const std::byte> m_stream;
    RecordReader m_reader;
    WorkbookGlobals m_globals;
    std::vector<NameRecord> m_names;
};

WorkbookGlobals GlobalsReader::read()
{
    Record r;
    // An empty stream is reported as not a workbook rather than as corrupt.
    if (!m_reader.next(r))
        throw FormatError(ErrorKind::NotAWorkbook, "поток книги пуст");
    m_globals.version = versionOf(r);
    bool ended = false;
    while (!ended && m_reader.next(r)) {
        ended = r.is(RecordType::Eof);
        if (ended)
            break;
        // A Corrupt error raised while handling a record gets that record's type and offset put in
        // front. Other kinds, and messages that already start with the record prefix, pass through
        // unchanged, so a place is never added twice.
        try {
            handle(r);
        } catch (const FormatError &e) {
            const std::string_view message = e.what();
            if (e.kind() != ErrorKind::Corrupt || message.starts_with("запись "))
                throw;
            throw FormatError(ErrorKind::Corrupt, recordPlace(r.type, r.offset) + e.what());
        }
    }
    // The loop also ends when the reader runs out of records. Without an EOF record the globals
    // are reported as truncated at the reader's position.
    if (!ended)
        throw FormatError(ErrorKind::Corrupt,
                          "поток книги обрезан: общие записи книги кончаются на смещении "
                                  + std::to_string(m_reader.position()) + " без записи EOF");
    m_globals.formats.finish();
    // Names are read last: their references go through EXTERNSHEET and SUPBOOK.
    for (const auto &name : m_names) {
        // readDefinedName may return nothing; such names are left out and the remaining names are
        // still read.
        if (auto defined = readDefinedName(name.body, name.offset, m_globals))
            m_globals.names.push_back(std::move(*defined));
    }
    // The globals are moved out, so one GlobalsReader yields its result once; readWorkbookGlobals
    // builds a new reader on each call.
    return std::move(m_globals);
}

void GlobalsReader::handle(const Record &r)
{
    switch (static_cast<RecordType>(r.type)) {
    case RecordType::FilePass:
        throw FormatError(ErrorKind::PasswordProtected,
                          "запись FILEPASS по смещению " + std::to_string(r.offset));
    case RecordType::CodePage:
        m_globals.codePage = readU16(r.data, 0, "кодовая страница");
        break;
    case RecordType::BoundSheet:
        boundSheet(r);
        break;
    case RecordType::Sst:
        if (m_globals.version == BiffVersion::Biff8)
            m_globals.strings = SharedStrings(readContinued(m_reader, r));
        break;
    case RecordType::ExternSheet:
        externSheet(r);
        break;
    case RecordType::SupBook:
        // One flag is stored per SUPBOOK record, in stream order. It is true only when the body
        // has at least 4 bytes and its u16 at offset 2 is 0x0401. A shorter body gives false, not
        // an error.
        m_globals.supBookInternal.push_back(r.data.size() >= 4 && readU16(r.data, 2) == 0x0401);
        break;
    case RecordType::Name:
        m_names.push_back({joinFragments(readContinued(m_reader, r)), r.offset});
        break;
    case RecordType::Format:
        format(r);
        break;
    case RecordType::Xf:
        m_globals.formats.addXf(readU16(r.data, 2, "числовой формат XF"));
        break;
    default:
        break;
    }
}

void GlobalsReader::boundSheet(const Record &r)
{
    // BIFF5 layout traced: bytes 0–3 hold the sheet offset, byte 4 is skipped, byte 5 is the type
    // and byte 6 is the name length. A name of length 6 therefore takes bytes 7–12.
    ByteReader in(r.data, r.dataOffset());
    SheetEntry sheet;
    sheet.offset = in.u32("смещение листа");
    in.skip(1, "видимость листа");
    sheet.type = in.u8("тип листа");
    const std::uint8_t length = in.u8("длина имени листа");
    if (m_globals.version == BiffVersion::Biff8) {
        // The BIFF8 name is read from the rest of this record alone, as a single fragment carrying
        // its offset, so it cannot run into a following record.
        const Fragment rest {r.data.subspan(in.position()), in.offset()};
        ContinuedReader text(std::span<const Fragment>(&rest, 1), r.type);
        sheet.name = text.unicodeString(length);
    } else {
        sheet.name = byteString(m_globals.codePage, in.bytes(length, "имя листа"));
    }
    m_globals.sheets.push_back(std::move(sheet));
}

void GlobalsReader::format(const Record &r)
{
    ByteReader in(r.data, r.dataOffset());
    const std::uint16_t id = in.u16("номер формата");
    // In BIFF8 the length is a u16 and the text is a Unicode string starting at byte 4. BIFF5 uses
    // a u8 length, with code-page bytes starting at byte 3.
    if (m_globals.version == BiffVersion::Biff8) {
        const std::uint16_t length = in.u16("длина формата");
        const Fragment rest {r.data.subspan(in.position()), in.offset()};
        ContinuedReader text(std::span<const Fragment>(&rest, 1), r.type);
        m_globals.formats.addFormat(id, text.unicodeString(length));
    } else {
        const std::uint8_t length = in.u8("длина формата");
        m_globals.formats.addFormat(
                id, byteString(m_globals.codePage, in.bytes(length, "текст формата")));
    }
}

void GlobalsReader::externSheet(const Record &r)
{
    // BIFF5 keeps one EXTERNSHEET per reference, and its internal 3-D references do not need
    // them; BIFF8 keeps one table, which may go on in CONTINUE records.
    if (m_globals.version != BiffVersion::Biff8)
        return;
    const auto body = joinFragments(readContinued(m_reader, r));
    ByteReader in(body, r.dataOffset());
    // Each entry takes six bytes after the two-byte count, so a count of 2 needs 14 bytes of body.
    // Entries are appended in order, so an entry's index is its position in the table.
    const std::uint16_t count = in.u16("число ссылок");
    for (std::uint16_t i = 0; i < count; ++i) {
        ExternSheetEntry e;
        e.supBook = in.u16("индекс SUPBOOK");
        e.firstSheet = in.u16("первый лист");
        e.lastSheet = in.u16("последний лист");
        m_globals.externSheets.push_back(e);
    }
}

} // namespace

WorkbookGlobals readWorkbookGlobals(std::span<const std::byte> stream)
{
    return GlobalsReader(stream).read();
}

} // namespace zort::xls
