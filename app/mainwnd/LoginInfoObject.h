#pragma once

// The remembered login of LogFile/Login.dat: i32 remember flag, user name and password as
// archive strings, i32 language index. The password field is always written empty.

#include <cstdint>
#include <string>
#include <vector>

#include "winui/Archive.h"
#include "winui/Object.h"
#include "winui/String.h"

struct LoginRecord {
    std::int32_t rememberPassword = 0;
    std::int32_t languageIndex = 0;  // 0 Chinese, 1 English
    CString userName;
    CString password;
};

class CLoginInfoObject : public CObject {
public:
    CLoginInfoObject() = default;
    explicit CLoginInfoObject(const LoginRecord& record) : record_(record) {}
    // Writes or reads remember flag, user name, password, language index.
    void Serialize(CArchive& archive) override;
    const LoginRecord& Record() const { return record_; }

private:
    LoginRecord record_;
};

// The bytes of a record as the file holds them (the password left out).
std::vector<std::uint8_t> EncodeLoginRecord(const LoginRecord& record);
// Reads a record from the start of the bytes; false (and *record untouched) when they end
// inside it or hold a length that cannot be. Bytes after the record are ignored.
bool DecodeLoginRecord(const std::uint8_t* bytes, std::size_t size, LoginRecord* record);

// Reads the file; false when it is missing, empty, short or damaged.
bool ReadLoginFile(const std::string& path, LoginRecord* record);
// Writes the record through a temporary file and a rename (0600); false when that failed,
// the old file then being kept.
bool WriteLoginFile(const std::string& path, const LoginRecord& record);
