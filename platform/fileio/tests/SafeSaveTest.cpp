/*
 * Runs real saves in a fresh temporary folder per test and checks the resulting contents,
 * permissions and leftover temporary. Failures are provoked through the file system, with a folder
 * or a symbolic link in the way, and crashes are imitated by a hook that stops the save between
 * steps.
 */
#include "fileio/SafeSave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class SafeSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/safesave-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/file.bin";
    }
    void TearDown() override {
        // The hook outlives the fixture; clearing it here keeps a test that ended early from
        // stopping saves in the next one.
        fileio::SetSaveStepHookForTests(nullptr);
        fs::remove_all(folder_);
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static bool Save(const std::string& path, const std::string& text,
                     std::string* error = nullptr) {
        return fileio::SaveFileReplacing(path, text.data(), text.size(), error);
    }
    static unsigned Mode(const std::string& path) {
        struct stat info {};
        // The mask drops the file type bits; a failed stat gives 0, which cannot match the
        // expected 0600.
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    std::string folder_;
    std::string path_;
};

TEST_F(SafeSaveTest, ReplacesTheContentsPrivatelyAndLeavesNoTemporary) {
    Write(path_, "old contents, longer than the new");
    ASSERT_TRUE(Save(path_, "new"));
    EXPECT_EQ(Read(path_), "new");
    EXPECT_EQ(Mode(path_), 0600u);
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    // With size 0 nothing is written, yet the empty temporary still replaces the file.
    ASSERT_TRUE(Save(path_, ""));
    EXPECT_EQ(Read(path_), "");
}

TEST_F(SafeSaveTest, FailedRenameKeepsThePreviousFileAndSaysWhy) {
    // A folder in the way of the rename.
    fs::create_directory(path_);
    Write(path_ + "/inside", "kept");
    std::string error;
    EXPECT_FALSE(Save(path_, "new", &error));
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(error.rfind("rename:", 0), 0u) << error;
    EXPECT_EQ(Read(path_ + "/inside"), "kept");
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

TEST_F(SafeSaveTest, CrashBetweenStepsLeavesTheOldContentsAndTheNextSaveRecovers) {
    for (fileio::SaveStep step :
         {fileio::SaveStep::kCreated, fileio::SaveStep::kWritten, fileio::SaveStep::kFlushed}) {
        SCOPED_TRACE(static_cast<int>(step));
        Write(path_, "old");
        // A lambda must capture nothing to become a plain function pointer, so the step reaches it
        // through a static. The assignment is separate because a static's initializer would run
        // only in the first round.
        static fileio::SaveStep stopAt;
        stopAt = step;
        fileio::SetSaveStepHookForTests([](fileio::SaveStep now) { return now != stopAt; });
        EXPECT_FALSE(Save(path_, "new"));
        EXPECT_EQ(Read(path_), "old");
        fileio::SetSaveStepHookForTests(nullptr);
        // The stopped save left its temporary behind, so this one has to start over an existing
        // file.
        ASSERT_TRUE(Save(path_, "newer"));
        EXPECT_EQ(Read(path_), "newer");
        EXPECT_FALSE(fs::exists(path_ + ".tmp"));
    }
}

TEST_F(SafeSaveTest, StaleTemporaryIsReplacedAndALinkIsNeverFollowed) {
    // The longer text would show through if the temporary were not truncated, and mode 0644 would
    // survive if only open set the mode.
    Write(path_ + ".tmp", "stale junk from a crash, much longer than what follows");
    ::chmod((path_ + ".tmp").c_str(), 0644);
    ASSERT_TRUE(Save(path_, "fresh"));
    EXPECT_EQ(Read(path_), "fresh");
    EXPECT_EQ(Mode(path_), 0600u);

    // A link planted where the temporary goes must not redirect the write.
    const std::string victim = folder_ + "/victim";
    Write(victim, "untouched");
    fs::create_symlink(victim, path_ + ".tmp");
    std::string error;
    EXPECT_FALSE(Save(path_, "evil", &error));
    // The save ends at open, before any byte is written.
    EXPECT_EQ(error.rfind("create:", 0), 0u) << error;
    EXPECT_EQ(Read(victim), "untouched");
    EXPECT_EQ(Read(path_), "fresh");
}

}  // namespace
