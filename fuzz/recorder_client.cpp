// The SDK's side of the control connection: the login answer, replies of every kind, alarm
// pushes, from a recorder that answers each client message with the next chunk of the input.
#include <cstddef>
#include <cstdint>

#include "ClientScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = (fuzz::InitSdk(), true);
    (void)ready;
    static fuzz::ScriptedRecorder recorder;
    recorder.ServeOne(fuzz::ScriptResponder(data, size));
    fuzz::DriveClient(recorder.Port());
    recorder.Join();
    return 0;
}
