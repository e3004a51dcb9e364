/*
 * Implements a buffered binary archive over a CFile, together with the UTF-8 and UTF-16
 * conversions its strings need. Numbers are broken into little-endian bytes and strings get a
 * length prefix; both then pass through one buffer, which is written out when more data needs
 * room, on a flush or on closing. The first failure is remembered in the archive: later stores do
 * nothing and later loads give zero or empty values, so a caller can run a series of operations
 * and check once at the end.
 */
#include "Archive.h"

#include "winui/Object.h"
#include "winui/String.h"

#include <algorithm>
#include <cstring>

namespace {

// A smaller requested size is raised to this, while zero or a negative one selects 4096. Put needs
// a buffer that is not empty to make progress.
constexpr size_t kMinBuffer = 16;
// Strings are read in pieces of this size, so a forged length cannot reserve more memory than
// the data that actually follows it.
constexpr size_t kStringPiece = 64 * 1024;

// Copies the object's bytes without converting the value, so floating-point numbers keep their
// exact bit pattern. The rest stays zero: on a little-endian host an int of -1 gives
// 0x00000000FFFFFFFF, not a sign-extended value.
template <class T>
std::uint64_t Bits(T value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}

// The reverse of Bits: takes the first sizeof(T) bytes, which on a little-endian host are the low
// ones.
template <class T>
T FromBits(std::uint64_t bits) {
    T value{};
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}

}  // namespace

void CObject::Serialize(CArchive& /*ar*/) {}

namespace winui {

// Converts one code point at a time; the result is valid UTF-8 even when the input holds unpaired
// surrogates.
std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The extra increment skips the second half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form and becomes the replacement
            // character.
            code = 0xFFFD;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

// Malformed input does not fail the conversion: each bad sequence becomes one U+FFFD and decoding
// goes on after it. Every round consumes at least one byte, so the loop ends.
std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto lead = static_cast<unsigned char>(text[i]);
        // This value remains for bytes that cannot start a sequence, 80 to C1 and F5 to FF, which
        // are then skipped one at a time.
        std::uint32_t code = 0xFFFD;
        size_t extra = 0;
        // The smallest code point that needs this many bytes. It exposes overlong forms: E0 80 80
        // decodes to 0, which is below 0x800.
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        }
        size_t length = 1;
        if (extra > 0) {
            // The continuation bytes must all be there.
            bool good = i + extra < text.size();
            for (size_t k = 1; good && k <= extra; ++k) {
                auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    good = false;
                    break;
                }
                code = (code << 6) | (next & 0x3F);
                length = k + 1;
            }
            // A complete sequence with a forbidden value is replaced as a whole, since length
            // already covers all its bytes.
            if (!good || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                code = 0xFFFD;
                if (!good) {
                    // Skip the lead and the continuation bytes that did arrive.
                    length = 1;
                    // In E2 82 41 the third byte is no continuation, so length becomes 2: one
                    // U+FFFD is put out and the 41 is then decoded as a letter of its own.
                    while (i + length < text.size() && length <= extra &&
                           (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
                        ++length;
                    }
                }
            }
        }
        // Code points above 0xFFFF need a surrogate pair: 0x1F600 - 0x10000 = 0xF600, which splits
        // into D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

}  // namespace winui

// The caller's buffer argument is ignored and the archive allocates its own. A null or closed file
// does not throw; it puts the archive into the failed state.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* /*lpBuf*/)
    : file_(pFile), mode_(nMode) {
    size_t size = nBufSize > 0 ? static_cast<size_t>(nBufSize) : 4096;
    buffer_.resize(std::max(size, kMinBuffer));
    if (file_ == nullptr || !file_->IsOpen()) {
        Fail(CArchiveException::genericException);
    }
}

// Writes out pending bytes unless the mode forbids it or Close or Abort has already dropped the
// file. The CFile must therefore outlive an archive that was not closed.
CArchive::~CArchive() {
    if (file_ != nullptr && !(mode_ & bNoFlushOnDelete)) {
        Close();
    }
}

// Keeps the first cause, since later errors are usually consequences of it.
void CArchive::Fail(int cause) {
    if (cause_ == CArchiveException::none) {
        cause_ = cause;
    }
}

// When storing, bufferPos_ is the number of bytes waiting to be written. It is reset even after a
// failed write, so those bytes are dropped and not tried again. When loading, this just reports
// whether the archive has failed.
BOOL CArchive::Flush() {
    if (IsStoring() && file_ != nullptr && bufferPos_ > 0) {
        if (!IsFailed() && !file_->Write(buffer_.data(), static_cast<UINT>(bufferPos_))) {
            Fail(CArchiveException::fileFailed);
        }
        bufferPos_ = 0;
    }
    return IsFailed() ? FALSE : TRUE;
}

// Detaches from the file without closing the CFile itself. A second call has nothing left to write
// and returns the same status.
BOOL CArchive::Close() {
    Flush();
    file_ = nullptr;
    return IsFailed() ? FALSE : TRUE;
}

// Throws away buffered bytes without writing them; with no file left, the destructor does not
// flush either.
void CArchive::Abort() {
    bufferPos_ = 0;
    bufferEnd_ = 0;
    file_ = nullptr;
}

// Overwrites the buffer, so it may be called once all buffered bytes are consumed. Reading nothing
// counts as a failure when the file reports a cause; otherwise it is the plain end of the data,
// and the caller decides whether that is an error.
bool CArchive::Refill() {
    if (file_ == nullptr || IsFailed()) {
        return false;
    }
    UINT got = file_->Read(buffer_.data(), static_cast<UINT>(buffer_.size()));
    if (got == 0 && file_->GetLastCause() != CFileException::none) {
        Fail(CArchiveException::fileFailed);
        return false;
    }
    bufferPos_ = 0;
    bufferEnd_ = got;
    return got > 0;
}

// May return fewer bytes than asked for at the end of the file without marking the archive as
// failed, unlike Take.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!IsLoading()) {
        Fail(CArchiveException::writeOnly);
        return 0;
    }
    if (IsFailed() || lpBuf == nullptr) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(lpBuf);
    size_t done = 0;
    while (done < nMax) {
        if (bufferPos_ >= bufferEnd_ && !Refill()) {
            break;
        }
        size_t piece = std::min<size_t>(nMax - done, bufferEnd_ - bufferPos_);
        std::memcpy(out + done, buffer_.data() + bufferPos_, piece);
        bufferPos_ += piece;
        done += piece;
    }
    return static_cast<UINT>(done);
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (nMax == 0) {
        return;
    }
    if (lpBuf == nullptr) {
        Fail(CArchiveException::genericException);
        return;
    }
    Put(lpBuf, nMax);
}

// All or nothing: if count bytes cannot be had, the output is zeroed, so no partly read value
// reaches the caller.
bool CArchive::Take(void* out, size_t count) {
    if (!IsLoading()) {
        Fail(CArchiveException::writeOnly);
    }
    if (IsFailed()) {
        std::memset(out, 0, count);
        return false;
    }
    if (Read(out, static_cast<UINT>(count)) != count) {
        // A short read with no recorded failure means the data ended too early; a file error noted
        // by Refill keeps its own cause.
        Fail(IsFailed() ? cause_ : CArchiveException::endOfFile);
        std::memset(out, 0, count);
        return false;
    }
    return true;
}

void CArchive::Put(const void* in, size_t count) {
    if (!IsStoring()) {
        Fail(CArchiveException::readOnly);
    }
    if (IsFailed()) {
        return;
    }
    const auto* bytes = static_cast<const unsigned char*>(in);
    while (count > 0) {
        // A full buffer is flushed just when more bytes need room. With 16 bytes of buffer, a
        // first store of 20 writes out 16 and leaves 4 waiting for the next flush.
        if (bufferPos_ == buffer_.size() && !Flush()) {
            return;
        }
        size_t piece = std::min(count, buffer_.size() - bufferPos_);
        std::memcpy(buffer_.data() + bufferPos_, bytes, piece);
        bufferPos_ += piece;
        bytes += piece;
        count -= piece;
    }
}

// Puts the lowest byte first: 0x1234 in 2 bytes is stored as 34 12. The count must not exceed 8,
// the size of the local array.
void CArchive::PutLittle(std::uint64_t value, int bytes) {
    unsigned char out[8];
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
    Put(out, static_cast<size_t>(bytes));
}

// Leaves value at 0 when the bytes cannot be read, which is what makes the load operators give
// zero after a failure.
bool CArchive::TakeLittle(std::uint64_t& value, int bytes) {
    unsigned char in[8] = {};
    value = 0;
    if (!Take(in, static_cast<size_t>(bytes))) {
        return false;
    }
    for (int i = 0; i < bytes; ++i) {
        value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
    }
    return true;
}

// clang-format off
CArchive& CArchive::operator<<(bool value) { PutLittle(value ? 1 : 0, 1); return *this; }
// The second argument is the width in the file and must match the width given for the same type in
// the load list below, or every value after it is read from the wrong place.
CArchive& CArchive::operator<<(char value) { PutLittle(Bits(value), 1); return *this; }
CArchive& CArchive::operator<<(signed char value) { PutLittle(Bits(value), 1); return *this; }
CArchive& CArchive::operator<<(unsigned char value) { PutLittle(value, 1); return *this; }
CArchive& CArchive::operator<<(char16_t value) { PutLittle(value, 2); return *this; }
CArchive& CArchive::operator<<(short value) { PutLittle(Bits(value), 2); return *this; }
CArchive& CArchive::operator<<(unsigned short value) { PutLittle(value, 2); return *this; }
CArchive& CArchive::operator<<(int value) { PutLittle(Bits(value), 4); return *this; }
CArchive& CArchive::operator<<(unsigned int value) { PutLittle(value, 4); return *this; }
CArchive& CArchive::operator<<(long value) { PutLittle(Bits(value), 8); return *this; }
CArchive& CArchive::operator<<(unsigned long value) { PutLittle(value, 8); return *this; }
CArchive& CArchive::operator<<(long long value) { PutLittle(Bits(value), 8); return *this; }
CArchive& CArchive::operator<<(unsigned long long value) { PutLittle(value, 8); return *this; }
CArchive& CArchive::operator<<(float value) { PutLittle(Bits(value), 4); return *this; }
CArchive& CArchive::operator<<(double value) { PutLittle(Bits(value), 8); return *this; }
// clang-format on

template <class T>
static void LoadValue(std::uint64_t bits, T& value) {
    value = FromBits<T>(bits);
}

// The result of TakeLittle need not be checked: on failure bits is still 0, so the value is set to
// zero and the archive remembers the cause.
#define WINUI_ARCHIVE_LOAD(Type, Bytes)           \
    CArchive& CArchive::operator>>(Type& value) { \
        std::uint64_t bits = 0;                   \
        TakeLittle(bits, Bytes);                  \
        LoadValue(bits, value);                   \
        return *this;                             \
    }

WINUI_ARCHIVE_LOAD(char, 1)
WINUI_ARCHIVE_LOAD(signed char, 1)
WINUI_ARCHIVE_LOAD(unsigned char, 1)
WINUI_ARCHIVE_LOAD(char16_t, 2)
WINUI_ARCHIVE_LOAD(short, 2)
WINUI_ARCHIVE_LOAD(unsigned short, 2)
WINUI_ARCHIVE_LOAD(int, 4)
WINUI_ARCHIVE_LOAD(unsigned int, 4)
WINUI_ARCHIVE_LOAD(long, 8)
WINUI_ARCHIVE_LOAD(unsigned long, 8)
WINUI_ARCHIVE_LOAD(long long, 8)
WINUI_ARCHIVE_LOAD(unsigned long long, 8)
WINUI_ARCHIVE_LOAD(float, 4)
WINUI_ARCHIVE_LOAD(double, 8)
#undef WINUI_ARCHIVE_LOAD

CArchive& CArchive::operator>>(bool& value) {
    std::uint64_t bits = 0;
    TakeLittle(bits, 1);
    // Storing writes 0 or 1, but any other byte is also loaded as true.
    value = bits != 0;
    return *this;
}

// The prefix grows with the length, and the largest value of each width announces the next wider
// field. A length of 5 is stored as 05 and 300 as FF 2C 01; a wide string of 3 units starts with
// FF FE FF 03.
void CArchive::WriteStringLength(std::uint64_t length, bool wide) {
    if (wide) {
        PutLittle(0xFF, 1);
        PutLittle(0xFFFE, 2);
    }
    if (length < 0xFF) {
        PutLittle(length, 1);
        return;
    }
    PutLittle(0xFF, 1);
    // 0xFFFE is left out here because it is the wide tag in this position; a string of that length
    // moves on to the four-byte form.
    if (length < 0xFFFE) {
        PutLittle(length, 2);
        return;
    }
    PutLittle(0xFFFF, 2);
    if (length < 0xFFFFFFFFu) {
        PutLittle(length, 4);
        return;
    }
    PutLittle(0xFFFFFFFFu, 4);
    PutLittle(length, 8);
}

// Mirrors WriteStringLength: each field is either the length or the marker that sends the reader
// to the next wider one. It returns false as soon as a field cannot be read.
bool CArchive::ReadStringLength(std::uint64_t& length, bool& wide) {
    length = 0;
    wide = false;
    std::uint64_t value = 0;
    if (!TakeLittle(value, 1)) {
        return false;
    }
    if (value < 0xFF) {
        length = value;
        return true;
    }
    if (!TakeLittle(value, 2)) {
        return false;
    }
    if (value == 0xFFFE) {
        // The wide tag: the prefix starts again, counting code units.
        wide = true;
        if (!TakeLittle(value, 1)) {
            return false;
        }
        if (value < 0xFF) {
            length = value;
            return true;
        }
        if (!TakeLittle(value, 2)) {
            return false;
        }
    }
    if (value < 0xFFFF) {
        length = value;
        return true;
    }
    if (!TakeLittle(value, 4)) {
        return false;
    }
    if (value < 0xFFFFFFFFu) {
        length = value;
        return true;
    }
    return TakeLittle(length, 8);
}

// Exactly one of the two targets must be given. The tag in the data, not the target, decides how
// the bytes are read, so either kind of string can be loaded from either form, with a conversion
// where they differ. On failure the target is left untouched.
bool CArchive::ReadAnyString(std::string* narrow, std::u16string* wide) {
    std::uint64_t length = 0;
    bool isWide = false;
    if (!ReadStringLength(length, isWide)) {
        return false;
    }
    const std::uint64_t unit = isWide ? 2 : 1;
    // Limits the size to 2^62 bytes, so the multiplication by unit below cannot overflow.
    if (length > (std::uint64_t{1} << 62) / unit) {
        Fail(CArchiveException::badIndex);
        return false;
    }
    std::string bytes;
    std::uint64_t remaining = length * unit;
    while (remaining > 0) {
        size_t piece = static_cast<size_t>(std::min<std::uint64_t>(remaining, kStringPiece));
        size_t at = bytes.size();
        bytes.resize(at + piece);
        // If a prefix claims a gigabyte but ten bytes follow, the loop stops here after growing
        // the string by a single piece.
        if (!Take(bytes.data() + at, piece)) {
            return false;
        }
        remaining -= piece;
    }
    if (!isWide) {
        if (narrow) {
            *narrow = std::move(bytes);
        } else {
            *wide = winui::Utf8ToUtf16(bytes);
        }
        return true;
    }
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        // Joins two bytes, low one first. Without the casts to unsigned char, a byte from 0x80 up
        // could be sign-extended and spoil the high half.
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    if (narrow) {
        *narrow = winui::Utf16ToUtf8(units);
    } else {
        *wide = std::move(units);
    }
    return true;
}

CArchive& CArchive::operator<<(const std::string& text) {
    WriteStringLength(text.size(), false);
    Put(text.data(), text.size());
    return *this;
}

// A null pointer is stored as an empty string, that is as a single zero byte.
CArchive& CArchive::operator<<(const char* text) {
    return *this << std::string(text ? text : "");
}

CArchive& CArchive::operator<<(const CString& text) {
    return *this << text.Str();
}

// The prefix counts code units, not bytes, and each unit goes through PutLittle so that its byte
// order is fixed.
CArchive& CArchive::operator<<(const std::u16string& text) {
    WriteStringLength(text.size(), true);
    for (char16_t unit : text) {
        PutLittle(unit, 2);
    }
    return *this;
}

// The text is cleared first, so a failed load leaves it empty and not with its old content.
CArchive& CArchive::operator>>(std::string& text) {
    text.clear();
    std::string value;
    if (ReadAnyString(&value, nullptr)) {
        text = std::move(value);
    }
    return *this;
}

// Loads through a std::string, so it accepts both stored forms and also ends up empty on failure.
CArchive& CArchive::operator>>(CString& text) {
    std::string value;
    *this >> value;
    text = CString(std::move(value));
    return *this;
}

CArchive& CArchive::operator>>(std::u16string& text) {
    text.clear();
    std::u16string value;
    if (ReadAnyString(nullptr, &value)) {
        text = std::move(value);
    }
    return *this;
}
