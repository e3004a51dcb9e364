#pragma once

// CString: the framework's string over UTF-8 bytes. Lengths, indexes and limits count bytes,
// as they counted bytes of the ANSI code page.

#include "winui/WinDef.h"

#include <cstdarg>
#include <string>
#include <string_view>

class CString;

namespace winui::detail {
// Format arguments: a CString passes as its text, everything else as it is.
inline const char* FormatArg(const CString& value);
inline const char* FormatArg(const std::string& value) {
    return value.c_str();
}
template <class T>
inline const T& FormatArg(const T& value) {
    return value;
}
}  // namespace winui::detail

class CString {
public:
    CString() = default;
    CString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit as in MFC
    CString(const char* text, int length)
        : text_(text ? std::string(text, length > 0 ? static_cast<size_t>(length) : 0) : "") {}
    CString(const std::string& text) : text_(text) {}        // NOLINT
    CString(std::string&& text) : text_(std::move(text)) {}  // NOLINT
    explicit CString(std::string_view text) : text_(text) {}
    explicit CString(char ch, int repeat = 1)
        : text_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}

    operator LPCTSTR() const { return text_.c_str(); }  // NOLINT: as in MFC
    LPCTSTR GetString() const { return text_.c_str(); }
    const std::string& Str() const { return text_; }

    int GetLength() const { return static_cast<int>(text_.size()); }
    bool IsEmpty() const { return text_.empty(); }
    // The program's string resource nID (resources/strings/<id>.txt, UTF-8, one trailing line
    // break dropped); FALSE and an empty text when there is none.
    BOOL LoadString(UINT nID);
    void Empty() { text_.clear(); }
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* text);
    CString& operator=(char ch);
    CString& operator=(const std::string& text);
    CString& operator+=(const CString& text);
    CString& operator+=(const char* text);
    CString& operator+=(char ch);
    void Append(const char* text);
    void Append(const char* text, int length);
    void AppendChar(char ch) { text_.push_back(ch); }

    int Compare(LPCTSTR other) const;
    int CompareNoCase(LPCTSTR other) const;
    int Collate(LPCTSTR other) const { return Compare(other); }
    int CollateNoCase(LPCTSTR other) const { return CompareNoCase(other); }

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCTSTR characters) const;
    CString SpanExcluding(LPCTSTR characters) const;
    CString Tokenize(LPCTSTR tokens, int& start) const;

    // Case changes touch ASCII letters only; other bytes of UTF-8 stay as they are.
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(char target);
    CString& Trim(LPCTSTR targets);
    CString& TrimLeft();
    CString& TrimLeft(char target);
    CString& TrimLeft(LPCTSTR targets);
    CString& TrimRight();
    CString& TrimRight(char target);
    CString& TrimRight(LPCTSTR targets);

    int Replace(char oldChar, char newChar);
    int Replace(LPCTSTR oldText, LPCTSTR newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, LPCTSTR text);
    int Delete(int index, int count = 1);

    int Find(char ch, int start = 0) const;
    int Find(LPCTSTR text, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCTSTR characters) const;

    template <class... Args>
    void Format(LPCTSTR format, const Args&... args) {
        FormatRaw(format, winui::detail::FormatArg(args)...);
    }
    template <class... Args>
    void AppendFormat(LPCTSTR format, const Args&... args) {
        AppendFormatRaw(format, winui::detail::FormatArg(args)...);
    }
    void FormatV(LPCTSTR format, va_list args);
    void AppendFormatV(LPCTSTR format, va_list args);

    // Direct access to the bytes: the buffer holds at least minLength bytes plus the terminator;
    // ReleaseBuffer(-1) takes the length up to the first zero byte.
    LPTSTR GetBuffer(int minLength);
    LPTSTR GetBuffer() { return GetBuffer(0); }
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }

    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, const char* b);
    friend CString operator+(const char* a, const CString& b);
    friend CString operator+(const CString& a, char b);
    friend CString operator+(char a, const CString& b);
    friend bool operator==(const CString& a, const CString& b) { return a.text_ == b.text_; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CString& a, const char* b) { return a.Compare(b) < 0; }
    friend bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
    friend bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
    friend bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

private:
    void FormatRaw(LPCTSTR format, ...);
    void AppendFormatRaw(LPCTSTR format, ...);

    std::string text_;
};

using CStringA = CString;

inline const char* winui::detail::FormatArg(const CString& value) {
    return value.GetString();
}
