#pragma once

// CArchive: MFC's binary archive over a CFile. Numbers are little-endian; strings carry MFC's
// length prefix (one byte below 255; 0xFF then a u16 below 0xFFFE; 0xFF, 0xFFFF then a u32;
// 0xFF, 0xFFFF, 0xFFFFFFFF then a u64). A wide string is tagged by 0xFF 0xFFFE before its
// prefix, counts UTF-16 code units and holds UTF-16LE text. Narrow strings store their UTF-8
// bytes; loading accepts both forms and converts wide text to UTF-8.
//
// Where MFC throws a CArchiveException, the archive fails instead: the first failure is kept
// (GetErrorCause), later reads give zeros and empty strings, and later writes are dropped.

#include "winui/File.h"
#include "winui/WinDef.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CString;

class CArchiveException {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,   // a store into an archive for loading
        endOfFile = 3,  // the data ended inside a value
        writeOnly = 4,  // a load from an archive for storing
        badIndex = 5,   // a length that cannot be
        badClass = 6,
        badSchema = 7,
        fileFailed = 8,  // the file's read or write failed (CFile::GetLastCause says why)
    };
};

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // nBufSize bytes are buffered between the archive and the file (4096 in MFC's default).
    // lpBuf is accepted for MFC's signature; the archive keeps its own buffer.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Flushes a storing archive that was not closed, unless bNoFlushOnDelete.
    ~CArchive();

    BOOL IsLoading() const { return (mode_ & load) != 0; }
    BOOL IsStoring() const { return (mode_ & load) == 0; }
    BOOL IsBufferEmpty() const { return IsLoading() && bufferPos_ >= bufferEnd_; }
    CFile* GetFile() const { return file_; }

    // Writes what is buffered to the file (storing) and detaches from it; the file stays open.
    // FALSE when the archive failed at any point.
    BOOL Close();
    // Detaches without writing what is buffered.
    void Abort();
    // Writes what is buffered to the file.
    BOOL Flush();

    BOOL IsFailed() const { return cause_ != CArchiveException::none; }
    int GetErrorCause() const { return cause_; }

    // Raw bytes. Read returns how many were read (fewer at the end of the data; that is not a
    // failure, as in MFC).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    CArchive& operator<<(bool value);
    CArchive& operator<<(char value);
    CArchive& operator<<(signed char value);
    CArchive& operator<<(unsigned char value);
    CArchive& operator<<(char16_t value);
    CArchive& operator<<(short value);
    CArchive& operator<<(unsigned short value);
    CArchive& operator<<(int value);
    CArchive& operator<<(unsigned int value);
    CArchive& operator<<(long value);
    CArchive& operator<<(unsigned long value);
    CArchive& operator<<(long long value);
    CArchive& operator<<(unsigned long long value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);

    CArchive& operator>>(bool& value);
    CArchive& operator>>(char& value);
    CArchive& operator>>(signed char& value);
    CArchive& operator>>(unsigned char& value);
    CArchive& operator>>(char16_t& value);
    CArchive& operator>>(short& value);
    CArchive& operator>>(unsigned short& value);
    CArchive& operator>>(int& value);
    CArchive& operator>>(unsigned int& value);
    CArchive& operator>>(long& value);
    CArchive& operator>>(unsigned long& value);
    CArchive& operator>>(long long& value);
    CArchive& operator>>(unsigned long long& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);

    // Narrow strings: the UTF-8 bytes ("ANSI" text) with the length prefix.
    CArchive& operator<<(const std::string& text);
    CArchive& operator<<(const char* text);
    CArchive& operator<<(const CString& text);
    // Wide strings: the wide tag, the prefix in code units, UTF-16LE.
    CArchive& operator<<(const std::u16string& text);
    // Either form; wide text becomes UTF-8.
    CArchive& operator>>(std::string& text);
    CArchive& operator>>(CString& text);
    // Either form; narrow bytes are taken as UTF-8.
    CArchive& operator>>(std::u16string& text);

    // The length prefix alone, as MFC writes it (wide adds the tag).
    void WriteStringLength(std::uint64_t length, bool wide);
    // Reads a prefix; wide tells which form followed. False on failure.
    bool ReadStringLength(std::uint64_t& length, bool& wide);

    // The pointer of the owning document in MFC; kept for code that sets it.
    void* m_pDocument = nullptr;

private:
    void Fail(int cause);
    bool Take(void* out, size_t count);  // all or fail
    void Put(const void* in, size_t count);
    void PutLittle(std::uint64_t value, int bytes);
    bool TakeLittle(std::uint64_t& value, int bytes);
    bool Refill();
    bool ReadAnyString(std::string* narrow, std::u16string* wide);

    CFile* file_ = nullptr;
    UINT mode_ = store;
    std::vector<unsigned char> buffer_;
    size_t bufferPos_ = 0;  // loading: next byte to read; storing: bytes buffered
    size_t bufferEnd_ = 0;  // loading: bytes in the buffer
    int cause_ = CArchiveException::none;
};

namespace winui {
// UTF-16 to UTF-8 and back; a broken sequence becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);
}  // namespace winui
