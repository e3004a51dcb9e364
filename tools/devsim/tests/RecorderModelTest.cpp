// The recorder model's answers to configuration requests, called directly.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corvane/ByteOrder.h"
#include "corvane/DvrConfig.h"
#include "corvane/IpcConfig.h"
#include "devsim/RecorderModel.h"

using namespace corvane;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Calls RecorderModel::Handle with hand-built payloads, without a socket or session. Tests compare
// two views of the same data: what a request answers, through Read, and what the model stores,
// through Block and IpcBlock. Blanked passwords show up as a difference between the two.
class RecorderModelTest : public ::testing::Test {
protected:
    devsim::Reply Send(std::uint16_t command, const Bytes& payload) {
        RecMessage request;
        request.header.command = command;
        request.payload = payload;
        return model.Handle(login, request);
    }
    // One whole block as a read of channel -1 answers it, after its 12-byte head.
    Bytes Read(std::uint32_t id) {
        Bytes payload;
        WireWriter w(payload);
        // The request is three words: block id, channel and data length, which is 0 for a read.
        // Write sends the same head with the real length and the block behind it.
        w.U32(id);
        w.I32(-1);
        w.U32(0);
        devsim::Reply reply = Send(REC_CMD_GET_CONFIG, payload);
        EXPECT_EQ(reply.result, REC_OK);
        // A reply too short for the head gives an empty block, so the caller's size check fails
        // instead of an invalid range being copied.
        return reply.payload.size() >= 12 ? Bytes(reply.payload.begin() + 12, reply.payload.end())
                                          : Bytes{};
    }
    std::uint8_t Write(std::uint32_t id, const Bytes& block) {
        Bytes payload;
        WireWriter w(payload);
        w.U32(id);
        w.I32(-1);
        w.U32(static_cast<std::uint32_t>(block.size()));
        w.Bytes(block.data(), block.size());
        return Send(REC_CMD_SET_CONFIG, payload).result;
    }
    // The length is bounded by the field, so text that fills it without a terminating zero does
    // not run on into the next field.
    static std::string TextAt(const Bytes& block, std::size_t offset, std::size_t bytes) {
        const char* at = reinterpret_cast<const char*>(block.data() + offset);
        return std::string(at, strnlen(at, bytes));
    }
    // Clears the field before copying, so a shorter text leaves nothing of a longer one behind,
    // and copies at most bytes - 1 characters to keep a terminating zero. The field must lie
    // inside the block; nothing here checks that.
    static void PutText(Bytes& block, std::size_t offset, std::size_t bytes,
                        const std::string& text) {
        std::memset(block.data() + offset, 0, bytes);
        std::memcpy(block.data() + offset, text.data(), std::min(text.size(), bytes - 1));
    }

    // googletest builds a new fixture for each test, so passwords changed in one test are back to
    // their defaults in the next.
    devsim::RecorderModel model{devsim::RecorderOptions{}};
    devsim::LoginContext login{1, devsim::Account{"admin", "admin"}, false};
};

}  // namespace

// Mail and DDNS accounts: a read never hands the password out, an empty one written keeps
// the stored password, a new one replaces it.
TEST_F(RecorderModelTest, PasswordsAreNeverHandedOutAndAnEmptyOneKeepsTheStored) {
    struct Case {
        std::uint32_t id;
        std::size_t offset;
        std::size_t bytes;
        const char* stored;
        std::size_t other;  // a text field beside it
    };
    for (Case c : {Case{DVR_CFG_SMTP, 528, 132, "devsim-mail", 8},
                   Case{DVR_CFG_DDNS, 148, 132, "devsim-ddns", 16}}) {
        SCOPED_TRACE(c.id);
        ASSERT_EQ(TextAt(model.Block(c.id), c.offset, c.bytes), c.stored);
        Bytes shown = Read(c.id);
        ASSERT_EQ(shown.size(), model.Block(c.id).size());
        EXPECT_EQ(TextAt(shown, c.offset, c.bytes), "");
        // Looks at the model directly: the password has to be blanked in the reply's copy and not
        // in the stored block.
        EXPECT_EQ(TextAt(model.Block(c.id), c.offset, c.bytes), c.stored) << "kept by the read";

        PutText(shown, c.other, 8, "edited");
        // The block goes back as a client would send it after a read, with one field edited and
        // the password still empty.
        ASSERT_EQ(Write(c.id, shown), REC_OK);
        EXPECT_EQ(TextAt(model.Block(c.id), c.other, 8), "edited");
        EXPECT_EQ(TextAt(model.Block(c.id), c.offset, c.bytes), c.stored);
        EXPECT_EQ(TextAt(Read(c.id), c.offset, c.bytes), "");

        PutText(shown, c.offset, c.bytes, "new-secret");
        ASSERT_EQ(Write(c.id, shown), REC_OK);
        EXPECT_EQ(TextAt(model.Block(c.id), c.offset, c.bytes), "new-secret");
        EXPECT_EQ(TextAt(Read(c.id), c.offset, c.bytes), "");
    }
}

// A configuration backup holds no password, and loading one keeps the stored passwords.
TEST_F(RecorderModelTest, TheConfigurationFileHoldsNoPassword) {
    devsim::Reply file = Send(REC_CMD_GET_CONFIG_FILE, {});
    ASSERT_EQ(file.result, REC_OK);
    const std::string bytes(file.payload.begin(), file.payload.end());
    EXPECT_EQ(bytes.find("devsim-mail"), std::string::npos);
    EXPECT_EQ(bytes.find("devsim-ddns"), std::string::npos);
    // Without this an empty file would pass the two searches above.
    EXPECT_NE(bytes.find("alarm@site.example"), std::string::npos) << "the rest is there";

    Bytes smtp = model.Block(DVR_CFG_SMTP);
    // Changes the server name after the backup was taken, so that loading the file has something
    // visible to restore. The block is a copy of the stored one and still holds the password, so
    // SetBlock leaves that as it was.
    PutText(smtp, 8, 260, "mail2.site.example");
    model.SetBlock(DVR_CFG_SMTP, smtp);
    ASSERT_EQ(Send(REC_CMD_SET_CONFIG_FILE, file.payload).result, REC_OK);
    EXPECT_EQ(TextAt(model.Block(DVR_CFG_SMTP), 8, 260), "127.0.0.1") << "the file's server";
    EXPECT_EQ(TextAt(model.Block(DVR_CFG_SMTP), 528, 132), "devsim-mail");
    EXPECT_EQ(TextAt(model.Block(DVR_CFG_DDNS), 148, 132), "devsim-ddns");
}

// The camera blocks a recorder keeps for its IP-camera channels follow the same rule.
TEST_F(RecorderModelTest, CameraBlocksOfAChannelHandNoPasswordOut) {
    auto write = [&](const Bytes& block) {
        Bytes payload;
        WireWriter w(payload);
        w.U32(IPC_CFG_SET_SMTP);
        w.I32(0);
        w.U32(static_cast<std::uint32_t>(block.size()));
        w.Bytes(block.data(), block.size());
        return Send(REC_CMD_SET_IPC_CONFIG, payload).result;
    };
    auto read = [&] {
        Bytes payload;
        // The writer appends to payload by reference, so the temporary may go at the end of the
        // statement. This request is the id alone, and its reply is the bare block with no head to
        // strip.
        WireWriter(payload).U32(IPC_CFG_GET_SMTP);
        devsim::Reply reply = Send(REC_CMD_GET_IPC_CONFIG, payload);
        EXPECT_EQ(reply.result, REC_OK);
        return reply.payload;
    };
    // The block takes its size from the table, so the write is not refused for its length.
    const IpcConfigSize* known = FindIpcConfig(IPC_CFG_SET_SMTP);
    ASSERT_NE(known, nullptr);
    Bytes block(known->bytes, 0);
    PutText(block, 16, 32, "mailer");
    PutText(block, 48, 32, "mail-pass");
    ASSERT_EQ(write(block), REC_OK);
    Bytes shown = read();
    ASSERT_EQ(shown.size(), block.size());
    EXPECT_EQ(TextAt(shown, 16, 32), "mailer");
    EXPECT_EQ(TextAt(shown, 48, 32), "");

    PutText(shown, 16, 32, "other");
    ASSERT_EQ(write(shown), REC_OK);
    // Written under the set id and looked up under the get id: both lead to the same stored block.
    EXPECT_EQ(TextAt(model.IpcBlock(IPC_CFG_GET_SMTP), 16, 32), "other");
    EXPECT_EQ(TextAt(model.IpcBlock(IPC_CFG_GET_SMTP), 48, 32), "mail-pass");

    PutText(shown, 48, 32, "new-pass");
    ASSERT_EQ(write(shown), REC_OK);
    EXPECT_EQ(TextAt(model.IpcBlock(IPC_CFG_GET_SMTP), 48, 32), "new-pass");
    EXPECT_EQ(TextAt(read(), 48, 32), "");
}

// A recorder numbers its preset and patrol slots, used or not: Go To of the nth row moves to
// preset n.
TEST_F(RecorderModelTest, PresetAndPatrolSlotsCarryTheirNumbers) {
    const Bytes presets = model.Block(DVR_CFG_PTZ_PRESETS);
    const Bytes cruises = model.Block(DVR_CFG_PTZ_CRUISES);
    const int channels = model.Options().channels;
    // An item is a 16-byte head and 128 slots of 40 bytes: 16 + 5120 = 5136. A patrol item is a
    // 16-byte head and 16 slots of 432 bytes: 16 + 6912 = 6928.
    ASSERT_EQ(presets.size(), static_cast<std::size_t>(channels) * 5136);
    ASSERT_EQ(cruises.size(), static_cast<std::size_t>(channels) * 6928);
    for (int channel = 0; channel < channels; ++channel) {
        SCOPED_TRACE(channel);
        const std::uint8_t* item = presets.data() + static_cast<std::size_t>(channel) * 5136;
        EXPECT_EQ(LoadU32(item + 8), static_cast<std::uint32_t>(channel));
        EXPECT_EQ(LoadU32(item + 12), 0u) << "none set";
        for (std::uint16_t k = 0; k < 128; ++k) {
            // Slot numbers count from 0 although no preset is set: slot 3 has its number at 16 + 3
            // * 40 = 136.
            EXPECT_EQ(LoadU16(item + 16 + k * 40), k);
        }
        const std::uint8_t* line = cruises.data() + static_cast<std::size_t>(channel) * 6928;
        for (std::uint32_t k = 0; k < 16; ++k) {
            // The number sits 4 bytes into the slot, so that of slot 2 is at 16 + 2 * 432 + 4 =
            // 884.
            EXPECT_EQ(LoadU32(line + 16 + k * 432 + 4), k);
        }
    }
}
