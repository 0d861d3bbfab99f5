/*
 * Tests CompoundFile::parse and readStream against files made by buildCompoundFile, whose options
 * can change the sector size, header DIFAT slots, byte order or a stream's declared size, or
 * inject a named fault. Helpers find a directory entry by its name in the built bytes so that
 * single fields can be read or patched afterwards. Round trips around sector and mini-stream
 * boundaries check exact bytes. Other tests cover case-insensitive lookup, root-only listing,
 * large directories, DIFAT chains, and oversized, cut-short and cross-linked chains. A last suite
 * checks that each kind of damage ends in a FormatError of the right kind whose message names the
 * place.
 */
#include "xls/CompoundFile.h"

#include "CompoundFileWriter.h"
#include "xls/ByteReader.h"
#include "xls/FormatError.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using zort::test::buildCompoundFile;
using zort::test::bytesOf;
using zort::test::CompoundFault;
using zort::test::CompoundFileOptions;
using zort::xls::CompoundFile;
using zort::xls::ErrorKind;
using zort::xls::FormatError;

namespace {

using Streams = std::vector<std::pair<std::string, std::vector<std::byte>>>;

// Bytes that differ from sector to sector, so that a sector read from the wrong place shows.
std::vector<std::byte> pattern(std::size_t size, unsigned seed = 1)
{
    // A linear congruential generator whose top byte becomes each output byte. The same seed and
    // size always give the same bytes, so tests rebuild expected data by calling again; different
    // seeds keep streams apart.
    std::vector<std::byte> out(size);
    std::uint32_t x = seed * 2654435761u;
    for (auto &b : out) {
        x = x * 1103515245u + 12345u;
        b = std::byte(x >> 24);
    }
    return out;
}

// Offset of the directory entry named `name` (ASCII) in a version-3 file with a one-sector
// directory.
std::size_t entryOffset(const std::vector<std::byte> &file, std::string_view name)
{
    // Sector n begins after the 512-byte header at 512 + n*512, with n taken from the header's
    // 32-bit field at 48; sector 3, for example, starts at 2048.
    const std::size_t dir = 512 + std::size_t {zort::xls::readU32(file, 48)} * 512;
    // Four 128-byte entries fit in a 512-byte sector, and only that first directory sector is
    // searched.
    for (std::size_t e = dir; e + 128 <= dir + 512; e += 128) {
        std::string entryName;
        // Names are UTF-16LE; only the low byte of each unit is kept, up to 32 units or the first
        // zero unit, so only ASCII names can match.
        for (std::size_t k = 0; k < 32 && file[e + 2 * k] != std::byte(0); ++k)
            entryName += static_cast<char>(file[e + 2 * k]);
        if (entryName == name)
            return e;
    }
    // A logic_error rather than FormatError marks a mistake in the test itself, not a damaged
    // file.
    throw std::logic_error("no directory entry " + std::string(name));
}

std::uint32_t entryField(const std::vector<std::byte> &file, std::string_view name,
                         std::size_t field)
{
    // `field` is a byte offset within the 128-byte entry; the value is read as a little-endian
    // 32-bit number.
    return zort::xls::readU32(file, entryOffset(file, name) + field);
}

void patchEntry(std::vector<std::byte> &file, std::string_view name, std::size_t field,
                std::uint32_t value)
{
    const std::size_t e = entryOffset(file, name);
    // Writes little-endian bytes, e.g. 6000 (0x1770) becomes 70 17 00 00.
    for (std::size_t i = 0; i < 4; ++i)
        file[e + field + i] = std::byte((value >> (8 * i)) & 0xFF);
}

struct RoundTripCase
{
    std::size_t size;
    bool largeSectors;
};

class CompoundFileRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(CompoundFileRoundTrip, StreamsReadBackExactly)
{
    const auto [size, largeSectors] = GetParam();
    CompoundFileOptions options;
    options.largeSectors = largeSectors;
    // The 200-byte and 1-byte streams stay below the 4096-byte cutoff, so they live in the mini
    // stream; the 5000-byte one is stored in regular sectors; the name with a leading 0x05 byte
    // checks a control character in a name.
    const Streams streams = {{"Workbook", pattern(size, 1)},
                             {"\x05SummaryInformation", pattern(200, 2)},
                             {"Big", pattern(5000, 3)},
                             {"Tiny", pattern(1, 4)}};
    const auto file = buildCompoundFile(streams, options);
    const auto cf = CompoundFile::parse(file);
    // largeSectors selects 4096-byte sectors, otherwise 512.
    EXPECT_EQ(cf.sectorSize(), largeSectors ? 4096u : 512u);
    for (const auto &[name, data] : streams) {
        const auto read = cf.readStream(name);
        ASSERT_TRUE(read.has_value()) << name;
        EXPECT_EQ(*read, data) << name << " of " << data.size() << " bytes";
    }
    // The test assumes no listing order and sorts first; the 0x05 name sorts before any letter.
    auto names = cf.streamNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string> {"\x05SummaryInformation", "Big", "Tiny", "Workbook"}));
}

// Around the mini sector (64), the sector (512, 4096) and the mini-stream cutoff (4096).
INSTANTIATE_TEST_SUITE_P(Sizes, CompoundFileRoundTrip,
                         ::testing::Values(RoundTripCase {0, false}, RoundTripCase {1, false},
                                           RoundTripCase {64, false}, RoundTripCase {65, false},
                                           RoundTripCase {4095, false}, RoundTripCase {4096, false},
                                           RoundTripCase {4097, false},
                                           RoundTripCase {70000, false}, RoundTripCase {100, true},
                                           RoundTripCase {4095, true}, RoundTripCase {4096, true},
                                           RoundTripCase {12289, true}));

TEST(CompoundFile, NamesMatchCaseInsensitively)
{
    const auto file = buildCompoundFile(
            {{"Workbook", bytesOf("biff")}, {"Книга", bytesOf("cyr")}, {"book", bytesOf("b5")}});
    const auto cf = CompoundFile::parse(file);
    EXPECT_EQ(cf.readStream("WORKBOOK"), bytesOf("biff"));
    EXPECT_EQ(cf.readStream("workBook"), bytesOf("biff"));
    EXPECT_EQ(cf.readStream("BOOK"), bytesOf("b5"));
    // Case folding applies to Cyrillic as well as ASCII.
    EXPECT_EQ(cf.readStream("кНИГА"), bytesOf("cyr"));
    EXPECT_FALSE(cf.readStream("Workbook2").has_value());
    // Unknown and empty names give an empty optional rather than an error.
    EXPECT_FALSE(cf.readStream("").has_value());
}

TEST(CompoundFile, EveryListedNameFindsItsStreamEvenWhenNotValidUtf16)
{
    auto file = buildCompoundFile({{"Workbook", bytesOf("biff")}});
    const std::size_t entry = entryOffset(file, "Workbook");
    // The first UTF-16 unit becomes 0xD800, a high surrogate with no low one after it.
    file[entry] = std::byte(0x00); // a lone high surrogate in place of the "W"
    file[entry + 1] = std::byte(0xD8);
    const auto cf = CompoundFile::parse(file);
    ASSERT_EQ(cf.streamNames().size(), 1u);
    // The broken unit is listed as U+FFFD in UTF-8, yet that listed name still finds the stream,
    // so lookup has to match names as they are listed.
    EXPECT_EQ(cf.streamNames()[0], "\xEF\xBF\xBDorkbook");
    EXPECT_EQ(cf.readStream(cf.streamNames()[0]), bytesOf("biff"));
}

TEST(CompoundFile, OnlyTheRootStoragesStreamsAreListed)
{
    // A "/" puts a stream inside a storage under the root rather than in the root itself.
    const auto file = buildCompoundFile({{"Workbook", bytesOf("w")},
                                         {"_VBA_PROJECT_CUR/Inner", bytesOf("i")},
                                         {"_VBA_PROJECT_CUR/Workbook2", bytesOf("x")}});
    const auto cf = CompoundFile::parse(file);
    // Neither the storage nor the streams inside it are listed, and neither can be read by its own
    // name.
    EXPECT_EQ(cf.streamNames(), std::vector<std::string> {"Workbook"});
    EXPECT_FALSE(cf.readStream("Inner").has_value());
    EXPECT_FALSE(cf.readStream("_VBA_PROJECT_CUR").has_value());
}

TEST(CompoundFile, EveryEntryOfALargeDirectoryTreeIsFound)
{
    Streams streams;
    // Forty entries, more than one 512-byte directory sector holds, with sizes from 10 to 5860
    // bytes, so streams fall on both sides of the mini-stream cutoff.
    for (int i = 0; i < 40; ++i)
        streams.push_back({"S" + std::to_string(i), pattern(10 + i * 150, i)});
    const auto file = buildCompoundFile(streams);
    const auto cf = CompoundFile::parse(file);
    EXPECT_EQ(cf.streamNames().size(), streams.size());
    for (const auto &[name, data] : streams)
        EXPECT_EQ(cf.readStream(name), data) << name;
}

TEST(CompoundFile, FatSectorsListedInTheDifatChainAreRead)
{
    // No room in the header: every FAT sector number sits in DIFAT sectors.
    CompoundFileOptions options;
    // With zero header slots, finding any FAT sector depends on following the DIFAT chain.
    options.headerDifatSlots = 0;
    const auto data = pattern(200000);
    const auto file = buildCompoundFile({{"Workbook", data}}, options);
    const auto cf = CompoundFile::parse(file);
    EXPECT_EQ(cf.readStream("Workbook"), data);

    // Over 109 FAT sectors: the header's slots and then two DIFAT sectors.
    const auto big = pattern(9 * 1024 * 1024, 7);
    const auto file2 = buildCompoundFile({{"Workbook", big}});
    const auto cf2 = CompoundFile::parse(file2);
    EXPECT_EQ(cf2.readStream("Workbook"), big);
}

TEST(CompoundFile, WrongByteOrderFieldIsIgnored)
{
    CompoundFileOptions options;
    // The byte-order field is written with a value other than the one the builder normally writes,
    // and parsing goes on regardless.
    options.byteOrder = 0xFEFF;
    const auto file = buildCompoundFile({{"Workbook", pattern(5000)}}, options);
    const auto cf = CompoundFile::parse(file);
    EXPECT_EQ(cf.readStream("Workbook"), pattern(5000));
}

TEST(CompoundFile, CrossLinkedStreamsAreBothRead)
{
    auto file = buildCompoundFile({{"Workbook", pattern(6000, 1)}, {"Other", pattern(7000, 2)}});
    // Point "Other" at the sectors of "Workbook".
    patchEntry(file, "Other", 116, entryField(file, "Workbook", 116));
    // The size field at 120 is set to 6000, so Other should read exactly Workbook's bytes; sharing
    // sectors is not treated as an error.
    patchEntry(file, "Other", 120, 6000);
    const auto cf = CompoundFile::parse(file);
    EXPECT_EQ(cf.readStream("Workbook"), pattern(6000, 1));
    EXPECT_EQ(cf.readStream("Other"), pattern(6000, 1));
}

// A size field claiming more than the chain holds: the stream is what its chain gives, never
// more than the file; a smaller size field cuts the stream there.
TEST(CompoundFile, StreamSizeFieldIsBoundedByItsChain)
{
    struct Case
    {
        std::size_t real;
        std::uint64_t declared;
        std::size_t expected;
        bool largeSectors;
    };
    // 5000 bytes fill 10 sectors of 512 (5120) or 2 sectors of 4096 (8192); 100 bytes fill 2 mini
    // sectors of 64 (128). A declared size under the real one cuts the read to that size.
    const Case cases[] = {
            {5000, 1'000'000, 5120, false}, // 10 sectors of 512
            {5000, 0xFFFFFFFF, 5120, false},
            {5000, std::uint64_t {1} << 40, 8192, true}, // 64-bit size in version 4
            // Sizes whose low 32 bits alone would say little: read alike on 32 and 64 bits.
            {5000, (std::uint64_t {1} << 32) + 100, 8192, true},
            {5000, (std::uint64_t {1} << 32) + 4095, 8192, true},
            {5000, ~std::uint64_t {0}, 8192, true},
            {100, 3000, 128, false}, // 2 mini sectors
            {5000, 4500, 4500, false},
            {5000, 10, 10, false}, // under the cutoff: the mini FAT has no such chain
    };
    for (const Case &c : cases) {
        CompoundFileOptions options;
        options.largeSectors = c.largeSectors;
        options.declaredSize = std::pair {std::string("Workbook"), c.declared};
        const auto file = buildCompoundFile({{"Workbook", pattern(c.real)}}, options);
        SCOPED_TRACE("real " + std::to_string(c.real) + ", declared " + std::to_string(c.declared));
        const auto cf = CompoundFile::parse(file);
        std::optional<std::vector<std::byte>> read;
        // Only the case declared as 10 bytes may throw: its regular chain start is then followed
        // through the mini FAT.
        try {
            read = cf.readStream("Workbook");
        } catch (const FormatError &e) {
            // A regular stream's start read as a mini sector number can point anywhere.
            EXPECT_EQ(c.declared, 10u) << e.what();
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            continue;
        }
        ASSERT_TRUE(read.has_value());
        // Whatever the declared size, a read can never return more bytes than the file holds.
        ASSERT_LE(read->size(), file.size());
        if (c.declared == 10) {
            EXPECT_LE(read->size(), 10u);
            continue;
        }
        EXPECT_EQ(read->size(), c.expected);
        // Past the real length the bytes are sector padding, so only the first min(real, expected)
        // bytes are compared with the pattern.
        const auto prefix = std::min(c.real, c.expected);
        EXPECT_TRUE(std::equal(read->begin(), read->begin() + prefix, pattern(c.real).begin()));
    }
}

TEST(CompoundFile, LastSectorCutShortGivesWhatIsThere)
{
    auto file = buildCompoundFile({{"Workbook", pattern(5000)}});
    file.resize(file.size() - 300); // the last sector keeps 212 of its 512 bytes
    const auto cf = CompoundFile::parse(file);
    const auto read = cf.readStream("Workbook");
    ASSERT_TRUE(read.has_value());
    // 5000 bytes need 10 sectors; with the last one cut to 212 bytes the read gives 9*512 + 212 =
    // 4820 bytes, without an error.
    ASSERT_EQ(read->size(), 9u * 512u + 212u);
    EXPECT_TRUE(std::equal(read->begin(), read->end(), pattern(5000).begin()));
}

TEST(CompoundFile, DamagedMiniFatSparesRegularStreams)
{
    CompoundFileOptions options;
    // Small (300 bytes) lives in the mini stream and Workbook (9000 bytes) in regular sectors.
    // Parsing succeeds, and only reading Small reaches the loop.
    options.fault = CompoundFault::MiniFatCycle;
    const auto file =
            buildCompoundFile({{"Small", pattern(300)}, {"Workbook", pattern(9000)}}, options);
    const auto cf = CompoundFile::parse(file);
    EXPECT_EQ(cf.readStream("Workbook"), pattern(9000));
    EXPECT_THROW((void)cf.readStream("Small"), FormatError);
}

// One damaged file, the ErrorKind it must produce and a substring its message must contain.
struct FaultCase
{
    const char *label;
    std::vector<std::byte> file;
    ErrorKind kind;
    std::string messagePart;
};

// Every fault is injected into the same pair of streams, one in the mini stream and one in regular
// sectors, so faults in either structure get reached.
std::vector<std::byte> withFault(CompoundFault fault, CompoundFileOptions options = {})
{
    options.fault = fault;
    return buildCompoundFile({{"Small", pattern(300)}, {"Workbook", pattern(9000)}}, options);
}

// Takes the file by value and writes a little-endian 16-bit value at pos, leaving the caller's
// bytes unchanged.
std::vector<std::byte> patched(std::vector<std::byte> file, std::size_t pos, std::uint16_t v)
{
    file[pos] = std::byte(v & 0xFF);
    file[pos + 1] = std::byte(v >> 8);
    return file;
}

std::vector<FaultCase> faultCases()
{
    CompoundFileOptions badSignature;
    badSignature.badSignature = true;
    CompoundFileOptions shortHeader;
    shortHeader.truncateTo = 300;
    CompoundFileOptions truncated;
    // Five sectors (2560 bytes, header included) cannot hold the 9000-byte Workbook, so its chain
    // points past the end.
    truncated.truncateTo = 512 * 5;
    CompoundFileOptions difatOnly;
    difatOnly.headerDifatSlots = 0;
    // An undamaged file that the header-field cases below patch one value at a time.
    const auto good = withFault(CompoundFault::None);
    // Missing or wrong signatures, plain text and empty input give NotAWorkbook. A 300-byte file
    // is reported as Corrupt with its length, and every structural fault is reported as Corrupt
    // naming the stream, chain or sector involved.
    return {
            {"BadSignature", buildCompoundFile({{"Workbook", pattern(10)}}, badSignature),
             ErrorKind::NotAWorkbook, "это не составной документ"},
            {"PlainText", bytesOf("ID;PWXL;N;E\nC;Y1;X1;K\"a\"\nE\n"), ErrorKind::NotAWorkbook,
             "это не составной документ"},
            {"Empty", {}, ErrorKind::NotAWorkbook, "это не составной документ"},
            {"HeaderCutShort", buildCompoundFile({{"Workbook", pattern(10)}}, shortHeader),
             ErrorKind::Corrupt, "заголовок обрезан: в файле 300 байт"},
            {"Truncated", withFault(CompoundFault::None, truncated), ErrorKind::Corrupt,
             "цепочка потока \"Workbook\" ведёт к сектору"},
            {"FatCycle", withFault(CompoundFault::FatCycle), ErrorKind::Corrupt,
             "цепочка потока \"Workbook\" возвращается к сектору"},
            {"SectorOutOfRange", withFault(CompoundFault::SectorOutOfRange), ErrorKind::Corrupt,
             "цепочка потока \"Workbook\" ведёт к сектору"},
            {"MiniFatCycle", withFault(CompoundFault::MiniFatCycle), ErrorKind::Corrupt,
             "цепочка потока \"Small\" в мини-потоке возвращается"},
            {"DirectoryCycle", withFault(CompoundFault::DirectoryCycle), ErrorKind::Corrupt,
             "дерево каталога возвращается к записи"},
            {"DirectoryChainCycle", withFault(CompoundFault::DirectoryChainCycle),
             ErrorKind::Corrupt, "цепочка каталога возвращается к сектору"},
            {"DifatCycle", withFault(CompoundFault::DifatCycle, difatOnly), ErrorKind::Corrupt,
             "цепочка DIFAT возвращается к сектору"},
            {"SectorShift", patched(good, 30, 10), ErrorKind::Corrupt,
             "неподдерживаемый размер сектора 2^10 в заголовке (смещение 30)"},
            {"MiniSectorShift", patched(good, 32, 7), ErrorKind::Corrupt,
             "неподдерживаемый размер мини-сектора 2^7"},
            {"FatSectorPastTheEnd", patched(good, 76, 0x4000), ErrorKind::Corrupt,
             "сектор FAT 16384, указанный в заголовке, лежит за концом файла"},
            {"DirectoryPastTheEnd", patched(good, 48, 0x4000), ErrorKind::Corrupt,
             "цепочка каталога ведёт к сектору 16384"},
            {"NoRootEntry", patched(good, 512 * 2 + 66, 0), ErrorKind::Corrupt,
             "в каталоге нет корневой записи"},
    };
}

// Empty fixture for the fault suite.
class CompoundFileFault : public ::testing::TestWithParam<FaultCase>
{
};

// Parsing, then reading every stream: each damage ends in its error, saying where.
TEST_P(CompoundFileFault, IsReportedWithItsPlace)
{
    const FaultCase &c = GetParam();
    // Some faults surface only when a stream is read, such as MiniFatCycle, so every listed stream
    // is read after parsing. A file that raises nothing fails the test.
    try {
        const auto cf = CompoundFile::parse(c.file);
        for (const auto &name : cf.streamNames())
            (void)cf.readStream(name);
        FAIL() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what();
        // Only a fragment of the message is required, so the sector numbers and offsets that
        // follow it may vary.
        EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
}

// Each case is named by its label, which consists only of letters.
INSTANTIATE_TEST_SUITE_P(Faults, CompoundFileFault, ::testing::ValuesIn(faultCases()),
                         [](const auto &info) { return std::string(info.param.label); });

} // namespace
