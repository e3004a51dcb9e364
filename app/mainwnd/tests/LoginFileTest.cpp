// The remembered login of LogFile/Login.dat: its bytes, its safe save, and files that end
// early or lie about their lengths.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mainwnd/LoginInfoObject.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives no bytes, so a comparison with an encoded record fails.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

LoginRecord Record(const char* name, int language, int remember, const char* password = "") {
    LoginRecord record;
    record.userName = name;
    record.languageIndex = language;
    record.rememberPassword = remember;
    record.password = password;
    return record;
}

class LoginFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array. Each test gets its own folder.
        char pattern[] = "/tmp/login-file-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        folder_ = made;
        path_ = folder_ + "/Login.dat";
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a failed cleanup cannot fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::string folder_;
    std::string path_;
};

TEST(LoginRecordBytes, AreTheFlagTheNameAnEmptyPasswordAndTheLanguage) {
    struct Case {
        LoginRecord record;
        Bytes bytes;
    };
    // The layout is a four-byte flag, a length byte with the name, a length byte of 0 for the
    // password and a four-byte language index, lowest byte first. "admin" takes 4 + 1 + 5 + 1 + 4
    // = 15 bytes, an empty name 10. The length counts bytes, not characters: the one-character
    // name in the last case has length 3.
    const Case cases[] = {
        {Record("admin", 1, 0), {0, 0, 0, 0, 5, 'a', 'd', 'm', 'i', 'n', 0, 1, 0, 0, 0}},
        // A remembered password is never written: the field stays empty.
        {Record("admin", 0, 1, "secret"), {1, 0, 0, 0, 5, 'a', 'd', 'm', 'i', 'n', 0, 0, 0, 0, 0}},
        {Record("", 1, 0), {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        // UTF-8 names keep their bytes.
        {Record("王", 0, 0), {0, 0, 0, 0, 3, 0xE7, 0x8E, 0x8B, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeLoginRecord(c.record), c.bytes) << std::string(c.record.userName);
        LoginRecord read;
        ASSERT_TRUE(DecodeLoginRecord(c.bytes.data(), c.bytes.size(), &read));
        EXPECT_EQ(std::string(read.userName), std::string(c.record.userName));
        EXPECT_EQ(read.languageIndex, c.record.languageIndex);
        EXPECT_EQ(read.rememberPassword, c.record.rememberPassword);
        // Holds for the "secret" case too: its flag comes back as 1, but with no password.
        EXPECT_TRUE(read.password.IsEmpty());
    }
}

TEST(LoginRecordBytes, ShortForgedOrWideFilesAreReadSafely) {
    // This record has 4 + 1 + 8 + 1 + 4 = 18 bytes, so the loop tries lengths 1 to 17.
    const Bytes whole = EncodeLoginRecord(Record("operator", 1, 0));
    // Every file that ends inside the record reads as no record.
    for (std::size_t size = 1; size < whole.size(); ++size) {
        LoginRecord read = Record("kept", 0, 0);
        EXPECT_FALSE(DecodeLoginRecord(whole.data(), size, &read)) << size;
        // A failed decode leaves the caller's record as it was, even when the name was complete
        // and only a later field was cut.
        EXPECT_EQ(std::string(read.userName), "kept");
    }
    // Lengths that announce more than the file holds.
    const Bytes forged[] = {
        {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
        {0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF, 0x10, 'a', 0},
        {0, 0, 0, 0, 200, 'a', 'b'},
    };
    // The decoder must compare a length with the bytes left before using it: the last case
    // announces 200 bytes and holds two.
    for (const Bytes& bytes : forged) {
        LoginRecord read;
        EXPECT_FALSE(DecodeLoginRecord(bytes.data(), bytes.size(), &read));
    }
    // The wide form of a name is read as UTF-8.
    const Bytes wide = {0, 0, 0, 0, 0xFF, 0xFE, 0xFF, 2, 'o', 0, 'k', 0, 0, 1, 0, 0, 0};
    // The length 2 after the wide mark counts two-byte characters, so the name takes four bytes.
    // The empty password and the language index 1 follow as usual.
    LoginRecord read;
    ASSERT_TRUE(DecodeLoginRecord(wide.data(), wide.size(), &read));
    EXPECT_EQ(std::string(read.userName), "ok");
    EXPECT_EQ(read.languageIndex, 1);
}

TEST_F(LoginFileTest, ASaveReplacesTheWholeFilePrivatelyAndLeavesNoStaleTail) {
    // The first record is 33 bytes long and the second 13, so writing over the old file without
    // shortening it would leave 20 old bytes behind.
    ASSERT_TRUE(WriteLoginFile(path_, Record("a-much-longer-user-name", 0, 0)));
    ASSERT_TRUE(WriteLoginFile(path_, Record("ann", 1, 0)));
    EXPECT_EQ(ReadAll(path_), EncodeLoginRecord(Record("ann", 1, 0)));
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The save goes through this temporary file, which must be gone after a success.
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));

    LoginRecord read;
    ASSERT_TRUE(ReadLoginFile(path_, &read));
    EXPECT_EQ(std::string(read.userName), "ann");
}

TEST_F(LoginFileTest, MissingEmptyAndDamagedFilesReadAsNoRecord) {
    LoginRecord read;
    EXPECT_FALSE(ReadLoginFile(path_, &read));
    WriteAll(path_, {});
    EXPECT_FALSE(ReadLoginFile(path_, &read));
    // The name announces nine bytes but one follows.
    WriteAll(path_, {1, 0, 0, 0, 9, 'x'});
    EXPECT_FALSE(ReadLoginFile(path_, &read));
    // A longer file (an older save) is read as far as its record.
    Bytes longer = EncodeLoginRecord(Record("bob", 1, 0));
    // Bytes after the language index are ignored, so a longer file is no error.
    longer.insert(longer.end(), {'s', 't', 'a', 'l', 'e'});
    WriteAll(path_, longer);
    ASSERT_TRUE(ReadLoginFile(path_, &read));
    EXPECT_EQ(std::string(read.userName), "bob");
}

TEST_F(LoginFileTest, AFailedSaveKeepsThePreviousFile) {
    ASSERT_TRUE(WriteLoginFile(path_, Record("first", 1, 0)));
    const Bytes before = ReadAll(path_);
    // The temporary file's place is taken by a folder, so the save cannot begin.
    std::filesystem::create_directory(path_ + ".tmp");
    EXPECT_FALSE(WriteLoginFile(path_, Record("second", 1, 0)));
    // The failed save must report false and leave the old file byte for byte, so the earlier login
    // is still readable.
    EXPECT_EQ(ReadAll(path_), before);
}

}  // namespace
