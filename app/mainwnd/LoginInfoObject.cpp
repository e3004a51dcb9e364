/*
 * Turns a login record into archive bytes and back, and moves those bytes to and from disk. Both
 * directions run CLoginInfoObject::Serialize over a file class that lives in memory, so the layout
 * is set in one place. Reading hands out a record only after the archive has reported no failure.
 */
#include "mainwnd/LoginInfoObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fileio/SafeSave.h"

namespace {

// A file over bytes in memory, for the archive. The archive asks the file whether it is
// open, so it holds the null device open; every read and write stays in memory.
class CBytesFile : public CFile {
public:
    CBytesFile() { Open("/dev/null", CFile::modeReadWrite); }
    CBytesFile(const std::uint8_t* bytes, std::size_t size) : CBytesFile() {
        // The bytes are copied, so the caller's buffer need not outlive this object.
        bytes_.assign(bytes, bytes + size);
    }
    UINT Read(void* buffer, UINT count) override {
        // position_ never passes the size, so the subtraction cannot wrap. With 10 bytes held and
        // 8 read, a request for 4 gives 2, and the next gives 0, as at the end of a file.
        const std::size_t left = bytes_.size() - position_;
        const std::size_t taken = std::min<std::size_t>(left, count);
        std::memcpy(buffer, bytes_.data() + position_, taken);
        position_ += taken;
        return static_cast<UINT>(taken);
    }
    BOOL Write(const void* buffer, UINT count) override {
        const auto* from = static_cast<const std::uint8_t*>(buffer);
        // Writes append and do not move position_, which belongs to reading alone.
        bytes_.insert(bytes_.end(), from, from + count);
        return TRUE;
    }
    void Flush() override {}
    ULONGLONG GetLength() const override { return bytes_.size(); }
    ULONGLONG GetPosition() const override { return position_; }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

}  // namespace

void CLoginInfoObject::Serialize(CArchive& archive) {
    CObject::Serialize(archive);
    if (archive.IsStoring()) {
        // The bytes carry no field names, so this order must match the reading branch below.
        // Changing either one makes existing files unreadable.
        archive << static_cast<int>(record_.rememberPassword) << record_.userName
                << record_.password << static_cast<int>(record_.languageIndex);
    } else {
        int remember = 0;
        int language = 0;
        archive >> remember >> record_.userName >> record_.password >> language;
        record_.rememberPassword = remember;
        record_.languageIndex = language;
    }
}

std::vector<std::uint8_t> EncodeLoginRecord(const LoginRecord& record) {
    // The password is emptied in a copy, which leaves the caller's record whole.
    LoginRecord stored = record;
    stored.password.Empty();  // a password is never written
    CBytesFile file;
    CArchive archive(&file, CArchive::store, 4096);
    CLoginInfoObject object(stored);
    object.Serialize(archive);
    // Close flushes the archive's buffer into the file. Bytes taken before it could lack the whole
    // record, which is usually smaller than the 4096-byte buffer.
    archive.Close();
    return file.Bytes();
}

bool DecodeLoginRecord(const std::uint8_t* bytes, std::size_t size, LoginRecord* record) {
    // A newly made, still empty Login.dat ends here, before an archive is built.
    if (bytes == nullptr || size == 0 || record == nullptr) {
        return false;
    }
    CBytesFile file(bytes, size);
    CArchive archive(&file, CArchive::load, 4096);
    CLoginInfoObject object;
    object.Serialize(archive);
    // The state is read once after all four fields, and before Abort drops the archive.
    const bool failed = archive.IsFailed() != FALSE;
    archive.Abort();
    if (failed) {
        return false;
    }
    *record = object.Record();
    return true;
}

bool ReadLoginFile(const std::string& path, LoginRecord* record) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // The record is small; a longer file is read only as far as a record could reach.
    std::vector<std::uint8_t> bytes(64 * 1024);
    // A file shorter than the buffer sets the stream's fail bit, which is normal here. gcount
    // gives the bytes that did arrive, so it decides the size and the stream state is not tested.
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return DecodeLoginRecord(bytes.data(), bytes.size(), record);
}

bool WriteLoginFile(const std::string& path, const LoginRecord& record) {
    return fileio::SaveFileReplacing(path, EncodeLoginRecord(record));
}
