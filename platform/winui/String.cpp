/*
 * Implements CString as a thin layer over one std::string, text_, along with MulDiv. Positions and
 * lengths count bytes, and the case and space rules cover ASCII alone. Searches and substrings
 * leave the text alone, while the edits work in place and return the string itself, a count or the
 * new length. Out-of-range positions are clamped or answered with an empty or -1 result. GetBuffer
 * exposes the storage for direct writing, after which ReleaseBuffer must set the length again.
 */
#include "String.h"

#include "Resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// A fixed set, independent of the locale. It also avoids std::isspace, which is undefined for
// negative char values.
bool IsSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

// Bytes outside A to Z pass through unchanged, so the bytes of a UTF-8 sequence are not damaged.
// The offset of 32 is the distance from 'A' (65) to 'a' (97).
char AsciiLower(char ch) {
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
}
char AsciiUpper(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
}

// Formats in two passes: the first measures the result, the second writes it into a string of
// exactly that size.
std::string FormatToString(const char* format, va_list args) {
    if (format == nullptr) {
        return {};
    }
    va_list measure;
    // vsnprintf uses up its argument list, so the measuring pass works on a copy and leaves args
    // for the second pass.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // Covers both a formatting error, which is negative, and an empty result.
    if (length <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(length), '\0');
    // The extra byte is for the terminator, which falls on the one std::string already keeps after
    // its last character.
    std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

}  // namespace

// Multiplies in 64 bits so that the product cannot overflow, then divides with halves rounded away
// from zero. MulDiv(-7, 1, 2) computes (7 + 1) / 2 = 4 and returns -4. A zero denominator gives
// -1.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    long long product = static_cast<long long>(number) * numerator;
    // Half the divisor is added to the magnitude, not to the signed product, so negative results
    // round the same way as positive ones.
    long long half = (denominator > 0 ? denominator : -denominator) / 2;
    bool negative = (product < 0) != (denominator < 0);
    long long magnitude = (product < 0 ? -product : product);
    long long divisor = (denominator < 0 ? -static_cast<long long>(denominator) : denominator);
    long long result = (magnitude + half) / divisor;
    return static_cast<int>(negative ? -result : result);
}

char CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) {
        return '\0';
    }
    return text_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
    if (index >= 0 && index < GetLength()) {
        text_[static_cast<size_t>(index)] = ch;
    }
}

// A null pointer empties the string.
CString& CString::operator=(const char* text) {
    text_ = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch) {
    text_.assign(1, ch);
    return *this;
}

CString& CString::operator=(const std::string& text) {
    text_ = text;
    return *this;
}

CString& CString::operator+=(const CString& text) {
    text_ += text.text_;
    return *this;
}

CString& CString::operator+=(const char* text) {
    if (text) {
        text_ += text;
    }
    return *this;
}

CString& CString::operator+=(char ch) {
    text_.push_back(ch);
    return *this;
}

void CString::Append(const char* text) {
    *this += text;
}

// Takes exactly length bytes and does not stop at a terminator, so the caller must have that many
// readable.
void CString::Append(const char* text, int length) {
    if (text && length > 0) {
        text_.append(text, static_cast<size_t>(length));
    }
}

int CString::Compare(LPCTSTR other) const {
    int result = std::strcmp(text_.c_str(), other ? other : "");
    // Reduces strcmp's result to -1, 0 or 1, since strcmp promises just the sign.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int CString::CompareNoCase(LPCTSTR other) const {
    const char* a = text_.c_str();
    const char* b = other ? other : "";
    for (;; ++a, ++b) {
        // Comparing as unsigned places bytes above 127 after ASCII. The terminator takes part as
        // 0, so "ab" sorts before "abc".
        unsigned char ca = static_cast<unsigned char>(AsciiLower(*a));
        unsigned char cb = static_cast<unsigned char>(AsciiLower(*b));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            return 0;
        }
    }
}

CString CString::Mid(int first) const {
    return Mid(first, GetLength());
}

// Clamps instead of failing: Mid(3, 10) of "hello" gives "lo", and a start at or past the end
// gives an empty string.
CString CString::Mid(int first, int count) const {
    int length = GetLength();
    first = std::max(first, 0);
    count = std::max(count, 0);
    if (first >= length) {
        return {};
    }
    // Subtracting from the length avoids the overflow that first + count could cause.
    count = std::min(count, length - first);
    return CString(text_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const {
    return Mid(0, count);
}

CString CString::Right(int count) const {
    int length = GetLength();
    count = std::clamp(count, 0, length);
    return Mid(length - count, count);
}

CString CString::SpanIncluding(LPCTSTR characters) const {
    // When the whole text is made of the given characters, the search returns npos and substr
    // keeps everything.
    size_t end = text_.find_first_not_of(characters ? characters : "");
    return CString(text_.substr(0, end));
}

CString CString::SpanExcluding(LPCTSTR characters) const {
    size_t end = text_.find_first_of(characters ? characters : "");
    return CString(text_.substr(0, end));
}

// Returns the next token and moves start past it. For "a,,b" split on "," the calls give "a" with
// start 2, then "b" with start 5, then an empty string with start -1. Runs of separators count as
// one, so a loop should test start, not the token.
CString CString::Tokenize(LPCTSTR tokens, int& start) const {
    const char* set = tokens ? tokens : "";
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return {};
    }
    size_t from = text_.find_first_not_of(set, static_cast<size_t>(start));
    if (from == std::string::npos) {
        start = -1;
        return {};
    }
    size_t to = text_.find_first_of(set, from);
    if (to == std::string::npos) {
        to = text_.size();
    }
    // After a last token that reaches the end, start becomes the size plus 1, which makes the next
    // call report -1.
    start = static_cast<int>(std::min(to + 1, text_.size() + 1));
    return CString(text_.substr(from, to - from));
}

CString& CString::MakeUpper() {
    std::transform(text_.begin(), text_.end(), text_.begin(), AsciiUpper);
    return *this;
}

CString& CString::MakeLower() {
    std::transform(text_.begin(), text_.end(), text_.begin(), AsciiLower);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(text_.begin(), text_.end());
    return *this;
}

CString& CString::Trim() {
    // The right side goes first, so that erasing at the front has fewer bytes to shift.
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char target) {
    return TrimRight(target).TrimLeft(target);
}
CString& CString::Trim(LPCTSTR targets) {
    return TrimRight(targets).TrimLeft(targets);
}

CString& CString::TrimLeft() {
    size_t i = 0;
    while (i < text_.size() && IsSpace(text_[i])) {
        ++i;
    }
    text_.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(char target) {
    size_t i = 0;
    while (i < text_.size() && text_[i] == target) {
        ++i;
    }
    text_.erase(0, i);
    return *this;
}

CString& CString::TrimLeft(LPCTSTR targets) {
    size_t i = text_.find_first_not_of(targets ? targets : "");
    // npos means that only target characters are present, so everything goes. A null or empty
    // target set finds position 0 and erases nothing.
    text_.erase(0, i == std::string::npos ? text_.size() : i);
    return *this;
}

CString& CString::TrimRight() {
    size_t end = text_.size();
    while (end > 0 && IsSpace(text_[end - 1])) {
        --end;
    }
    text_.resize(end);
    return *this;
}

CString& CString::TrimRight(char target) {
    size_t end = text_.size();
    while (end > 0 && text_[end - 1] == target) {
        --end;
    }
    text_.resize(end);
    return *this;
}

CString& CString::TrimRight(LPCTSTR targets) {
    size_t last = text_.find_last_not_of(targets ? targets : "");
    text_.resize(last == std::string::npos ? 0 : last + 1);
    return *this;
}

int CString::Replace(char oldChar, char newChar) {
    int count = 0;
    for (char& ch : text_) {
        if (ch == oldChar) {
            ch = newChar;
            ++count;
        }
    }
    return count;
}

// Builds the result in a second string, left to right, and does not search replaced text again:
// "aaa" with "aa" to "a" gives "aa" and a count of 1.
int CString::Replace(LPCTSTR oldText, LPCTSTR newText) {
    // An empty search text would match at every position without moving pos forward, and the loop
    // would not end.
    if (oldText == nullptr || *oldText == '\0') {
        return 0;
    }
    std::string from(oldText);
    std::string to(newText ? newText : "");
    int count = 0;
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = text_.find(from, pos);
        if (hit == std::string::npos) {
            break;
        }
        out.append(text_, pos, hit - pos);
        out += to;
        pos = hit + from.size();
        ++count;
    }
    // With no match the text stays untouched; otherwise the tail after the last match still has to
    // be copied.
    if (count > 0) {
        out.append(text_, pos, std::string::npos);
        text_ = std::move(out);
    }
    return count;
}

int CString::Remove(char ch) {
    size_t before = text_.size();
    text_.erase(std::remove(text_.begin(), text_.end(), ch), text_.end());
    return static_cast<int>(before - text_.size());
}

// A position outside the text is clamped, so -3 inserts at the front and a large index appends.
// Returns the new length.
int CString::Insert(int index, char ch) {
    index = std::clamp(index, 0, GetLength());
    text_.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR text) {
    index = std::clamp(index, 0, GetLength());
    text_.insert(static_cast<size_t>(index), text ? text : "");
    return GetLength();
}

// A count running past the end removes just what is there, as std::string::erase limits it.
int CString::Delete(int index, int count) {
    index = std::max(index, 0);
    if (count > 0 && index < GetLength()) {
        text_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

int CString::Find(char ch, int start) const {
    if (start < 0 || start >= GetLength()) {
        return -1;
    }
    size_t hit = text_.find(ch, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

// Unlike the single-character search, start may equal the length here, where an empty search text
// matches at the end.
int CString::Find(LPCTSTR text, int start) const {
    if (text == nullptr || start < 0 || start > GetLength()) {
        return -1;
    }
    size_t hit = text_.find(text, static_cast<size_t>(start));
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::ReverseFind(char ch) const {
    size_t hit = text_.rfind(ch);
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

int CString::FindOneOf(LPCTSTR characters) const {
    size_t hit = text_.find_first_of(characters ? characters : "");
    return hit == std::string::npos ? -1 : static_cast<int>(hit);
}

void CString::FormatV(LPCTSTR format, va_list args) {
    // The result is complete before text_ is replaced, so an argument may point into this string's
    // own text.
    text_ = FormatToString(format, args);
}

void CString::AppendFormatV(LPCTSTR format, va_list args) {
    text_ += FormatToString(format, args);
}

void CString::FormatRaw(LPCTSTR format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormatRaw(LPCTSTR format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

// Returns writable storage of at least minLength characters, padded with zeros. The pointer holds
// until the string next changes size.
LPTSTR CString::GetBuffer(int minLength) {
    if (minLength > GetLength()) {
        text_.resize(static_cast<size_t>(minLength), '\0');
    }
    return text_.data();
}

LPTSTR CString::GetBufferSetLength(int length) {
    text_.resize(static_cast<size_t>(std::max(length, 0)), '\0');
    return text_.data();
}

void CString::ReleaseBuffer(int newLength) {
    if (newLength < 0) {
        // A negative length means the caller wrote a terminated string: after GetBuffer(260) and
        // writing "abc", the length becomes 3.
        newLength = static_cast<int>(std::strlen(text_.c_str()));
    }
    // Can shorten the text but not extend it beyond the current size.
    text_.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

CString operator+(const CString& a, const CString& b) {
    return CString(a.text_ + b.text_);
}
CString operator+(const CString& a, const char* b) {
    CString out(a);
    out += b;
    return out;
}
CString operator+(const char* a, const CString& b) {
    CString out(a);
    out += b;
    return out;
}
CString operator+(const CString& a, char b) {
    CString out(a);
    out += b;
    return out;
}
CString operator+(char a, const CString& b) {
    CString out(a);
    out += b;
    return out;
}

// Clears the text first, so a failed load leaves the string empty, not with its old content.
BOOL CString::LoadString(UINT nID) {
    text_.clear();
    std::optional<winui::ResourceData> data = winui::FindResourceData("STRING", nID);
    if (!data || data->bytes == nullptr) {
        return FALSE;
    }
    text_.assign(reinterpret_cast<const char*>(data->bytes), data->size);
    // Strips one line ending, newline before carriage return: "Ready\r\n" becomes "Ready", while
    // "a\n\n" keeps its first newline.
    if (!text_.empty() && text_.back() == '\n') {
        text_.pop_back();
    }
    if (!text_.empty() && text_.back() == '\r') {
        text_.pop_back();
    }
    // A resource that exists but holds no text also reports FALSE.
    return text_.empty() ? FALSE : TRUE;
}
