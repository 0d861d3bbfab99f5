/*
 * Reads streams out of a compound document, either from bytes held in memory or through a
 * ByteSource. parse runs three steps in a fixed order, since each relies on the one before:
 * parseHeader takes the sector size and table locations, readFat builds the sector table from the
 * header slots and the DIFAT chain, and readDirectory walks the entry tree to list the root's
 * streams and sets up the mini stream. Every chain is walked by followChain, which bounds its
 * length and rejects loops and sectors past the file's end. A stream is found by an upper-cased
 * UTF-16 key. It is read from regular sectors, or from 64-byte mini sectors when its size is under
 * the header's cutoff.
 */
#include "CompoundFile.h"

#include "ByteReader.h"
#include "CheckedSize.h"
#include "FormatError.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace zort::xls {

namespace {

// Compared against the first eight bytes before any header field is read.
constexpr std::array<unsigned char, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                     0xA1, 0xB1, 0x1A, 0xE1};
// kFree and kNoEntry share a value but apply to different tables: kFree marks unused FAT entries,
// and kNoEntry marks missing links in the directory tree.
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// followChain stops at any number from here up, readFat skips such numbers, and m_sectorCount is
// capped here, so no real sector ever reaches a marker's value.
constexpr std::uint32_t kMaxRegular = 0xFFFFFFFA; // numbers from here on are markers
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
// parseHeader accepts no mini shift but 6, so this matches every file that gets past it.
constexpr std::size_t kMiniSector = 64;
// A 512-byte sector holds 4 entries and a 4096-byte sector holds 32.
constexpr std::size_t kEntrySize = 128;
// 109 four-byte slots run from header offset 76 up to byte 512.
constexpr std::size_t kHeaderSlots = 109;

// Read from byte 66 of each entry. The tree walk acts only on Root (entry 0) and Stream; other
// values are stored and passed over.
enum class EntryType : std::uint8_t { Empty = 0, Storage = 1, Stream = 2, Root = 5 };

// Every damage report comes through here as ErrorKind::Corrupt with a common prefix. Only a
// missing signature is thrown as NotAWorkbook.
[[noreturn]] void corrupt(const std::string &what)
{
    throw FormatError(ErrorKind::Corrupt, "контейнер составного документа: " + what);
}

std::string num(std::uint64_t v)
{
    return std::to_string(v);
}

// In 64 bits whatever the size of size_t: sizes come from the file and may be anything.
std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b)
{
    // Rounds up: ceilDiv(1000, 512) = 1 + 1 = 2, and ceilDiv(1024, 512) = 2.
    return a / b + (a % b != 0);
}

// Folds lower-case ASCII, Latin-1 and Cyrillic letters to upper case for name keys: 'a' (0x61)
// becomes 0x41, U+0430 becomes U+0410, and U+0450..U+045F drop by 0x50, so U+0451 becomes U+0401.
// Everything else is returned unchanged.
char16_t upperCase(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        || (c >= 0x430 && c <= 0x44F))
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    return c;
}

// Takes the string by value and upper-cases that copy in place.
std::u16string upperCase(std::u16string s)
{
    for (char16_t &c : s)
        c = upperCase(c);
    return s;
}

// Encodes one code point in 1 to 4 bytes. For example, U+0416 gives 0xC0|0x10 = 0xD0 and then
// 0x80|0x16 = 0x96.
void appendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate followed by a low one is joined and both units are consumed: D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00
            && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Covers a high surrogate with no low one after it, and a low surrogate with no high
            // one before it.
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Decodes without validating. The lead byte alone picks the length, every following byte gives its
// low six bits whatever it holds, and a sequence cut off by the end uses what is there. It only
// builds lookup keys, from stored names and from callers' names alike, so both sides decode the
// same way.
std::u16string fromUtf8(std::string_view s)
{
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // For example, 0xD0 0x96 has length 2 and gives (0x10 << 6) | 0x16 = 0x416.
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        char32_t cp = len == 4 ? c & 0x07 : len == 3 ? c & 0x0F : len == 2 ? c & 0x1F : c;
        for (std::size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        i += len;
        // Code points above U+FFFF are split back into a surrogate pair, the reverse of toUtf8's
        // joining.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Entry `i` of a table sector; entries missing from a sector cut short by the end of the
// file read as `fill`.
std::uint32_t entryOf(std::span<const std::byte> sector, std::size_t i, std::uint32_t fill)
{
    // For example, in a 100-byte sector, entry 25 would need bytes 100 to 103, so it reads as
    // `fill`.
    return 4 * i + 4 <= sector.size() ? loadU32(sector.data() + 4 * i) : fill;
}

} // namespace

std::uint64_t CompoundFile::sectorOffset(std::uint32_t index) const
{
    // Sector 0 follows the header, which fills a whole sector. With 512-byte sectors, sector 3
    // begins at 512 + 3 * 512 = 2048.
    return m_headerSize + std::uint64_t {index} * m_sectorSize;
}

void CompoundFile::readAt(std::uint64_t offset, std::span<std::byte> out) const
{
    // Callers keep offset plus size within the file. The in-memory path relies on that and does
    // not check it here.
    if (m_source) {
        m_source->read(offset, out);
        return;
    }
    std::copy_n(m_file.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
}

std::span<const std::byte> CompoundFile::sector(std::uint32_t index,
                                                std::vector<std::byte> &scratch) const
{
    const std::uint64_t begin = sectorOffset(index);
    // For a sector past the end, the empty span makes entryOf return its fill value for every
    // entry.
    if (begin >= m_fileSize)
        return {};
    const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(m_sectorSize, m_fileSize - begin));
    if (!m_source)
        return m_file.subspan(static_cast<std::size_t>(begin), length);
    scratch.resize(length);
    m_source->read(begin, scratch);
    return scratch;
}

// Collects at most `limit` sector numbers, starting at `start` and following `table`. `bound` is
// how many sector numbers are valid, and it also sizes the visited set.
std::vector<std::uint32_t> CompoundFile::followChain(const std::vector<std::uint32_t> &table,
                                                     std::uint32_t start, std::uint32_t bound,
                                                     std::uint64_t limit,
                                                     std::string_view what) const
{
    std::vector<std::uint32_t> chain;
    // A byte a sector: marked and tested in one step each, where packed bits take several.
    std::vector<std::uint8_t> seen(bound, 0);
    // Checking each sector against `end` before it is kept also keeps the loop's `table[s]` step
    // within the table.
    const std::size_t end = std::min<std::size_t>(bound, table.size());
    // No chain is longer than the sectors there are: sized once, however long the size field
    // says it is.
    chain.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, end)));
    // The step `s = table[s]` runs only after s has passed the checks below, and the loop stops
    // once the size-derived limit is met, even if the table links further.
    for (std::uint32_t s = start; chain.size() < limit; s = table[s]) {
        // A marker (end of chain, free, FAT) ends the chain; a short stream is the caller's.
        if (s >= kMaxRegular)
            break;
        if (s >= end)
            corrupt("цепочка " + std::string(what) + " ведёт к сектору " + num(s) + " после "
                    + num(chain.size()) + " секторов, а их всего " + num(end)
                    + " (возможно, файл обрезан)");
        // A second visit to a sector means the chain loops. Without this check a loop would repeat
        // until `limit`.
        if (seen[s])
            corrupt("цепочка " + std::string(what) + " возвращается к сектору " + num(s) + " после "
                    + num(chain.size()) + " секторов");
        seen[s] = 1;
        chain.push_back(s);
    }
    return chain;
}

std::vector<std::uint32_t> CompoundFile::readTable(const std::vector<std::uint32_t> &sectors) const
{
    // 512-byte sectors give 128 entries each.
    const std::size_t perSector = m_sectorSize / 4;
    std::vector<std::uint32_t> table;
    table.reserve(sectors.size() * perSector);
    std::vector<std::byte> scratch;
    for (std::uint32_t s : sectors) {
        // A sector cut short pads the table with kFree, so the missing entries end any chain that
        // reaches them.
        const auto data = sector(s, scratch);
        for (std::size_t i = 0; i < perSector; ++i)
            table.push_back(entryOf(data, i, kFree));
    }
    return table;
}

// The FAT's sectors are listed in the header's 109 slots and then in the DIFAT chain. The
// header's DIFAT sector count is only a hint: the chain's end marker is what counts.
void CompoundFile::readFat(std::uint32_t fatCount, std::uint32_t firstDifat)
{
    // For example, fatCount 3 with 200 sectors and 128 entries per FAT sector gives wanted =
    // min(3, ceilDiv(200, 128)) = 2.
    const std::size_t perSector = m_sectorSize / 4;
    // A FAT larger than the file's sectors need describes nothing: never read more of it.
    const std::size_t wanted = checkedSize(
            std::min<std::uint64_t>(fatCount, ceilDiv(m_sectorCount, perSector)), "FAT");
    std::vector<std::uint32_t> fatSectors;
    // Marker values in a slot are skipped as unused. A number past the last sector is damage.
    auto take = [&](std::uint32_t s, const std::string &where) {
        if (s >= kMaxRegular)
            return;
        if (s >= m_sectorCount)
            corrupt("сектор FAT " + num(s) + ", указанный в " + where + ", лежит за концом файла ("
                    + num(m_sectorCount) + " секторов; возможно, файл обрезан)");
        fatSectors.push_back(s);
    };
    // The header slots come first, and reading stops as soon as `wanted` FAT sectors are known.
    for (std::size_t i = 0; i < kHeaderSlots && fatSectors.size() < wanted; ++i)
        take(m_difatSlots[i], "заголовке");

    // Stops a DIFAT chain that loops. Each DIFAT sector may be visited only once.
    std::vector<bool> seen(m_sectorCount, false);
    std::uint32_t d = firstDifat;
    std::vector<std::byte> scratch;
    // The loop ends when enough FAT sectors are listed or the link is a marker, whatever the
    // header's DIFAT count says.
    for (std::uint32_t n = 0; fatSectors.size() < wanted && d < kMaxRegular; ++n) {
        if (d >= m_sectorCount)
            corrupt("сектор DIFAT " + num(d) + " лежит за концом файла (" + num(m_sectorCount)
                    + " секторов; возможно, файл обрезан)");
        if (seen[d])
            corrupt("цепочка DIFAT возвращается к сектору " + num(d) + " после " + num(n)
                    + " секторов");
        seen[d] = true;
        const auto data = sector(d, scratch);
        // The last four bytes of each DIFAT sector link to the next one, so i stops one entry
        // short. A 512-byte sector lists 127 FAT sectors.
        for (std::size_t i = 0; i + 1 < perSector && fatSectors.size() < wanted; ++i)
            take(entryOf(data, i, kFree), "секторе DIFAT " + num(d));
        // When a DIFAT sector is cut short, its link reads as end of chain and the loop stops.
        d = entryOf(data, perSector - 1, kEndOfChain);
    }
    // This is reached when every slot holds a marker, or when `wanted` is 0.
    if (fatSectors.empty())
        corrupt("в заголовке не указан ни один сектор FAT");
    // readDirectory and every stream read index m_fat, so parse calls this step first.
    m_fat = readTable(fatSectors);
}

void CompoundFile::readMiniStream(std::uint32_t firstMiniFat, std::uint32_t rootStart,
                                  std::uint64_t rootSize)
{
    // Damage here is stored in m_miniError instead of being thrown. Parsing succeeds, and only
    // non-empty small streams fail later.
    try {
        // The mini stream is the root entry's own chain in the regular FAT, limited to the sectors
        // rootSize needs.
        m_miniStreamSectors = followChain(m_fat, rootStart, m_sectorCount,
                                          ceilDiv(rootSize, m_sectorSize), "мини-потока");
        // A size field larger than the chain is cut to the chain. For example, 3 sectors of 512
        // with rootSize 5000 gives 1536.
        m_miniStreamSize = std::min<std::uint64_t>(
                rootSize, std::uint64_t {m_miniStreamSectors.size()} * m_sectorSize);
        // No more of the mini FAT than the mini stream has sectors for.
        const std::uint64_t miniFatBytes = ceilDiv(m_miniStreamSize, kMiniSector) * 4;
        // For example, a 1000-byte mini stream has 16 mini sectors, which need 64 bytes of table,
        // so 1 FAT sector is read.
        const auto miniFatSectors = followChain(m_fat, firstMiniFat, m_sectorCount,
                                                ceilDiv(miniFatBytes, m_sectorSize), "мини-FAT");
        m_miniFat = readTable(miniFatSectors);
    } catch (const FormatError &e) {
        // The tables are cleared so that a partly filled state is never left behind.
        m_miniError = e.what();
        m_miniFat.clear();
        m_miniStreamSectors.clear();
        m_miniStreamSize = 0;
    }
}

CompoundFile CompoundFile::parse(std::span<const std::byte> file)
{
    // A file under 512 bytes gives a shorter span, which parseHeader then rejects.
    CompoundFile cf = parseHeader(file.first(std::min<std::size_t>(file.size(), 512)), file.size());
    // Must be set before readFat, because sector() reads from m_file when there is no source.
    cf.m_file = file;
    cf.readFat(cf.m_fatCount, cf.m_firstDifat);
    cf.readDirectory(cf.m_firstDirectory, cf.m_firstMiniFat);
    return cf;
}

CompoundFile CompoundFile::parse(const ByteSource &file)
{
    // Only the header is copied. The source itself is kept by pointer, so it must outlive the
    // object.
    std::vector<std::byte> header(
            static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 512)));
    file.read(0, header);
    CompoundFile cf = parseHeader(header, file.size());
    cf.m_source = &file;
    cf.readFat(cf.m_fatCount, cf.m_firstDifat);
    cf.readDirectory(cf.m_firstDirectory, cf.m_firstMiniFat);
    return cf;
}

CompoundFile CompoundFile::parseHeader(std::span<const std::byte> header, std::uint64_t fileSize)
{
    // The signature is tested first, so a file that is not a compound document is reported as
    // NotAWorkbook, not as damage.
    if (header.size() < kSignature.size()
        || !std::equal(kSignature.begin(), kSignature.end(), header.begin(),
                       [](unsigned char a, std::byte b) { return std::byte(a) == b; }))
        throw FormatError(ErrorKind::NotAWorkbook,
                          "это не составной документ (нет его подписи в начале файла)");
    if (fileSize < 512)
        corrupt("заголовок обрезан: в файле " + num(fileSize) + " байт, заголовку нужно 512");

    CompoundFile cf;
    cf.m_fileSize = fileSize;
    // Shift 9 means 512-byte sectors and shift 12 means 4096-byte sectors. Any other value is
    // rejected.
    const std::uint16_t sectorShift = loadU16(header.data() + 30);
    if (sectorShift != 9 && sectorShift != 12)
        corrupt("неподдерживаемый размер сектора 2^" + num(sectorShift)
                + " в заголовке (смещение 30)");
    const std::uint16_t miniShift = loadU16(header.data() + 32);
    if (miniShift != 6)
        corrupt("неподдерживаемый размер мини-сектора 2^" + num(miniShift)
                + " в заголовке (смещение 32)");
    cf.m_sectorSize = std::size_t {1} << sectorShift;
    cf.m_headerSize = cf.m_sectorSize; // the header occupies the whole first sector
    // A 4096-byte header needs that many bytes. After this, for example, fileSize 5000 with a
    // 512-byte header gives ceil(4488 / 512) = 9 sectors, the last one short.
    if (fileSize < cf.m_headerSize)
        corrupt("сектор заголовка обрезан: в файле " + num(fileSize) + " байт, сектору нужно "
                + num(cf.m_headerSize));
    // Sector numbers at or above the markers cannot be addressed, whatever the file size.
    cf.m_sectorCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(
            ceilDiv(fileSize - cf.m_headerSize, cf.m_sectorSize), kMaxRegular));
    // readStreamBuffer compares each stream's size with this cutoff: smaller streams are read from
    // the mini stream.
    cf.m_miniCutoff = loadU32(header.data() + 56);
    cf.m_fatCount = loadU32(header.data() + 44);
    cf.m_firstDifat = loadU32(header.data() + 68);
    cf.m_firstDirectory = loadU32(header.data() + 48);
    cf.m_firstMiniFat = loadU32(header.data() + 60);
    for (std::size_t i = 0; i < kHeaderSlots; ++i)
        cf.m_difatSlots[i] = loadU32(header.data() + 76 + 4 * i);
    return cf;
}

void CompoundFile::readDirectory(std::uint32_t firstDirectory, std::uint32_t firstMiniFat)
{
    // No chain can be longer than the sectors in the file, so that count is the directory's limit.
    const auto dirSectors =
            followChain(m_fat, firstDirectory, m_sectorCount, m_sectorCount, "каталога");
    struct Raw
    {
        std::u16string name;
        EntryType type = EntryType::Empty;
        std::uint32_t left = kNoEntry;
        std::uint32_t right = kNoEntry;
        std::uint32_t child = kNoEntry;
        std::uint32_t start = kEndOfChain;
        std::uint64_t size = 0;
    };
    // Only entries in use are kept: a directory of unused (zeroed) slots, as a padded or
    // sparse file may have, costs nothing but its count.
    std::unordered_map<std::uint32_t, Raw> entries;
    // 512 / 128 gives 4 entries per directory sector.
    const std::size_t perSector = m_sectorSize / kEntrySize;
    // Counts every slot, used or not. Tree links are checked against this number.
    const std::uint64_t entryCount = std::uint64_t {dirSectors.size()} * perSector;
    std::vector<std::byte> scratch;
    std::uint32_t id = 0;
    for (std::uint32_t s : dirSectors) {
        const auto data = sector(s, scratch);
        // id advances for skipped slots too, so each id equals the entry's position in the
        // directory.
        for (std::size_t i = 0; i < perSector; ++i, ++id) {
            Raw e;
            // An entry cut short by the end of the file is dropped, like an unused one.
            if ((i + 1) * kEntrySize <= data.size()) {
                const std::byte *p = data.data() + i * kEntrySize;
                e.type = static_cast<EntryType>(std::to_integer<std::uint8_t>(p[66]));
                if (e.type == EntryType::Empty)
                    continue;
                // The length is in bytes and includes the terminator, capped at 64 (32 units). A
                // length of 12 gives 6 units.
                const std::size_t length = std::min<std::size_t>(loadU16(p + 64), 64) / 2;
                for (std::size_t k = 0; k < length; ++k)
                    e.name += static_cast<char16_t>(loadU16(p + 2 * k));
                while (!e.name.empty() && e.name.back() == 0)
                    e.name.pop_back();
                e.left = loadU32(p + 68);
                e.right = loadU32(p + 72);
                e.child = loadU32(p + 76);
                e.start = loadU32(p + 116);
                // Version-3 files may leave garbage in the size's high half.
                e.size = m_sectorSize == 512 ? loadU32(p + 120) : loadU64(p + 120);
                entries.emplace(id, std::move(e));
            }
        }
    }
    // The root must be entry 0 and of type Root. Its start and size locate the mini stream.
    const auto root = entries.find(0);
    if (root == entries.end() || root->second.type != EntryType::Root)
        corrupt("в каталоге нет корневой записи (сектор " + num(firstDirectory) + ")");

    // Runs only after the root is found. It reads through m_fat, which readFat has already filled.
    readMiniStream(firstMiniFat, root->second.start, root->second.size);

    // In-order walk of the root's children; a visited set stops loops.
    std::vector<bool> seen(checkedSize(entryCount, "каталог"), false);
    std::vector<std::uint32_t> pending;
    // Pushes `next` and then each left child in turn, so that the top of `pending` is always the
    // next entry in order.
    auto descend = [&](std::uint32_t from, std::uint32_t next) {
        while (next != kNoEntry) {
            if (next >= entryCount)
                corrupt("запись каталога " + num(from) + " ссылается на запись " + num(next)
                        + ", а их всего " + num(entryCount));
            if (seen[next])
                corrupt("дерево каталога возвращается к записи " + num(next) + " (из записи "
                        + num(from) + ")");
            seen[next] = true;
            const auto found = entries.find(next);
            // A link to an unused slot ends that branch quietly instead of raising an error.
            if (found == entries.end())
                return; // an unused slot: its links mean nothing
            pending.push_back(next);
            from = next;
            next = found->second.left;
        }
    };
    // Marking the root stops any child link from leading back to it.
    seen[0] = true;
    descend(0, root->second.child);
    // Popping an entry and then descending its right subtree gives the in-order listing that
    // streamNames returns.
    while (!pending.empty()) {
        const std::uint32_t current = pending.back();
        pending.pop_back();
        // Only ids found in `entries` are ever pushed, so at() finds them.
        const Raw &e = entries.at(current);
        if (e.type == EntryType::Stream) {
            // The key comes from the UTF-8 name, so that every listed name finds its stream
            // even when the stored name is not valid UTF-16.
            std::string name = toUtf8(e.name);
            // Going through toUtf8 first turns lone surrogates into U+FFFD. A caller who passes
            // back the listed name then builds this same key.
            std::u16string key = upperCase(fromUtf8(name));
            m_streams.push_back({std::move(name), std::move(key), e.start, e.size});
        }
        descend(current, e.right);
    }
}

ByteBuffer CompoundFile::readRegular(const Stream &stream) const
{
    const auto chain =
            followChain(m_fat, stream.start, m_sectorCount, ceilDiv(stream.size, m_sectorSize),
                        "потока \"" + stream.name + "\"");
    // No more than the size field says, the chain holds and the file holds: every sector of
    // the chain lies in the file, only the file's last one may be cut short.
    std::uint64_t held = 0;
    // Every chain sector starts inside the file, since it is below m_sectorCount. Only the file's
    // last sector adds less than a full sector.
    for (std::uint32_t s : chain)
        held += std::min<std::uint64_t>(m_sectorSize, m_fileSize - sectorOffset(s));
    // The buffer is sized by the smaller of the size field and the bytes the chain holds.
    ByteBuffer out(checkedSize(std::min(stream.size, held), "поток \"" + stream.name + "\""));
    std::size_t filled = 0;
    // Sectors that follow one another in the file are read at once.
    for (std::size_t i = 0; i < chain.size() && filled < out.size();) {
        // Numbers that follow one another are read in one call. For example, the chain 5, 6, 7, 10
        // is read as a run of 3 and then a run of 1.
        std::size_t run = 1;
        while (i + run < chain.size() && chain[i + run] == chain[i] + run)
            ++run;
        const std::uint64_t begin = sectorOffset(chain[i]);
        const std::uint64_t available =
                std::min<std::uint64_t>(std::uint64_t {run} * m_sectorSize, m_fileSize - begin);
        const auto take =
                static_cast<std::size_t>(std::min<std::uint64_t>(available, out.size() - filled));
        // The last run is cut to what the buffer still needs, so bytes past the stream's size are
        // never copied.
        readAt(begin, out.span().subspan(filled, take));
        filled += take;
        i += run;
    }
    return out;
}

ByteBuffer CompoundFile::readMini(const Stream &stream) const
{
    // An empty stream needs no mini data, so it is returned even when the mini stream is damaged.
    if (m_miniError && stream.size > 0)
        throw FormatError(ErrorKind::Corrupt, *m_miniError);
    // The mini FAT bound is the number of mini sectors the mini stream really holds.
    const auto miniSectors = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(ceilDiv(m_miniStreamSize, kMiniSector), kMaxRegular));
    const auto chain =
            followChain(m_miniFat, stream.start, miniSectors, ceilDiv(stream.size, kMiniSector),
                        "потока \"" + stream.name + "\" в мини-потоке");
    // What each mini sector holds: all of it but where the file ends inside the mini stream.
    std::uint64_t held = 0;
    std::vector<std::pair<std::uint64_t, std::size_t>> pieces; // file offset, length
    pieces.reserve(chain.size());
    for (std::uint32_t m : chain) {
        // For example, mini sector 10 with 512-byte sectors lies at byte 640 of the mini stream:
        // regular sector 1 of the mini stream, at byte 128.
        const std::uint64_t at = std::uint64_t {m} * kMiniSector;
        const std::uint64_t begin =
                sectorOffset(m_miniStreamSectors[static_cast<std::size_t>(at / m_sectorSize)])
                + at % m_sectorSize;
        if (begin >= m_fileSize)
            break; // the file ends inside the mini stream
        const auto length = static_cast<std::size_t>(
                std::min<std::uint64_t>({kMiniSector, m_fileSize - begin, stream.size - held}));
        pieces.emplace_back(begin, length);
        held += length;
        if (held >= stream.size)
            break;
    }
    // Bytes are gathered first and copied only once the final length is known, so the buffer is
    // never resized.
    ByteBuffer out(checkedSize(held, "поток \"" + stream.name + "\""));
    std::size_t filled = 0;
    for (const auto &[begin, length] : pieces) {
        readAt(begin, out.span().subspan(filled, length));
        filled += length;
    }
    return out;
}

std::optional<ByteBuffer> CompoundFile::readStreamBuffer(std::string_view name) const
{
    // Built the same way as each stream's key, so the lookup ignores case only where upperCase
    // folds it.
    const std::u16string key = upperCase(fromUtf8(name));
    for (const Stream &s : m_streams) {
        // If two streams share a key, the first listed is read.
        if (s.key == key)
            return s.size < m_miniCutoff ? readMini(s) : readRegular(s);
    }
    return std::nullopt;
}

std::optional<std::vector<std::byte>> CompoundFile::readStream(std::string_view name) const
{
    auto buffer = readStreamBuffer(name);
    if (!buffer)
        return std::nullopt;
    const auto bytes = buffer->view();
    // Copies the buffer into a vector, which is the cost that streamInPlace avoids.
    return std::vector<std::byte>(bytes.begin(), bytes.end());
}

std::optional<std::span<const std::byte>> CompoundFile::streamInPlace(std::string_view name) const
{
    // There are no in-memory bytes to point into when the file is read from a source.
    if (m_source)
        return std::nullopt;
    const std::u16string key = upperCase(fromUtf8(name));
    for (const Stream &s : m_streams) {
        if (s.key != key)
            continue;
        // Mini streams are spread across 64-byte pieces inside other sectors, so they cannot be
        // handed out as one span.
        if (s.size < m_miniCutoff)
            return std::nullopt;
        const auto chain = followChain(m_fat, s.start, m_sectorCount, ceilDiv(s.size, m_sectorSize),
                                       "потока \"" + s.name + "\"");
        // The stream can only be a single view if every sector is the one after the sector before
        // it.
        for (std::size_t i = 1; i < chain.size(); ++i) {
            if (chain[i] != chain[i - 1] + 1)
                return std::nullopt;
        }
        if (chain.empty())
            return std::nullopt;
        // As readRegular: no more than the chain holds, and no more than the file holds.
        const std::uint64_t begin = sectorOffset(chain.front());
        if (begin >= m_fileSize)
            return std::nullopt;
        const std::uint64_t held = std::min<std::uint64_t>(
                std::uint64_t {chain.size()} * m_sectorSize, m_fileSize - begin);
        // The same length rule as readRegular: the smaller of the size field, the chain and the
        // file.
        return m_file.subspan(static_cast<std::size_t>(begin),
                              static_cast<std::size_t>(std::min(s.size, held)));
    }
    return std::nullopt;
}

// Names are listed in the order readDirectory's in-order walk found them.
std::vector<std::string> CompoundFile::streamNames() const
{
    std::vector<std::string> names;
    names.reserve(m_streams.size());
    for (const Stream &s : m_streams)
        names.push_back(s.name);
    return names;
}

} // namespace zort::xls
