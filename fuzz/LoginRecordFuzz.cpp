// LogFile/Login.dat as the login reads it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mainwnd/LoginInfoObject.h"

// Decodes the input as a login record and, if it is accepted, encodes the record and decodes the
// result. It traps when the second decode is refused or when userName or languageIndex differs.
// Refused input ends the run quietly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoginRecord record;
    if (DecodeLoginRecord(data, size, &record)) {
        // What was read writes back and reads again the same.
        const std::vector<std::uint8_t> again = EncodeLoginRecord(record);
        LoginRecord reread;
        if (!DecodeLoginRecord(again.data(), again.size(), &reread) ||
            reread.userName != record.userName || reread.languageIndex != record.languageIndex) {
            __builtin_trap();
        }
    }
    return 0;
}

std::vector<std::vector<std::uint8_t>> FuzzSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    LoginRecord record;
    for (const char* name : {"", "admin", "操作员", "a-user-name-of-thirty-two-chars!"}) {
        record.userName = name;
        // Alternates the index so the seeds do not all carry the same one: starting from 0, the
        // four names get 1, 0, 1, 0.
        record.languageIndex = record.languageIndex == 0 ? 1 : 0;
        seeds.push_back(EncodeLoginRecord(record));
    }
    return seeds;
}
