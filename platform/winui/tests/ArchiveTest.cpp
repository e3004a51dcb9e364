/*
 * Checks the bytes CArchive writes and reads, how it reports failures, how CFile opens and changes
 * files, and how UTF conversion treats broken text. The archive and file tests share one fixture
 * with a new temporary folder for each test; its aliases only give the groups their own suite
 * names. Storing tests mostly go through Store, which returns the finished file's bytes for
 * comparison with literal ones. Loading tests read either hand-written bytes or the store.bin that
 * the last Store call left behind.
 */
#include "winui/Archive.h"
#include "winui/File.h"
#include "winui/Object.h"
#include "winui/String.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "winui-archive-XXXXXX");
        // mkdtemp replaces the X's in place, so afterwards the pattern holds the name of the
        // folder it made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string PathOf(const char* name) const { return (folder_ / name).string(); }

    static Bytes ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void WriteAll(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Stores through an archive with the given buffer size and returns the file's bytes.
    template <class Fn>
    Bytes Store(Fn&& fn, int bufferSize = 4096) {
        std::string path = PathOf("store.bin");
        CFile file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        {
            // The inner scope ends the archive while the file is still open, since buffered bytes
            // may reach the file only at Close. The file is closed in turn before it is read back.
            CArchive ar(&file, CArchive::store, bufferSize);
            fn(ar);
            EXPECT_TRUE(ar.Close());
        }
        file.Close();
        return ReadAll(path);
    }

    std::filesystem::path folder_;
};

Bytes Concat(Bytes head, const std::string& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

class LoginInfo : public CObject {
public:
    int remember = 0;
    int language = 0;
    CString user;
    CString password;

    void Serialize(CArchive& ar) override {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            // This order is the file format, not the order the members are declared in: language
            // comes last. Both branches must change together, or loading puts values into the
            // wrong fields.
            ar << remember << user << password << language;
        } else {
            ar >> remember >> user >> password >> language;
        }
    }
};

}  // namespace

using ArchiveStrings = TempFolder;

TEST_F(ArchiveStrings, NarrowLengthPrefixFollowsEachThreshold) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // Lengths up to 0xFE take one byte. 0xFF announces a u16, and the u16 value 0xFFFF announces a
    // u32. The u16 value 0xFFFE is the tag of wide text, so 0xFFFD is the last length in that
    // form. For example, 300 is 0x012C and gives FF 2C 01; 70000 is 0x00011170 and gives FF FF FF
    // 70 11 01 00.
    const Case cases[] = {
        {0, {0x00}},
        {3, {0x03}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {300, {0xFF, 0x2C, 0x01}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'x');
        for (size_t i = 0; i < text.size(); ++i) {
            // A running alphabet instead of one repeated letter, so lost or shifted bytes show up
            // in the comparison.
            text[i] = static_cast<char>('a' + i % 26);
        }
        Bytes stored = Store([&](CArchive& ar) { ar << CString(text); });
        EXPECT_EQ(stored, Concat(c.prefix, text)) << c.length;

        // And it loads back through the same file.
        CFile file;
        ASSERT_TRUE(file.Open(PathOf("store.bin").c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        CString loaded;
        ar >> loaded;
        EXPECT_FALSE(ar.IsFailed()) << c.length;
        EXPECT_EQ(loaded.Str(), text) << c.length;
    }
}

TEST_F(ArchiveStrings, WideStringsCarryTheTagAndUtf16) {
    // "中A": two code units, each little-endian, after 0xFF 0xFFFE.
    Bytes stored = Store([](CArchive& ar) { ar << std::u16string(u"\u4E2DA"); });
    EXPECT_EQ(stored, (Bytes{0xFF, 0xFE, 0xFF, 0x02, 0x2D, 0x4E, 0x41, 0x00}));

    // A long wide string counts code units in the same scheme.
    std::u16string longText(300, u'\u00E9');
    stored = Store([&](CArchive& ar) { ar << longText; });
    // After the three tag bytes the length scheme starts again: FF and a u16 of 300 make the
    // prefix six bytes, and 300 units of two bytes make 600.
    ASSERT_EQ(stored.size(), 6u + 600u);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 6),
              (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
    EXPECT_EQ(stored[6], 0xE9);
    EXPECT_EQ(stored[7], 0x00);

    // 0x10000 units no longer fit a u16, so the prefix is three tag bytes, three marker bytes and
    // a four-byte length, ten in all.
    stored = Store([](CArchive& ar) { ar << std::u16string(0x10000, u'a'); });
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 10),
              (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}));
}

TEST_F(ArchiveStrings, LoadingTakesBothFormsIntoUtf8) {
    // A wide "用户" (with a surrogate pair after it), then a narrow UTF-8 "ok".
    Bytes data = {0xFF, 0xFE, 0xFF, 0x04, 0x28, 0x75, 0x37, 0x62,
                  0x3D, 0xD8, 0x00, 0xDE, 0x02, 'o',  'k'};
    WriteAll(PathOf("in.bin"), data);
    CFile file;
    ASSERT_TRUE(file.Open(PathOf("in.bin").c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CString wide;
    std::u16string narrowAsWide;
    // The target's type need not match the stored form: wide text goes into a narrow string and
    // narrow text into a wide one.
    ar >> wide >> narrowAsWide;
    EXPECT_FALSE(ar.IsFailed());
    // The stored length 4 counts code units: two single ones and the pair D83D DE00. The pair must
    // join into one character, F0 9F 98 80 in UTF-8; converting its halves separately would break
    // it.
    EXPECT_EQ(wide.Str(), "\xE7\x94\xA8\xE6\x88\xB7\xF0\x9F\x98\x80");
    EXPECT_EQ(narrowAsWide, u"ok");
}

TEST_F(ArchiveStrings, LoadsTheLongestPrefixForm) {
    // 0xFF 0xFFFF 0xFFFFFFFF then a u64 length of 2.
    Bytes data = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 'h', 'i'};
    // Storing a two-byte text would use a one-byte length, so this form has to be written by hand.
    WriteAll(PathOf("in.bin"), data);
    CFile file;
    ASSERT_TRUE(file.Open(PathOf("in.bin").c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    std::string text;
    ar >> text;
    EXPECT_FALSE(ar.IsFailed());
    EXPECT_EQ(text, "hi");
}

TEST_F(ArchiveStrings, DataEndingInsideAValueFailsAndLoadsNothing) {
    struct Case {
        const char* what;
        Bytes data;
    };
    // The rows stop at different stages: before the first byte, within a prefix, or within the
    // text. The two forged lengths claim 0xFFFFFFF0 and 0x7FFFFFFFFFFFFFFF bytes with hardly
    // anything behind them. The last row promises two code units, four bytes, and has three.
    const Case cases[] = {
        {"empty", {}},
        {"text shorter than its length", {0x0A, 'a', 'b', 'c'}},
        {"cut u16 prefix", {0xFF, 0x10}},
        {"forged u32 length", {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b'}},
        {"forged u64 length",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
          0x7F}},
        {"odd wide text", {0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0x42}},
    };
    for (const Case& c : cases) {
        WriteAll(PathOf("in.bin"), c.data);
        CFile file;
        ASSERT_TRUE(file.Open(PathOf("in.bin").c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        // Both targets start with other values, so the checks can tell a cleared target from an
        // untouched one.
        CString text("before");
        int after = 7;
        ar >> text >> after;
        EXPECT_TRUE(ar.IsFailed()) << c.what;
        EXPECT_TRUE(text.IsEmpty()) << c.what;
        EXPECT_EQ(after, 0) << c.what << ": reads after a failure give zero";
    }
}

using ArchiveValues = TempFolder;

TEST_F(ArchiveValues, NumbersAreLittleEndianAcrossBufferBoundaries) {
    Bytes stored = Store(
        [](CArchive& ar) {
            // These values take 1, 2, 4, 4, 8, 4 and 1 bytes. The LONGLONG covers offsets 11 to 18
            // and so crosses the end of the 16-byte buffer. The float 1.5 is 0x3FC00000, stored as
            // 00 00 C0 3F.
            ar << static_cast<BYTE>(0x01) << static_cast<WORD>(0x0302) << static_cast<LONG>(-2)
               << static_cast<DWORD>(0x07060504) << static_cast<LONGLONG>(0x0F0E0D0C0B0A0908)
               << 1.5f << true;
        },
        16);
    EXPECT_EQ(stored,
              (Bytes{0x01, 0x02, 0x03, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x05, 0x06, 0x07, 0x08,
                     0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x00, 0x00, 0xC0, 0x3F, 0x01}));

    // Many values through a tiny buffer come back in order.
    Store(
        [](CArchive& ar) {
            for (int i = 0; i < 1000; ++i) {
                // Lengths run from 0 to 299, which covers empty strings, both the one-byte and the
                // three-byte prefix, and texts far longer than the buffer.
                ar << i << CString(std::string(static_cast<size_t>(i % 300), 'q'));
            }
        },
        16);
    CFile file;
    ASSERT_TRUE(file.Open(PathOf("store.bin").c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load, 16);
    for (int i = 0; i < 1000; ++i) {
        int value = -1;
        std::string text;
        ar >> value >> text;
        // An assertion that stops the test, because after one wrong value the rest of the stream
        // would be read out of step.
        ASSERT_EQ(value, i);
        ASSERT_EQ(text.size(), static_cast<size_t>(i % 300));
    }
    EXPECT_FALSE(ar.IsFailed());
    EXPECT_TRUE(ar.IsBufferEmpty());
}

TEST_F(ArchiveValues, WrongDirectionAndFailedWritesAreReported) {
    std::string path = PathOf("ro.bin");
    WriteAll(path, {1, 2, 3, 4});
    {
        // Storing into a file opened for reading: the write fails when the archive flushes.
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::store);
        ar << 5;
        EXPECT_FALSE(ar.Close());
        // The archive gives only the general cause; the file keeps its own, more exact one.
        EXPECT_EQ(ar.GetErrorCause(), CArchiveException::fileFailed);
        EXPECT_NE(file.GetLastCause(), CFileException::none);
    }
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
        CArchive ar(&file, CArchive::load);
        ar << 5;
        // The refusal comes at once, without a Close. readOnly is about the archive's direction:
        // the storing archive above, on a file opened the same way, reported fileFailed.
        EXPECT_EQ(ar.GetErrorCause(), CArchiveException::readOnly);
    }
    {
        // With no file behind it the archive fails on the first read, and the target is zeroed as
        // after any failed read.
        CArchive ar(nullptr, CArchive::load);
        int value = 3;
        ar >> value;
        EXPECT_TRUE(ar.IsFailed());
        EXPECT_EQ(value, 0);
    }
    EXPECT_EQ(ReadAll(path), (Bytes{1, 2, 3, 4}));
}

using ArchiveObjects = TempFolder;

TEST_F(ArchiveObjects, SerializeWritesFieldsOnlyAndOverwritesFromTheFirstByte) {
    std::string path = PathOf("Login.dat");
    // An older, longer record is in the file; it is opened for writing without creating or
    // emptying it, so its tail stays behind the new record.
    WriteAll(path, Bytes(20, 0xAA));
    {
        CFile file;
        ASSERT_TRUE(file.Open(path.c_str(), CFile::modeWrite));
        LoginInfo info;
        info.remember = 1;
        info.user = CString("admin");
        info.password = CString();
        info.language = 1;
        CArchive ar(&file, CArchive::store, 4096);
        info.Serialize(ar);
        ASSERT_TRUE(ar.Close());
    }
    // The record takes 4 + 6 + 1 + 4 = 15 bytes, with the empty password as a single zero length.
    // Five of the 20 old bytes remain. No class name or version comes before the fields.
    Bytes expected = {0x01, 0x00, 0x00, 0x00, 0x05, 'a',  'd',  'm',  'i',  'n',
                      0x00, 0x01, 0x00, 0x00, 0x00, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(ReadAll(path), expected);

    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    CArchive ar(&file, CArchive::load, 4096);
    LoginInfo loaded;
    loaded.Serialize(ar);
    // The load stops after its 15 bytes, so the old tail does no harm.
    EXPECT_FALSE(ar.IsFailed());
    EXPECT_EQ(loaded.remember, 1);
    EXPECT_EQ(loaded.user.Str(), "admin");
    EXPECT_TRUE(loaded.password.IsEmpty());
    EXPECT_EQ(loaded.language, 1);
}

TEST_F(ArchiveObjects, DestroyedStoringArchiveFlushesUnlessTold) {
    std::string path = PathOf("flush.bin");
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // Declared after the file and therefore destroyed before it, so the flush still finds the
        // file open.
        CArchive ar(&file, CArchive::store);
        ar << static_cast<WORD>(0x0201);
    }
    EXPECT_EQ(ReadAll(path), (Bytes{0x01, 0x02}));
    {
        CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // modeCreate has already emptied the file of the first block's bytes, so an empty file at
        // the end shows that the buffered WORD was dropped.
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        ar << static_cast<WORD>(0x0201);
    }
    EXPECT_TRUE(ReadAll(path).empty());
}

using Files = TempFolder;

TEST_F(Files, OpenFlagsCreateTruncateOrKeep) {
    std::string path = PathOf("f.bin");
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeWrite)) << "write without create needs a file";
    // A failed Open leaves the handle null, and the same object is opened again below.
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);

    WriteAll(path, {1, 2, 3, 4, 5});
    // modeNoTruncate keeps the five bytes that modeCreate alone would discard, as the later Open
    // shows.
    ASSERT_TRUE(
        file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite));
    EXPECT_NE(file.m_hFile, CFile::hFileNull);
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(file.SeekToEnd(), 5u);
    EXPECT_TRUE(file.Write("\x06", 1));
    file.SeekToBegin();
    unsigned char back[8] = {};
    // Eight bytes are asked for, but the file has five and the appended one; a short read returns
    // the count it got.
    EXPECT_EQ(file.Read(back, 8), 6u);
    EXPECT_EQ(back[5], 6);
    // Two back from the end of six bytes is position 4.
    EXPECT_EQ(file.Seek(-2, CFile::end), 4u);
    EXPECT_EQ(file.GetPosition(), 4u);
    // Shortens the file to below the current position, which is still 4.
    EXPECT_TRUE(file.SetLength(2));
    EXPECT_EQ(file.GetLength(), 2u);
    EXPECT_EQ(file.GetFileName(), "f.bin");
    EXPECT_EQ(file.GetFileTitle(), "f");
    file.Close();

    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u) << "modeCreate alone empties the file";
    file.Close();

    EXPECT_FALSE(file.Open(folder_.c_str(), CFile::modeRead, &error)) << "a folder is no file";
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    // A missing parent folder gives the same cause as a missing file, even with modeCreate.
    EXPECT_FALSE(
        file.Open(PathOf("missing/f.bin").c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);

    EXPECT_TRUE(CFile::Rename(path.c_str(), PathOf("g.bin").c_str()));
    EXPECT_TRUE(CFile::Remove(PathOf("g.bin").c_str()));
    EXPECT_FALSE(CFile::Remove(PathOf("g.bin").c_str()));
}

TEST(Utf, ConversionReplacesBrokenSequences) {
    EXPECT_EQ(winui::Utf8ToUtf16("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"),
              u"a\u00E9\u4E2D\U0001F600");
    // A stray continuation byte, a cut sequence, an overlong form, an encoded surrogate.
    EXPECT_EQ(winui::Utf8ToUtf16("\x80x\xE4\xB8"), u"\uFFFDx\uFFFD");
    // C0 can never start a valid sequence, so it and the AF after it are replaced separately,
    // whereas the three bytes of the encoded surrogate below give a single replacement.
    EXPECT_EQ(winui::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
    EXPECT_EQ(winui::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");
    // In the other direction each lone surrogate half becomes EF BF BD, which is U+FFFD in UTF-8,
    // and the x between them survives.
    EXPECT_EQ(winui::Utf16ToUtf8(u"\xD800x\xDC00"), "\xEF\xBF\xBDx\xEF\xBF\xBD");
}
