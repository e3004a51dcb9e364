/*
 * Runs the SDK's decoder calls against a simulated decoder living in the test process, and checks
 * both what a call returns and what the simulator stored. Each test gets a new simulator in SetUp,
 * logs in through LoginDecoder, and passes the returned handle to the calls that follow. State
 * flows back two ways: through the simulator's own records, and through the login answer, which
 * lists what the outputs show. Success values differ between calls, so 0 means success for a
 * switch but failure for a stop. Several tests build on what their earlier steps left in the
 * simulator, so their lines can't be reordered freely.
 */
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "CorvaneTestSupport.h"
#include "corvane/ByteOrder.h"
#include "corvane/CorvaneDecoder.h"
#include "devsim/DecoderServer.h"

using namespace CORVANE;
using corvane::LoadU32;

namespace {

std::uint32_t Ip(const char* dotted) {
    return inet_addr(dotted);
}

// Runs a simulated decoder beside the recorder simulator of the base fixture, so a test can hold a
// recorder login and a decoder handle at once.
class DecoderTest : public RecorderFixture {
protected:
    void SetUp() override {
        RecorderFixture::SetUp();
        decoder = std::make_unique<devsim::DecoderServer>();
        std::string error;
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown, so Stop
        // is also called on a decoder that did not start.
        ASSERT_TRUE(decoder->Start(0, &error)) << error;
    }
    void TearDown() override {
        RecorderFixture::TearDown();
        // LoginChecksTheAccountAndCarriesTheMac has already stopped the decoder by now, so Stop
        // has to accept a second call.
        decoder->Stop();
    }

    long LoginDecoder(const char* password = "admin") {
        // Cleared before every attempt, so outputs reported by an earlier login can't be taken for
        // this one's answer.
        login = {};
        // Six different bytes, so a swapped or shifted address shows when the first and last are
        // compared.
        const std::uint8_t mac[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
        std::memcpy(login.localMac, mac, 6);
        return CORVANE_Login_Decoder("admin", password, "127.0.0.1", decoder->Port(), &login);
    }

    // Builds a request that puts one source channel on one output. The output number goes into
    // both window and output, and the source fields are what the next login is expected to report
    // for that output.
    static __tvwall_switch_t Switch(int output, std::uint32_t channel) {
        __tvwall_switch_t record{};
        record.sourceAddress = Ip("127.0.0.9");
        record.sourcePort = 6036;
        record.sourceChannel = channel;
        record.channelCount = 4;
        record.window = static_cast<std::uint8_t>(output);
        record.kind = 4;
        record.output = output;
        // Copies the five letters without a terminator; the zeroed record supplies it.
        std::memcpy(record.user, "admin", 5);
        return record;
    }

    std::unique_ptr<devsim::DecoderServer> decoder;
    // Filled by LoginDecoder; tests read login.outputs to see what the decoder reported at the
    // latest login.
    _net_login login{};
};

TEST_F(DecoderTest, LoginChecksTheAccountAndCarriesTheMac) {
    decoder->SetRefuseLogins(false);
    // A wrong password and a refusing decoder both return 0, so the last error is what tells them
    // apart. The refused attempt uses the right password, which leaves the refusal as its cause.
    EXPECT_EQ(LoginDecoder("wrong"), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_BAD_LOGIN);
    decoder->SetRefuseLogins(true);
    EXPECT_EQ(LoginDecoder(), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_REFUSED);
    decoder->SetRefuseLogins(false);
    long handle = LoginDecoder();
    ASSERT_GT(handle, 0);
    EXPECT_EQ(decoder->LastLoginMac()[0], 0x10);
    EXPECT_EQ(decoder->LastLoginMac()[5], 0x60);
    // A decoder handle is no recorder login, and no recorder login is a decoder handle.
    int recorderHandle = 0;
    int recorderLogin = Login(&recorderHandle);
    ASSERT_GE(recorderLogin, 1);
    EXPECT_NE(recorderLogin, handle);
    // The recorder login must be turned down without touching the decoder session: the logout with
    // the real handle right after still has to return 1.
    EXPECT_EQ(CORVANE_Logout_Decoder(recorderLogin), 0);
    EXPECT_EQ(CORVANE_Logout_Decoder(handle), 1);
    // The simulator counts the logout on its own side, possibly after the call has returned, hence
    // the wait.
    EXPECT_TRUE(WaitFor([&] { return decoder->LogoutCount() == 1; }));
    // The first logout used up the handle, so a repeat is answered with 0.
    EXPECT_EQ(CORVANE_Logout_Decoder(handle), 0);
    // An unreachable decoder fails cleanly.
    decoder->Stop();
    EXPECT_EQ(LoginDecoder(), 0);
    EXPECT_EQ(CORVANE_GetLastError(), CORVANE_ERR_CONNECT_FAILED);
}

// Makes five requests, two of them refused, then logs in again to see which ones changed the
// outputs. A switch returns 0 when accepted, while a stop returns 0 when refused.
TEST_F(DecoderTest, SwitchesAreRecordedAndReportedAtTheNextLogin) {
    long handle = LoginDecoder();
    ASSERT_GT(handle, 0);
    for (const auto& output : login.outputs) {
        EXPECT_EQ(output.showing, 0);
    }
    auto first = Switch(1, 3);
    EXPECT_EQ(CORVANE_Switch_Decode(handle, &first), 0);
    auto second = Switch(3, 2);
    EXPECT_EQ(CORVANE_Switch_Decode(handle, &second), 0);
    // A stop names just the window; the rest of the record stays zero.
    __tvwall_switch_t stop{};
    stop.window = 3;
    EXPECT_NE(CORVANE_Stop_Decode(handle, &stop), 0);
    decoder->SetRefuseSwitch(true);
    auto refused = Switch(2, 1);
    EXPECT_NE(CORVANE_Switch_Decode(handle, &refused), 0);
    // Output 1 is still showing channel 3 here. Since this stop is refused, it must still be
    // showing at the next login.
    decoder->SetRefuseStop(true);
    stop.window = 1;
    EXPECT_EQ(CORVANE_Stop_Decode(handle, &stop), 0);

    auto events = decoder->Switches();
    // Refused requests are logged too: switch 1, switch 3, stop 3, refused switch 2, refused stop
    // 1.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(std::memcmp(events[0].record.data(), &first, sizeof(first)), 0);
    EXPECT_TRUE(events[2].stop);
    EXPECT_FALSE(events[3].accepted);

    CORVANE_Logout_Decoder(handle);
    // The output state is read from a login answer, so a second login is needed to see the effect
    // of the requests.
    ASSERT_GT(LoginDecoder(), 0);
    EXPECT_EQ(login.outputs[0].showing, 0);
    EXPECT_EQ(login.outputs[1].showing, 1);
    EXPECT_EQ(login.outputs[1].sourceAddress, Ip("127.0.0.9"));
    EXPECT_EQ(login.outputs[1].sourcePort, 6036);
    EXPECT_EQ(login.outputs[1].sourceChannel, 3u);
    EXPECT_EQ(login.outputs[2].showing, 0);  // refused
    EXPECT_EQ(login.outputs[3].showing, 0);  // stopped
}

// Writes a series of network settings and expects a specific outcome code for each. The case that
// changes the address comes last because it ends the session, and the checks after the loop rely
// on its values being the stored ones.
TEST_F(DecoderTest, NetworkWriteOutcomes) {
    decoder->SetConflicts({"127.0.0.77"});
    struct Case {
        const char* name;
        const char* address;
        const char* mask;
        std::uint16_t httpPort;
        int outcome;
    };
    const Case cases[] = {
        {"conflict", "127.0.0.77", "255.0.0.0", 80, corvane::kDecSetConflict},
        {"mask with a hole", "127.0.0.1", "255.0.255.0", 80, corvane::kDecSetUnusable},
        {"network address", "127.0.0.0", "255.255.255.0", 80, corvane::kDecSetUnusable},
        {"multicast address", "224.0.0.5", "255.0.0.0", 80, corvane::kDecSetUnusable},
        {"only the HTTP port", "127.0.0.1", "255.0.0.0", 8081, corvane::kDecSetSaved},
        {"new address", "127.0.0.2", "255.0.0.0", 8081, corvane::kDecSetChanged},
    };
    long handle = LoginDecoder();
    ASSERT_GT(handle, 0);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::uint8_t block[corvane::kDecNetworkBytes] = {};
        unsigned int length = 0;
        // Reads the current block first and overwrites three fields, so everything else is written
        // back as the decoder holds it. A failed read is taken as an ended session and answered
        // with one new login.
        if (CORVANE_GetDecoderConfig(handle, corvane::kDecCfgNetwork, block, sizeof(block),
                                     &length) == 0) {
            handle = LoginDecoder();  // the decoder ended the session after a change
            ASSERT_GT(handle, 0);
            ASSERT_EQ(CORVANE_GetDecoderConfig(handle, corvane::kDecCfgNetwork, block,
                                               sizeof(block), &length),
                      1);
        }
        ASSERT_EQ(length, corvane::kDecNetworkBytes);
        // The address sits at offset 4, the mask at 8 and the HTTP port at 16; the checks after
        // the loop read the same offsets.
        corvane::StoreU32(block + 4, Ip(test.address));
        corvane::StoreU32(block + 8, Ip(test.mask));
        corvane::StoreU16(block + 16, test.httpPort);
        EXPECT_EQ(CORVANE_SetDecoderConfig(handle, corvane::kDecCfgNetwork, block, sizeof(block)),
                  test.outcome);
    }
    // The change ended the session: the next call fails.
    std::uint8_t block[corvane::kDecNetworkBytes] = {};
    // Without this wait the next call could still reach a session that the decoder is about to
    // close.
    EXPECT_TRUE(WaitFor([&] { return decoder->SessionCount() == 0; }));
    EXPECT_EQ(
        CORVANE_GetDecoderConfig(handle, corvane::kDecCfgNetwork, block, sizeof(block), nullptr),
        0);
    EXPECT_EQ(LoadU32(decoder->NetworkBlock().data() + 4), Ip("127.0.0.2"));
    EXPECT_EQ(corvane::LoadU16(decoder->NetworkBlock().data() + 16), 8081);
}

// Reads the accounts, writes them back with one more, and checks that a blank password means
// keeping the stored one.
TEST_F(DecoderTest, DeviceInformationAndAccountsKeepPasswords) {
    long handle = LoginDecoder();
    ASSERT_GT(handle, 0);
    std::uint8_t info[corvane::kDecDeviceInfoBytes] = {};
    unsigned int length = 0;
    ASSERT_EQ(
        CORVANE_GetDecoderConfig(handle, corvane::kDecCfgDeviceInfo, info, sizeof(info), &length),
        1);
    EXPECT_EQ(length, corvane::kDecDeviceInfoBytes);
    EXPECT_STREQ(reinterpret_cast<const char*>(info + 4), "devsim decoder");
    EXPECT_EQ(LoadU32(info + 68), 4u);
    // Eight bytes can't hold the block, and the call has to fail rather than hand out a part of
    // it.
    std::uint8_t small[8];
    EXPECT_EQ(
        CORVANE_GetDecoderConfig(handle, corvane::kDecCfgDeviceInfo, small, sizeof(small), &length),
        0);

    // Filled with 0xEE so that the zero found in the password later must have been written by the
    // call.
    std::vector<std::uint8_t> buffer(corvane::kDecUserBufferBytes, 0xEE);
    unsigned int bytes = 0;
    ASSERT_NE(CORVANE_GetAllUserInfo(static_cast<int>(handle), buffer.data(), &bytes), 0);
    // The length comes back in bytes, not in accounts; one account gives exactly kDecUserBytes.
    ASSERT_EQ(bytes, corvane::kDecUserBytes);
    _dec_ncfg_info_user users[16] = {};
    std::memcpy(users, buffer.data(), bytes);
    EXPECT_STREQ(users[0].name, "admin");
    EXPECT_EQ(users[0].password[0], 0);  // never handed out

    // Entry 0 goes back as it was read, with an empty password, while entry 1 is new and brings
    // its own.
    std::snprintf(users[1].name, sizeof(users[1].name), "operator");
    std::snprintf(users[1].password, sizeof(users[1].password), "op1");
    users[1].rights = 0x41;
    // Sixteen entries are passed but two are stored, so the ones without a name are dropped.
    ASSERT_NE(CORVANE_SetAllUserInfo(static_cast<int>(handle), users, 16), 0);
    auto stored = decoder->Accounts();
    ASSERT_EQ(stored.size(), 2u);
    // In a stored account the password starts at offset 48 and the rights at offset 4.
    EXPECT_STREQ(reinterpret_cast<const char*>(stored[0].data() + 48), "admin");  // kept
    EXPECT_STREQ(reinterpret_cast<const char*>(stored[1].data() + 48), "op1");
    EXPECT_EQ(LoadU32(stored[1].data() + 4), 0x41u);

    // The kept password still logs in; the refused write changes nothing.
    decoder->SetRefuseWrites(true);
    // Had this one-entry write been taken, the operator account would be gone; the count of 2 at
    // the end shows it was not.
    EXPECT_EQ(CORVANE_SetAllUserInfo(static_cast<int>(handle), users, 1), 0);
    CORVANE_Logout_Decoder(handle);
    EXPECT_GT(LoginDecoder("admin"), 0);
    EXPECT_EQ(decoder->Accounts().size(), 2u);
}

TEST_F(DecoderTest, RebootAndFactoryResetEndTheSession) {
    // Both rounds use the same decoder. The reboot goes first and leaves output 0 showing, then
    // the factory round switches it again and expects it cleared.
    for (bool factory : {false, true}) {
        SCOPED_TRACE(factory ? "factory" : "reboot");
        long handle = LoginDecoder();
        ASSERT_GT(handle, 0);
        auto record = Switch(0, 1);
        ASSERT_EQ(CORVANE_Switch_Decode(handle, &record), 0);
        EXPECT_EQ(factory ? CORVANE_DecoderExfactorySetUp(handle) : CORVANE_RebootDecoder(handle),
                  1);
        EXPECT_TRUE(WaitFor([&] { return decoder->SessionCount() == 0; }));
        // The handle is still held on this side, but its session is gone, so the call fails; the
        // logout after it gives the handle up.
        EXPECT_EQ(CORVANE_RebootDecoder(handle), 0);
        CORVANE_Logout_Decoder(handle);
        long again = LoginDecoder();
        ASSERT_GT(again, 0);
        // Factory settings clear the outputs; a reboot keeps them.
        EXPECT_EQ(login.outputs[0].showing, factory ? 0 : 1);
        CORVANE_Logout_Decoder(again);
    }
}

TEST_F(DecoderTest, FirmwareUploadReachesDoneOrStops) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("decoder-firmware-" + std::to_string(::getpid()) + ".tar");
    // Three full chunks and a remainder of 100 bytes, so the upload also has to carry a short last
    // chunk.
    std::vector<char> firmware(3 * corvane::kDecUpgradeChunkBytes + 100);
    for (std::size_t i = 0; i < firmware.size(); ++i) {
        // The pattern repeats only after 256 bytes, so lost or shifted bytes show up in the
        // comparison.
        firmware[i] = static_cast<char>(i * 7);
    }
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the upload opens it.
    std::ofstream(path, std::ios::binary).write(firmware.data(), firmware.size());
    long handle = LoginDecoder();
    ASSERT_GT(handle, 0);
    // A file that can't be opened gives 0 and starts nothing: later exactly one upload is counted.
    EXPECT_EQ(CORVANE_DecoderUpgrade(handle, "/nonexistent/firmware.tar"), 0);

    long upgrade = CORVANE_DecoderUpgrade(handle, path.c_str());
    ASSERT_GT(upgrade, 0);
    EXPECT_TRUE(WaitFor([&] { return CORVANE_GetDecoderUpgradeProgress(upgrade) == 100; }));
    EXPECT_EQ(CORVANE_CloseDecoderUpgradeHandle(upgrade), 1);
    // A closed handle reports -1, which can't be mistaken for a percentage.
    EXPECT_EQ(CORVANE_GetDecoderUpgradeProgress(upgrade), -1);
    auto uploads = decoder->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_TRUE(uploads[0].complete);
    EXPECT_EQ(uploads[0].name, path.filename().string());
    EXPECT_EQ(std::memcmp(uploads[0].bytes.data(), firmware.data(), firmware.size()), 0);

    // Stopped halfway: the handle closes at once and the decoder keeps an incomplete upload.
    decoder->SetUpgradeChunkDelayMs(200);
    upgrade = CORVANE_DecoderUpgrade(handle, path.c_str());
    ASSERT_GT(upgrade, 0);
    EXPECT_LT(CORVANE_GetDecoderUpgradeProgress(upgrade), 100);
    EXPECT_EQ(CORVANE_CloseDecoderUpgradeHandle(upgrade), 1);
    EXPECT_EQ(CORVANE_CloseDecoderUpgradeHandle(upgrade), 0);
    EXPECT_TRUE(WaitFor([&] { return decoder->Uploads().size() == 2; }));
    EXPECT_FALSE(decoder->Uploads()[1].complete);
    std::filesystem::remove(path);
}

}  // namespace

// The time limit has to cover the whole request. If every arriving answer started the wait anew, a
// steady flow of unrelated answers would keep the call going.
TEST_F(DecoderTest, AnswersOfOtherRequestsDoNotHoldACallPastItsDeadline) {
    const long handle = LoginDecoder();
    ASSERT_GT(handle, 0);
    // Shortened after the login, so the login itself ran under the earlier limit.
    corvane::SetRequestTimeoutMs(500);
    // Well-formed answers with other sequence numbers, each well within the request's wait.
    decoder->SetForeignAnswers(100);
    // Runs on another thread so that a call that never ends becomes a failed check after 30
    // seconds. The last error is read on the thread that made the call, right after it.
    auto call = std::async(std::launch::async, [&] {
        std::uint8_t block[corvane::kDecNetworkBytes] = {};
        unsigned int length = 0;
        const int result = CORVANE_GetDecoderConfig(handle, corvane::kDecCfgNetwork, block,
                                                    sizeof(block), &length);
        return std::make_pair(result, CORVANE_GetLastError());
    });
    const bool ended = call.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Has to come before the assertion: a future from std::async blocks in its destructor until
    // the task is done, so an early return would hang on a call still waiting.
    decoder->SetForeignAnswers(0);  // lets a call that kept waiting end
    ASSERT_TRUE(ended) << "the call waited on after its deadline";
    const auto [result, error] = call.get();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, CORVANE_ERR_TIMEOUT);
    // At least two unrelated answers went out, so the timeout was not just the result of silence.
    EXPECT_GE(decoder->ForeignAnswersSent(), 2);
    CORVANE_Logout_Decoder(handle);
}
