// The SDK's side of a decoder session: the login answer and the replies of every decoder
// call, from a decoder that answers each client message with the next chunk of the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ClientScript.h"
#include "corvane/CorvaneDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (fuzz::InitSdk(), true);
    (void)ready;
    static fuzz::ScriptedRecorder decoder;
    decoder.ServeOne(fuzz::ScriptResponder(data, size));
    using namespace CORVANE;
    _net_login login{};
    const long handle =
        CORVANE_Login_Decoder("admin", "admin", "127.0.0.1", decoder.Port(), &login);
    if (handle > 0) {
        __tvwall_switch_t record{};
        CORVANE_Switch_Decode(handle, &record);
        CORVANE_Stop_Decode(handle, &record);
        std::vector<std::uint8_t> block(corvane::kDecDeviceInfoBytes);
        unsigned int length = 0;
        CORVANE_GetDecoderConfig(handle, corvane::kDecCfgDeviceInfo, block.data(),
                                 static_cast<unsigned int>(block.size()), &length);
        if (length > block.size()) {
            __builtin_trap();
        }
        CORVANE_SetDecoderConfig(handle, corvane::kDecCfgNetwork, block.data(),
                                 static_cast<unsigned int>(corvane::kDecNetworkBytes));
        std::vector<std::uint8_t> users(corvane::kDecUserBufferBytes);
        unsigned int bytes = 0;
        if (CORVANE_GetAllUserInfo(static_cast<int>(handle), users.data(), &bytes) != 0 &&
            bytes > users.size()) {
            __builtin_trap();
        }
        CORVANE_RebootDecoder(handle);
        CORVANE_Logout_Decoder(handle);
    }
    decoder.Join();
    return 0;
}
