/*
 * Turns the text of a dialog resource script into a DialogTemplate and caches the result by id.
 * Lexer cuts the text into tokens, SplitStatements groups them into statements across continued
 * lines, and a StatementReader walks through one statement while ParseDialogTemplate and
 * ParseControl decide what must come next. The first error stops the parse, travels back as a
 * message that usually names a line, and leaves no partial template. LoadDialogTemplate fetches
 * the text from the resources and keeps successful results under a lock. Positions and sizes stay
 * in dialog units; the two conversion functions turn them into pixels.
 */
#include "DialogTemplate.h"

#include "Resources.h"
#include "WinUser.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unordered_map>

namespace winui {

namespace {

// Names a template may use for style bits and ids.
const std::unordered_map<std::string, DWORD>& Symbols() {
    // The macro takes the key from the constant's own name, so the two cannot drift apart. Styles
    // and ids share this one table, and a name that is not in it makes the template fail with
    // "unknown name", so a new style used in a template must be added here first.
    static const std::unordered_map<std::string, DWORD> symbols = {
#define SYMBOL(name) {#name, static_cast<DWORD>(name)}
        SYMBOL(WS_OVERLAPPED),
        SYMBOL(WS_POPUP),
        SYMBOL(WS_CHILD),
        SYMBOL(WS_MINIMIZE),
        SYMBOL(WS_VISIBLE),
        SYMBOL(WS_DISABLED),
        SYMBOL(WS_CLIPSIBLINGS),
        SYMBOL(WS_CLIPCHILDREN),
        SYMBOL(WS_MAXIMIZE),
        SYMBOL(WS_CAPTION),
        SYMBOL(WS_BORDER),
        SYMBOL(WS_DLGFRAME),
        SYMBOL(WS_VSCROLL),
        SYMBOL(WS_HSCROLL),
        SYMBOL(WS_SYSMENU),
        SYMBOL(WS_THICKFRAME),
        SYMBOL(WS_GROUP),
        SYMBOL(WS_TABSTOP),
        SYMBOL(WS_MINIMIZEBOX),
        SYMBOL(WS_MAXIMIZEBOX),
        SYMBOL(WS_OVERLAPPEDWINDOW),
        SYMBOL(WS_POPUPWINDOW),
        SYMBOL(WS_CHILDWINDOW),
        SYMBOL(WS_EX_DLGMODALFRAME),
        SYMBOL(WS_EX_NOPARENTNOTIFY),
        SYMBOL(WS_EX_TOPMOST),
        SYMBOL(WS_EX_ACCEPTFILES),
        SYMBOL(WS_EX_TRANSPARENT),
        SYMBOL(WS_EX_TOOLWINDOW),
        SYMBOL(WS_EX_WINDOWEDGE),
        SYMBOL(WS_EX_CLIENTEDGE),
        SYMBOL(WS_EX_CONTEXTHELP),
        SYMBOL(WS_EX_RIGHT),
        SYMBOL(WS_EX_LEFT),
        SYMBOL(WS_EX_CONTROLPARENT),
        SYMBOL(WS_EX_STATICEDGE),
        SYMBOL(WS_EX_APPWINDOW),
        SYMBOL(WS_EX_NOACTIVATE),
        SYMBOL(DS_ABSALIGN),
        SYMBOL(DS_SYSMODAL),
        SYMBOL(DS_3DLOOK),
        SYMBOL(DS_FIXEDSYS),
        SYMBOL(DS_NOFAILCREATE),
        SYMBOL(DS_LOCALEDIT),
        SYMBOL(DS_SETFONT),
        SYMBOL(DS_MODALFRAME),
        SYMBOL(DS_NOIDLEMSG),
        SYMBOL(DS_SETFOREGROUND),
        SYMBOL(DS_CONTROL),
        SYMBOL(DS_CENTER),
        SYMBOL(DS_CENTERMOUSE),
        SYMBOL(DS_CONTEXTHELP),
        SYMBOL(DS_SHELLFONT),
        SYMBOL(BS_PUSHBUTTON),
        SYMBOL(BS_DEFPUSHBUTTON),
        SYMBOL(BS_CHECKBOX),
        SYMBOL(BS_AUTOCHECKBOX),
        SYMBOL(BS_RADIOBUTTON),
        SYMBOL(BS_3STATE),
        SYMBOL(BS_AUTO3STATE),
        SYMBOL(BS_GROUPBOX),
        SYMBOL(BS_USERBUTTON),
        SYMBOL(BS_AUTORADIOBUTTON),
        SYMBOL(BS_PUSHBOX),
        SYMBOL(BS_OWNERDRAW),
        SYMBOL(BS_LEFTTEXT),
        SYMBOL(BS_RIGHTBUTTON),
        SYMBOL(BS_TEXT),
        SYMBOL(BS_ICON),
        SYMBOL(BS_BITMAP),
        SYMBOL(BS_LEFT),
        SYMBOL(BS_RIGHT),
        SYMBOL(BS_CENTER),
        SYMBOL(BS_TOP),
        SYMBOL(BS_BOTTOM),
        SYMBOL(BS_VCENTER),
        SYMBOL(BS_PUSHLIKE),
        SYMBOL(BS_MULTILINE),
        SYMBOL(BS_NOTIFY),
        SYMBOL(BS_FLAT),
        SYMBOL(ES_LEFT),
        SYMBOL(ES_CENTER),
        SYMBOL(ES_RIGHT),
        SYMBOL(ES_MULTILINE),
        SYMBOL(ES_UPPERCASE),
        SYMBOL(ES_LOWERCASE),
        SYMBOL(ES_PASSWORD),
        SYMBOL(ES_AUTOVSCROLL),
        SYMBOL(ES_AUTOHSCROLL),
        SYMBOL(ES_NOHIDESEL),
        SYMBOL(ES_OEMCONVERT),
        SYMBOL(ES_READONLY),
        SYMBOL(ES_WANTRETURN),
        SYMBOL(ES_NUMBER),
        SYMBOL(SS_LEFT),
        SYMBOL(SS_CENTER),
        SYMBOL(SS_RIGHT),
        SYMBOL(SS_ICON),
        SYMBOL(SS_BLACKRECT),
        SYMBOL(SS_GRAYRECT),
        SYMBOL(SS_WHITERECT),
        SYMBOL(SS_BLACKFRAME),
        SYMBOL(SS_GRAYFRAME),
        SYMBOL(SS_WHITEFRAME),
        SYMBOL(SS_USERITEM),
        SYMBOL(SS_SIMPLE),
        SYMBOL(SS_LEFTNOWORDWRAP),
        SYMBOL(SS_OWNERDRAW),
        SYMBOL(SS_BITMAP),
        SYMBOL(SS_ENHMETAFILE),
        SYMBOL(SS_ETCHEDHORZ),
        SYMBOL(SS_ETCHEDVERT),
        SYMBOL(SS_ETCHEDFRAME),
        SYMBOL(SS_REALSIZECONTROL),
        SYMBOL(SS_NOPREFIX),
        SYMBOL(SS_NOTIFY),
        SYMBOL(SS_CENTERIMAGE),
        SYMBOL(SS_RIGHTJUST),
        SYMBOL(SS_REALSIZEIMAGE),
        SYMBOL(SS_SUNKEN),
        SYMBOL(SS_ENDELLIPSIS),
        SYMBOL(CBS_SIMPLE),
        SYMBOL(CBS_DROPDOWN),
        SYMBOL(CBS_DROPDOWNLIST),
        SYMBOL(CBS_OWNERDRAWFIXED),
        SYMBOL(CBS_OWNERDRAWVARIABLE),
        SYMBOL(CBS_AUTOHSCROLL),
        SYMBOL(CBS_OEMCONVERT),
        SYMBOL(CBS_SORT),
        SYMBOL(CBS_HASSTRINGS),
        SYMBOL(CBS_NOINTEGRALHEIGHT),
        SYMBOL(CBS_DISABLENOSCROLL),
        SYMBOL(CBS_UPPERCASE),
        SYMBOL(CBS_LOWERCASE),
#undef SYMBOL
        // Styles of controls that other parts of the framework provide.
        {"LBS_NOTIFY", 0x0001},
        {"LBS_SORT", 0x0002},
        {"LBS_NOINTEGRALHEIGHT", 0x0100},
        {"LBS_STANDARD", 0x00A00003},
        {"SBS_HORZ", 0x0000},
        {"SBS_VERT", 0x0001},
        {"LVS_ICON", 0x0000},
        {"LVS_REPORT", 0x0001},
        {"LVS_SMALLICON", 0x0002},
        {"LVS_LIST", 0x0003},
        {"LVS_SINGLESEL", 0x0004},
        {"LVS_SHOWSELALWAYS", 0x0008},
        {"LVS_SORTASCENDING", 0x0010},
        {"LVS_SORTDESCENDING", 0x0020},
        {"LVS_SHAREIMAGELISTS", 0x0040},
        {"LVS_NOLABELWRAP", 0x0080},
        {"LVS_AUTOARRANGE", 0x0100},
        {"LVS_EDITLABELS", 0x0200},
        {"LVS_OWNERDATA", 0x1000},
        {"LVS_NOSCROLL", 0x2000},
        {"LVS_ALIGNLEFT", 0x0800},
        {"LVS_OWNERDRAWFIXED", 0x0400},
        {"LVS_NOCOLUMNHEADER", 0x4000},
        {"LVS_NOSORTHEADER", 0x8000},
        {"TVS_HASBUTTONS", 0x0001},
        {"TVS_HASLINES", 0x0002},
        {"TVS_LINESATROOT", 0x0004},
        {"TVS_EDITLABELS", 0x0008},
        {"TVS_DISABLEDRAGDROP", 0x0010},
        {"TVS_SHOWSELALWAYS", 0x0020},
        {"TVS_CHECKBOXES", 0x0100},
        {"TVS_TRACKSELECT", 0x0200},
        {"TVS_SINGLEEXPAND", 0x0400},
        {"TVS_FULLROWSELECT", 0x1000},
        {"TBS_AUTOTICKS", 0x0001},
        {"TBS_VERT", 0x0002},
        {"TBS_HORZ", 0x0000},
        {"TBS_TOP", 0x0004},
        {"TBS_BOTTOM", 0x0000},
        {"TBS_BOTH", 0x0008},
        {"TBS_NOTICKS", 0x0010},
        {"TBS_ENABLESELRANGE", 0x0020},
        {"TBS_FIXEDLENGTH", 0x0040},
        {"TBS_NOTHUMB", 0x0080},
        {"TBS_TOOLTIPS", 0x0100},
        {"PBS_SMOOTH", 0x01},
        {"PBS_VERTICAL", 0x04},
        {"TCS_OWNERDRAWFIXED", 0x2000},
        {"TCS_FIXEDWIDTH", 0x0400},
        {"TCS_BUTTONS", 0x0100},
        {"TCS_MULTILINE", 0x0200},
        {"TCS_FOCUSNEVER", 0x8000},
        {"DTS_SHORTDATEFORMAT", 0x0000},
        {"DTS_UPDOWN", 0x0001},
        {"DTS_SHOWNONE", 0x0002},
        {"DTS_LONGDATEFORMAT", 0x0004},
        {"DTS_TIMEFORMAT", 0x0009},
        {"DTS_APPCANPARSE", 0x0010},
        {"DTS_RIGHTALIGN", 0x0020},
        {"UDS_WRAP", 0x0001},
        {"UDS_SETBUDDYINT", 0x0002},
        {"UDS_ALIGNRIGHT", 0x0004},
        {"UDS_ALIGNLEFT", 0x0008},
        {"UDS_AUTOBUDDY", 0x0010},
        {"UDS_ARROWKEYS", 0x0020},
        {"UDS_HORZ", 0x0040},
        {"UDS_NOTHOUSANDS", 0x0080},
        // Ids
        {"IDOK", IDOK},
        {"IDCANCEL", IDCANCEL},
        {"IDABORT", IDABORT},
        {"IDRETRY", IDRETRY},
        {"IDIGNORE", IDIGNORE},
        {"IDYES", IDYES},
        {"IDNO", IDNO},
        {"IDCLOSE", IDCLOSE},
        {"IDHELP", IDHELP},
        {"IDC_STATIC", 0xFFFF},
    };
    return symbols;
}

// One token. For a string, text holds the content without quotes and with escapes resolved; for
// words and numbers it is the spelling in the source; after an error it is the message. The field
// number has a meaning only for the kind Number.
struct Token {
    enum Kind { End, Word, Number, String, Comma, Bar, LParen, RParen, Newline } kind = End;
    std::string text;
    long long number = 0;
    int line = 1;
};

// Reads forward once through text it does not own, so the text must outlive the lexer. At the end
// of the text Next() keeps returning End.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token Next() {
        SkipBlanks();
        Token token;
        // Noted before the token is read, so a string that spans lines is reported at the line
        // where it opens.
        token.line = line_;
        if (pos_ >= text_.size()) {
            return token;
        }
        char ch = text_[pos_];
        // Line ends are tokens of their own because they finish statements; SplitStatements
        // decides whether one really does.
        if (ch == '\n') {
            ++pos_;
            ++line_;
            token.kind = Token::Newline;
            return token;
        }
        if (ch == ',') {
            ++pos_;
            token.kind = Token::Comma;
            return token;
        }
        if (ch == '|') {
            ++pos_;
            token.kind = Token::Bar;
            return token;
        }
        if (ch == '(' || ch == ')') {
            ++pos_;
            token.kind = ch == '(' ? Token::LParen : Token::RParen;
            return token;
        }
        if (ch == '"') {
            token.kind = Token::String;
            ++pos_;
            while (pos_ < text_.size()) {
                char c = text_[pos_++];
                if (c == '"') {
                    // A doubled quote stays inside the string: "a""b" gives a"b.
                    if (pos_ < text_.size() && text_[pos_] == '"') {  // "" is a quote
                        token.text.push_back('"');
                        ++pos_;
                        continue;
                    }
                    return token;
                }
                if (c == '\\' && pos_ < text_.size()) {
                    char e = text_[pos_++];
                    token.text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
                    continue;
                }
                // A line break inside a string is kept as text, but must still be counted or later
                // messages would name the wrong line.
                if (c == '\n') {
                    ++line_;
                }
                token.text.push_back(c);
            }
            // An error is returned as an End token with the message as its text; error_ is what
            // tells it from the normal end.
            token.kind = Token::End;
            token.text = "unterminated string";
            error_ = true;
            return token;
        }
        // Takes the whole run of letters and digits, so hexadecimal digits and a trailing L are
        // included, and decides afterwards whether it is a number.
        if (std::isdigit(static_cast<unsigned char>(ch)) || ch == '-') {
            size_t start = pos_;
            ++pos_;
            while (pos_ < text_.size() && std::isalnum(static_cast<unsigned char>(text_[pos_]))) {
                ++pos_;
            }
            token.text = std::string(text_.substr(start, pos_ - start));
            std::string digits = token.text;
            // One trailing L, as C writes long constants, is dropped because strtoll would stop at
            // it.
            if (!digits.empty() && (digits.back() == 'L' || digits.back() == 'l')) {
                digits.pop_back();
            }
            char* end = nullptr;
            // Base 0 follows the C prefixes: 0x10 is 16, 010 is 8 and 10 is 10. If characters are
            // left over, as in 3DFACE or a lone minus sign, the token becomes a word.
            token.number = std::strtoll(digits.c_str(), &end, 0);
            if (end == nullptr || *end != '\0') {
                token.kind = Token::Word;  // not a number after all
            } else {
                token.kind = Token::Number;
            }
            return token;
        }
        size_t start = pos_;
        // A word runs to the next blank, comma, bar, quote or parenthesis. Other characters belong
        // to it, which is how the braces { and } reach the parser as words.
        while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_])) &&
               text_[pos_] != ',' && text_[pos_] != '|' && text_[pos_] != '"' &&
               text_[pos_] != '(' && text_[pos_] != ')') {
            ++pos_;
        }
        if (pos_ == start) {
            // Nothing taken: the same place would be read again for ever.
            token.kind = Token::End;
            token.text = "unexpected character";
            error_ = true;
            return token;
        }
        token.kind = Token::Word;
        token.text = std::string(text_.substr(start, pos_ - start));
        return token;
    }

    // Must be checked after Next(), because an End token alone does not tell a finished text from
    // a broken one.
    bool Failed() const { return error_; }

private:
    // Passes over blanks and // comments but leaves the line break in place, since Next() has to
    // report it as a token.
    void SkipBlanks() {
        while (pos_ < text_.size()) {
            char ch = text_[pos_];
            if (ch != '\n' && std::isspace(static_cast<unsigned char>(ch))) {
                ++pos_;
            } else if (ch == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                // Stops in front of the line break, so a statement followed by a comment still
                // ends with its line.
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (ch == '\\' && pos_ + 1 < text_.size() &&
                       (text_[pos_ + 1] == '\n' || text_[pos_ + 1] == '\r')) {
                ++pos_;  // a line continued
            } else if (static_cast<unsigned char>(ch) == 0xEF && pos_ + 2 < text_.size() &&
                       static_cast<unsigned char>(text_[pos_ + 1]) == 0xBB &&
                       static_cast<unsigned char>(text_[pos_ + 2]) == 0xBF) {
                pos_ += 3;  // byte-order mark
            } else {
                break;
            }
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    bool error_ = false;
};

// One statement: its tokens up to the end of the line (continuation lines that start with a
// comma or a bar, or follow one, belong to it).
struct Statement {
    // The token texts are copies, so a statement stays valid without the source text.
    std::vector<Token> tokens;
    int line = 0;
};

// Returns an empty list with *error set when the lexer fails. Blank text also gives an empty list,
// so the caller has to look at the error and not at the size.
std::vector<Statement> SplitStatements(std::string_view text, std::string* error) {
    Lexer lexer(text);
    std::vector<Statement> statements;
    Statement current;
    for (;;) {
        Token token = lexer.Next();
        if (lexer.Failed()) {
            *error = "line " + std::to_string(token.line) + ": " + token.text;
            return {};
        }
        if (token.kind == Token::End || token.kind == Token::Newline) {
            // A comma or bar at the end of a line promises more, so the line break is ignored and
            // the next line joins the same statement.
            bool continues =
                !current.tokens.empty() && (current.tokens.back().kind == Token::Comma ||
                                            current.tokens.back().kind == Token::Bar);
            // The end of the text closes the statement even after a trailing comma; the reader
            // then reports what is missing. Blank lines add nothing because the current statement
            // is empty.
            if (token.kind == Token::End || (!continues && !current.tokens.empty())) {
                if (!current.tokens.empty()) {
                    statements.push_back(std::move(current));
                }
                // The statement has been moved from, so a fresh one is started instead of relying
                // on what the move left behind.
                current = Statement{};
            }
            if (token.kind == Token::End) {
                break;
            }
            continue;
        }
        if (current.tokens.empty()) {
            current.line = token.line;
        }
        // A line that starts with a comma or a bar continues the previous statement.
        if (current.tokens.empty() && (token.kind == Token::Comma || token.kind == Token::Bar) &&
            !statements.empty()) {
            // Taking the finished statement back also restores its line, so messages name the line
            // where it began and not the continuation.
            current = std::move(statements.back());
            statements.pop_back();
        }
        current.tokens.push_back(std::move(token));
    }
    return statements;
}

// A cursor over the tokens of one statement. The reading methods return true and move on when they
// succeed; otherwise they record a message and return false, which lets callers chain them with
// ||. After a failure the position is not restored, so the parse has to be given up.
class StatementReader {
public:
    StatementReader(const Statement& statement, std::string* error)
        : tokens_(statement.tokens), line_(statement.line), error_(error) {}

    bool AtEnd() const { return index_ >= tokens_.size(); }
    // Looks at the next token without taking it, for places where the grammar allows alternatives.
    // Null at the end of the statement.
    const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[index_]; }
    // Keeps the first message, which comes from the place nearest the fault, when a caller further
    // out reports a failure too. It returns false so that callers can write "return Fail(...)".
    bool Fail(const std::string& what) {
        if (error_->empty()) {
            *error_ = "line " + std::to_string(line_) + ": " + what;
        }
        return false;
    }
    // For optional parts: a missing comma is no error and leaves no message. Use ExpectComma where
    // the comma is required.
    bool TakeComma() {
        if (!AtEnd() && tokens_[index_].kind == Token::Comma) {
            ++index_;
            return true;
        }
        return false;
    }
    bool ExpectComma() { return TakeComma() || Fail("',' expected"); }

    bool Word(std::string* out) {
        if (AtEnd() || tokens_[index_].kind != Token::Word) {
            return Fail("a word expected");
        }
        *out = tokens_[index_++].text;
        return true;
    }

    bool String(std::string* out) {
        if (AtEnd() || tokens_[index_].kind != Token::String) {
            return Fail("a quoted text expected");
        }
        *out = tokens_[index_++].text;
        return true;
    }

    // A number or a known name, or a (expression).
    bool Value(long long* out) {
        if (AtEnd()) {
            return Fail("a value expected");
        }
        const Token& token = tokens_[index_];
        if (token.kind == Token::Number) {
            *out = token.number;
            ++index_;
            return true;
        }
        if (token.kind == Token::Word) {
            // The lookup is exact and case-sensitive.
            auto found = Symbols().find(token.text);
            if (found == Symbols().end()) {
                return Fail("unknown name " + token.text);
            }
            *out = found->second;
            ++index_;
            return true;
        }
        if (token.kind == Token::LParen) {
            ++index_;
            DWORD inner = 0;
            // Parentheses hold a complete style expression that starts from 0. Style() reads its
            // terms through Value(), so the two call each other and parentheses can nest.
            if (!Style(&inner, 0)) {
                return false;
            }
            if (AtEnd() || tokens_[index_].kind != Token::RParen) {
                return Fail("')' expected");
            }
            ++index_;
            *out = inner;
            return true;
        }
        return Fail("a value expected");
    }

    // Goes through Value(), so names work wherever a number does: IDOK is a valid id.
    bool Int(int* out) {
        long long value = 0;
        if (!Value(&value)) {
            return false;
        }
        *out = static_cast<int>(value);
        return true;
    }

    // A style expression: terms joined by '|', "NOT x" clearing x, applied to the defaults.
    bool Style(DWORD* out, DWORD defaults) {
        // Terms apply from left to right to the defaults. With WS_CHILD | WS_VISIBLE as defaults,
        // "NOT WS_VISIBLE | WS_BORDER" leaves WS_CHILD | WS_BORDER. The result is written only on
        // success, and since the defaults are passed by value, out may point to the same variable
        // they came from.
        DWORD style = defaults;
        for (;;) {
            bool negate = false;
            if (const Token* token = Peek();
                token && token->kind == Token::Word && token->text == "NOT") {
                // NOT affects just the term that follows it; the flag is reset for the next one.
                negate = true;
                ++index_;
            }
            long long value = 0;
            if (!Value(&value)) {
                return false;
            }
            if (negate) {
                style &= ~static_cast<DWORD>(value);
            } else {
                style |= static_cast<DWORD>(value);
            }
            const Token* next = Peek();
            if (next == nullptr || next->kind != Token::Bar) {
                break;
            }
            ++index_;
        }
        *out = style;
        return true;
    }

    // Reads x, y, cx, cy into the item, in dialog units. With sizeOptional the statement may stop
    // after y, and cx and cy then keep the values they had.
    bool Rect(DialogItemTemplate* item, bool sizeOptional) {
        if (!Int(&item->x) || !ExpectComma() || !Int(&item->y)) {
            return false;
        }
        // Once the comma after y has been taken, both cx and cy are required.
        if (sizeOptional && !TakeComma()) {
            return true;
        }
        if (!sizeOptional && !ExpectComma()) {
            return false;
        }
        return Int(&item->cx) && ExpectComma() && Int(&item->cy);
    }

private:
    // Refers to the caller's statement, as error_ refers to the caller's string, so both must
    // outlive the reader.
    const std::vector<Token>& tokens_;
    size_t index_ = 0;
    int line_;
    std::string* error_;
};

// Describes one shorthand control statement: the window class it creates, the style bits it adds
// to the common ones, and whether a quoted text comes before the id.
struct ControlKind {
    const char* keyword;
    const char* className;
    DWORD style;
    bool hasText;
};

// The styles are starting values: a style expression in the statement adds to them or clears bits
// with NOT. Radio buttons have no WS_TABSTOP here, so a template has to ask for it on the button
// that Tab should reach.
const ControlKind kControls[] = {
    {"LTEXT", "Static", SS_LEFT | WS_GROUP, true},
    {"RTEXT", "Static", SS_RIGHT | WS_GROUP, true},
    {"CTEXT", "Static", SS_CENTER | WS_GROUP, true},
    {"PUSHBUTTON", "Button", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"PUSHBOX", "Button", BS_PUSHBOX | WS_TABSTOP, true},
    {"CHECKBOX", "Button", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "Button", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"STATE3", "Button", BS_3STATE | WS_TABSTOP, true},
    {"AUTO3STATE", "Button", BS_AUTO3STATE | WS_TABSTOP, true},
    {"RADIOBUTTON", "Button", BS_RADIOBUTTON, true},
    {"AUTORADIOBUTTON", "Button", BS_AUTORADIOBUTTON, true},
    {"GROUPBOX", "Button", BS_GROUPBOX, true},
    {"EDITTEXT", "Edit", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", "ComboBox", CBS_SIMPLE | WS_TABSTOP, false},
    {"LISTBOX", "ListBox", 0x0001 | WS_BORDER, false},
    {"SCROLLBAR", "ScrollBar", 0, false},
};

// Reads one control in one of three layouts: the general CONTROL, ICON, or a shorthand from
// kControls. The item is added to the dialog after the whole statement has been accepted, so a
// failed statement leaves the list unchanged.
bool ParseControl(StatementReader& reader, const std::string& keyword, DialogTemplate* dialog) {
    DialogItemTemplate item;
    // Controls are visible children unless the statement says NOT WS_VISIBLE.
    DWORD base = WS_CHILD | WS_VISIBLE;
    if (keyword == "CONTROL") {
        // CONTROL "text", id, class, style, x, y, cx, cy [, exstyle]
        int id = 0;
        if (!reader.String(&item.text) || !reader.ExpectComma() || !reader.Int(&id) ||
            !reader.ExpectComma()) {
            return false;
        }
        const Token* classToken = reader.Peek();
        // The class may be quoted or a bare word. The text is taken as it stands and is not
        // checked here against the known window classes.
        if (classToken != nullptr && classToken->kind == Token::String) {
            reader.String(&item.className);
        } else if (!reader.Word(&item.className)) {
            return false;
        }
        // CONTROL has its style in front of the rectangle and requires it, whereas the other
        // layouts have an optional one after it.
        if (!reader.ExpectComma() || !reader.Style(&item.style, base) || !reader.ExpectComma() ||
            !reader.Rect(&item, false)) {
            return false;
        }
        if (reader.TakeComma() && !reader.Style(&item.exStyle, 0)) {
            return false;
        }
        // Ids are kept to 16 bits, so -1 becomes 0xFFFF, the same value as IDC_STATIC.
        item.id = static_cast<UINT>(id) & 0xFFFF;
    } else if (keyword == "ICON") {
        // ICON text, id, x, y [, cx, cy [, style [, exstyle]]]
        const Token* textToken = reader.Peek();
        // An icon is named by a quoted text or by a number. A number is stored as decimal text, so
        // 101 becomes "101" and the item needs no second field for it.
        if (textToken != nullptr && textToken->kind == Token::String) {
            reader.String(&item.text);
        } else {
            long long resource = 0;
            if (!reader.Value(&resource)) {
                return false;
            }
            item.text = std::to_string(resource);
        }
        int id = 0;
        // The size may be left out here. A style can follow only when the size is given, because
        // the next comma after y is read as the start of cx.
        if (!reader.ExpectComma() || !reader.Int(&id) || !reader.ExpectComma() ||
            !reader.Rect(&item, true)) {
            return false;
        }
        item.className = "Static";
        item.style = base | SS_ICON;
        // The style so far is passed as the default, so an expression refines SS_ICON and the
        // common bits instead of replacing them.
        if (reader.TakeComma() && !reader.Style(&item.style, item.style)) {
            return false;
        }
        if (reader.TakeComma() && !reader.Style(&item.exStyle, 0)) {
            return false;
        }
        item.id = static_cast<UINT>(id) & 0xFFFF;
    } else {
        // Stays null when no row matches, which is how a misspelt keyword in the body is found.
        const ControlKind* kind = nullptr;
        for (const ControlKind& candidate : kControls) {
            if (keyword == candidate.keyword) {
                kind = &candidate;
            }
        }
        if (kind == nullptr) {
            return reader.Fail("unknown statement " + keyword);
        }
        // Edit fields, combo boxes, list boxes and scroll bars have no text, so their statements
        // start directly with the id.
        if (kind->hasText && (!reader.String(&item.text) || !reader.ExpectComma())) {
            return false;
        }
        int id = 0;
        if (!reader.Int(&id) || !reader.ExpectComma() || !reader.Rect(&item, false)) {
            return false;
        }
        item.className = kind->className;
        item.style = base | kind->style;
        // For a PUSHBUTTON, "NOT WS_TABSTOP" removes the bit that came from the table and keeps
        // the rest.
        if (reader.TakeComma() && !reader.Style(&item.style, item.style)) {
            return false;
        }
        if (reader.TakeComma() && !reader.Style(&item.exStyle, 0)) {
            return false;
        }
        item.id = static_cast<UINT>(id) & 0xFFFF;
    }
    // Leftover tokens are refused, so a surplus field is reported instead of being dropped
    // unnoticed.
    if (!reader.AtEnd()) {
        return reader.Fail("unexpected text after the control");
    }
    dialog->items.push_back(std::move(item));
    return true;
}

}  // namespace

// A horizontal unit is a quarter of the base width of 6 pixels. MulDiv rounds to the nearest
// pixel: 50 units give 75, and 5 units give 7.5, rounded to 8.
int DialogUnitsToPixelsX(int units) {
    return MulDiv(units, 6, 4);
}
// A vertical unit is an eighth of the base height of 13 pixels: 14 units give 22.75, rounded to
// 23.
int DialogUnitsToPixelsY(int units) {
    return MulDiv(units, 13, 8);
}

// Works through the statements in order: the DIALOG or DIALOGEX header, the optional statements,
// BEGIN, the controls, END. Returns nullopt at the first error. errorOut may be null when the
// caller does not need the message.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string* errorOut) {
    std::string localError;
    // A string is needed even if the caller passes none, because an empty error is what shows that
    // splitting succeeded.
    std::string* error = errorOut ? errorOut : &localError;
    // A message left from an earlier call would make this parse look failed, and Fail() would keep
    // it in place of the new one.
    error->clear();
    std::vector<Statement> statements = SplitStatements(text, error);
    if (!error->empty()) {
        return std::nullopt;
    }
    DialogTemplate dialog;
    // These flags are the state of the parser and are set in the order header, inBody, ended.
    // styleGiven is remembered for the defaults applied after the loop.
    bool header = false;
    bool inBody = false;
    bool ended = false;
    bool styleGiven = false;
    for (const Statement& statement : statements) {
        StatementReader reader(statement, error);
        if (ended) {
            reader.Fail("text after END");
            return std::nullopt;
        }
        if (!header) {
            // <id> DIALOGEX x, y, cx, cy   (or DIALOG)
            long long id = 0;
            std::string keyword;
            if (!reader.Value(&id) || !reader.Word(&keyword)) {
                return std::nullopt;
            }
            if (keyword != "DIALOGEX" && keyword != "DIALOG") {
                reader.Fail("DIALOGEX expected");
                return std::nullopt;
            }
            // A scratch item that lets the header use the same rectangle reader as the controls;
            // only its position and size are copied.
            DialogItemTemplate box;
            if (!reader.Rect(&box, false)) {
                return std::nullopt;
            }
            if (reader.TakeComma()) {
                // Read so that a header with a help id is accepted, but the value is not kept.
                long long helpId = 0;  // DIALOGEX's help id
                if (!reader.Value(&helpId)) {
                    return std::nullopt;
                }
            }
            dialog.id = static_cast<UINT>(id);
            dialog.x = box.x;
            dialog.y = box.y;
            dialog.cx = box.cx;
            dialog.cy = box.cy;
            header = true;
            continue;
        }
        std::string keyword;
        const Token* first = reader.Peek();
        // After the header a statement has to begin with a word, so a line that starts with a
        // number or a quoted text is refused here.
        if (first == nullptr || first->kind != Token::Word || !reader.Word(&keyword)) {
            reader.Fail("a statement expected");
            return std::nullopt;
        }
        if (!inBody) {
            if (keyword == "STYLE") {
                // Starts from 0, so the template's expression is the complete style, and a second
                // STYLE replaces the first.
                if (!reader.Style(&dialog.style, 0)) {
                    return std::nullopt;
                }
                styleGiven = true;
            } else if (keyword == "EXSTYLE") {
                if (!reader.Style(&dialog.exStyle, 0)) {
                    return std::nullopt;
                }
            } else if (keyword == "CAPTION") {
                if (!reader.String(&dialog.caption)) {
                    return std::nullopt;
                }
            } else if (keyword == "CLASS") {
                if (!reader.String(&dialog.className)) {
                    return std::nullopt;
                }
            } else if (keyword == "MENU") {
                long long menu = 0;
                if (!reader.Value(&menu)) {
                    return std::nullopt;
                }
                dialog.menu = static_cast<UINT>(menu);
            } else if (keyword == "FONT") {
                // FONT takes points, face and then optionally weight, italic and charset. The
                // optional fields are nested because each needs the one before it. The charset is
                // checked for being a value and then dropped.
                long long points = 0;
                if (!reader.Value(&points) || !reader.ExpectComma() ||
                    !reader.String(&dialog.fontFace)) {
                    return std::nullopt;
                }
                dialog.fontPoints = static_cast<int>(points);
                dialog.hasFont = true;
                if (reader.TakeComma()) {
                    long long weight = 0;
                    if (!reader.Value(&weight)) {
                        return std::nullopt;
                    }
                    dialog.fontWeight = static_cast<int>(weight);
                    if (reader.TakeComma()) {
                        long long italic = 0;
                        if (!reader.Value(&italic)) {
                            return std::nullopt;
                        }
                        dialog.fontItalic = italic != 0;
                        if (reader.TakeComma()) {
                            long long charset = 0;
                            if (!reader.Value(&charset)) {
                                return std::nullopt;
                            }
                        }
                    }
                }
            } else if (keyword == "LANGUAGE" || keyword == "CHARACTERISTICS" ||
                       keyword == "VERSION") {
                // Skips the end-of-statement check below, so whatever follows these keywords on
                // the line is not examined.
                continue;  // accepted and ignored, as resource compilers do
            } else if (keyword == "BEGIN" || keyword == "{") {
                // From here on keywords are handed to ParseControl, so STYLE or FONT after BEGIN
                // is an unknown statement.
                inBody = true;
                if (!reader.AtEnd()) {
                    reader.Fail("BEGIN stands alone on its line");
                    return std::nullopt;
                }
                continue;
            } else {
                reader.Fail("unknown statement " + keyword);
                return std::nullopt;
            }
            // Shared check for the optional statements above: each must have used up its whole
            // line.
            if (!reader.AtEnd()) {
                reader.Fail("unexpected text after " + keyword);
                return std::nullopt;
            }
            continue;
        }
        if (keyword == "END" || keyword == "}") {
            // The loop goes on after this, so that a further statement is reported as text after
            // END.
            ended = true;
            continue;
        }
        if (!ParseControl(reader, keyword, &dialog)) {
            return std::nullopt;
        }
    }
    // Reached with empty text or text that holds nothing but comments.
    if (!header) {
        *error = "no DIALOGEX statement";
        return std::nullopt;
    }
    // Without this check a text that was cut off would pass as a dialog with fewer controls.
    if (!ended) {
        *error = "no END";
        return std::nullopt;
    }
    // Default for a template without a STYLE statement. This has to wait until after the loop,
    // because STYLE may come anywhere before BEGIN.
    if (!styleGiven) {
        dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    }
    if (dialog.hasFont) {
        // Derived from the FONT statement, so the flag is set even when an explicit STYLE leaves
        // it out.
        dialog.style |= DS_SETFONT;
    }
    if (!dialog.caption.empty() && !(dialog.style & WS_CHILD)) {
        // A caption adds a title bar only where the default style is in use; an explicit STYLE is
        // left as the template wrote it.
        dialog.style |= styleGiven ? 0 : WS_CAPTION;
    }
    return dialog;
}

// Returns the shared template for an id, or null with a message in *error if error is given. The
// result stays valid for as long as the caller holds it.
std::shared_ptr<const DialogTemplate> LoadDialogTemplate(UINT id, std::string* error) {
    static std::mutex lock;
    static std::map<UINT, std::shared_ptr<const DialogTemplate>> cache;
    // Held during lookup and parsing, so two threads asking for the same id do not both parse it.
    std::lock_guard guard(lock);
    auto found = cache.find(id);
    if (found != cache.end()) {
        return found->second;
    }
    // Failures are not cached: the next call for the id searches and parses again and reports its
    // message anew.
    std::optional<ResourceData> data = FindResourceData("DIALOG", id);
    if (!data) {
        if (error) {
            *error = "no dialog template " + std::to_string(id);
        }
        return nullptr;
    }
    std::string why;
    // The resource bytes are read in place as text with an explicit size, so they need no
    // terminating zero. The parsed template holds its own copies of the strings.
    std::optional<DialogTemplate> parsed = ParseDialogTemplate(
        std::string_view(reinterpret_cast<const char*>(data->bytes), data->size), &why);
    if (!parsed) {
        if (error) {
            *error = "dialog template " + std::to_string(id) + ": " + why;
        }
        return nullptr;
    }
    // The id in the header must match the one the resource is stored under; otherwise a misfiled
    // script would open the wrong dialog.
    if (parsed->id != id) {
        if (error) {
            *error = "dialog template " + std::to_string(id) + " names itself " +
                     std::to_string(parsed->id);
        }
        return nullptr;
    }
    // Stored as const because callers share the one object; a change by one of them would show up
    // in the others' dialogs.
    auto shared = std::make_shared<const DialogTemplate>(std::move(*parsed));
    cache.emplace(id, shared);
    return shared;
}

}  // namespace winui
