/*
 * Adds constructors, operators and geometry helpers to the plain Win32 structures without adding
 * fields, so the objects can be used wherever the base structures are expected. A rectangle
 * includes its left and top edges and excludes its right and bottom ones, and the emptiness, hit
 * and size calculations rest on that. Moving and resizing come down to OffsetRect and InflateRect,
 * while the & and | operators go through IntersectRect and UnionRect. The free functions at the
 * end put the same calculations behind the pointer-based Win32 signatures.
 */
#pragma once

// CRect, CPoint and CSize: the framework's value classes over RECT, POINT and SIZE.

#include "winui/WinDef.h"

#include <algorithm>

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    // Left implicit so that a plain SIZE can be passed wherever a CSize is wanted.
    CSize(SIZE size) : SIZE(size) {}  // NOLINT
    bool operator==(SIZE other) const { return cx == other.cx && cy == other.cy; }
    bool operator!=(SIZE other) const { return !(*this == other); }
    // The same type exactly (see CRect).
    bool operator==(const CSize& other) const { return *this == static_cast<SIZE>(other); }
    bool operator!=(const CSize& other) const { return !(*this == other); }
    CSize operator+(SIZE other) const { return CSize(cx + other.cx, cy + other.cy); }
    CSize operator-(SIZE other) const { return CSize(cx - other.cx, cy - other.cy); }
    CSize operator-() const { return CSize(-cx, -cy); }
};

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x0, int y0) : POINT{x0, y0} {}
    CPoint(POINT point) : POINT(point) {}  // NOLINT
    // Unpacks the signed 16-bit halves of a mouse message parameter, so 0x0005FFFE gives x = -2, y
    // = 5. It is explicit so that an ordinary integer does not turn into a point unnoticed.
    explicit CPoint(LPARAM lParam) : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
    void Offset(int dx, int dy) {
        x += dx;
        y += dy;
    }
    void Offset(POINT point) { Offset(point.x, point.y); }
    void SetPoint(int x0, int y0) {
        x = x0;
        y = y0;
    }
    bool operator==(POINT other) const { return x == other.x && y == other.y; }
    bool operator!=(POINT other) const { return !(*this == other); }
    // The same type exactly (see CRect).
    bool operator==(const CPoint& other) const { return *this == static_cast<POINT>(other); }
    bool operator!=(const CPoint& other) const { return !(*this == other); }
    CPoint& operator+=(POINT other) {
        Offset(other);
        return *this;
    }
    CPoint& operator-=(POINT other) {
        Offset(-other.x, -other.y);
        return *this;
    }
    CPoint operator+(POINT other) const { return CPoint(x + other.x, y + other.y); }
    CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
    // The difference of two points is a distance, hence CSize; subtracting a SIZE gives another
    // point.
    CSize operator-(POINT other) const { return CSize(x - other.x, y - other.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}  // NOLINT
    // The pointer must be valid, as it is read at once.
    CRect(LPCRECT rect) : RECT(*rect) {}     // NOLINT
    // Point (10, 20) with size (30, 40) gives right 40 and bottom 60, both just outside the
    // rectangle.
    CRect(POINT point, SIZE size) : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // Negative while the edges are in reverse order; NormalizeRect puts them right.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the half towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Points at this object itself, so a function given the pointer writes straight into the
    // rectangle.
    operator LPRECT() { return this; }         // NOLINT
    operator LPCRECT() const { return this; }  // NOLINT

    // Reversed edges count as empty too. IsRectNull is narrower: {5, 5, 5, 9} is empty but not
    // null.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Since right and bottom are left out, a point on the border between two adjoining rectangles
    // belongs to just one of them.
    bool PtInRect(POINT point) const {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    void SetRect(int l, int t, int r, int b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT rect) { *this = *rect; }
    bool EqualRect(LPCRECT rect) const { return *this == *rect; }
    void OffsetRect(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT point) { OffsetRect(point.x, point.y); }
    void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
    // Shifts opposite edges by the same amount, so the size is kept: {10, 10, 30, 20} moved to (0,
    // 5) becomes {0, 5, 20, 15}.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) { OffsetRect(x - left, 0); }
    void MoveToY(int y) { OffsetRect(0, y - top); }
    // Both sides move, so the width changes by twice dx: {10, 10, 20, 20} inflated by 3 and 2
    // becomes {7, 8, 23, 22}. Negative values shrink, and large ones can reverse the edges.
    void InflateRect(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void InflateRect(int l, int t, int r, int b) {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void NormalizeRect() {
        if (left > right) {
            std::swap(left, right);
        }
        if (top > bottom) {
            std::swap(top, bottom);
        }
    }
    // Intersection and union as Win32 computes them: an empty result is all zeros.
    BOOL IntersectRect(LPCRECT a, LPCRECT b) {
        // Built in a separate object so that a or b may be this very rectangle. Rectangles that
        // merely touch, such as {0, 0, 10, 10} and {10, 0, 20, 10}, meet in zero width and yield
        // FALSE.
        CRect out(std::max(a->left, b->left), std::max(a->top, b->top),
                  std::min(a->right, b->right), std::min(a->bottom, b->bottom));
        if (out.IsRectEmpty()) {
            SetRectEmpty();
            return FALSE;
        }
        *this = out;
        return TRUE;
    }
    BOOL UnionRect(LPCRECT a, LPCRECT b) {
        // An empty operand is left out, since its coordinates would otherwise stretch the result:
        // {0, 0, 0, 0} joined with {50, 50, 60, 60} gives just the second.
        bool emptyA = CRect(a).IsRectEmpty();
        bool emptyB = CRect(b).IsRectEmpty();
        if (emptyA && emptyB) {
            SetRectEmpty();
            return FALSE;
        }
        if (emptyA) {
            *this = *b;
        } else if (emptyB) {
            *this = *a;
        } else {
            // The smallest rectangle around both, which may take in area that neither covers. All
            // four values are computed before SetRect stores any, so a or b may be this rectangle.
            SetRect(std::min(a->left, b->left), std::min(a->top, b->top),
                    std::max(a->right, b->right), std::max(a->bottom, b->bottom));
        }
        return TRUE;
    }

    bool operator==(const RECT& other) const {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator!=(const RECT& other) const { return !(*this == other); }
    // The same type exactly, so that C++20's reversed candidates do not make a == b
    // ambiguous.
    bool operator==(const CRect& other) const { return *this == static_cast<const RECT&>(other); }
    bool operator!=(const CRect& other) const { return !(*this == other); }
    // Lets a plain RECT be assigned directly and still returns the CRect for chaining.
    CRect& operator=(const RECT& other) {
        RECT::operator=(other);
        return *this;
    }
    CRect operator+(POINT point) const {
        CRect out(*this);
        out.OffsetRect(point);
        return out;
    }
    CRect operator-(POINT point) const {
        CRect out(*this);
        out.OffsetRect(-point.x, -point.y);
        return out;
    }
    CRect& operator+=(POINT point) {
        OffsetRect(point);
        return *this;
    }
    CRect& operator-=(POINT point) {
        OffsetRect(-point.x, -point.y);
        return *this;
    }
    // Rectangles that do not overlap give all zeros, so the result can be tested with IsRectEmpty.
    CRect operator&(const RECT& other) const {
        CRect out;
        out.IntersectRect(this, &other);
        return out;
    }
    CRect operator|(const RECT& other) const {
        CRect out;
        out.UnionRect(this, &other);
        return out;
    }
};

// The Win32 rectangle functions.
inline BOOL SetRect(LPRECT rect, int l, int t, int r, int b) {
    if (!rect) {
        return FALSE;
    }
    *rect = RECT{l, t, r, b};
    return TRUE;
}
inline BOOL SetRectEmpty(LPRECT rect) {
    return SetRect(rect, 0, 0, 0, 0);
}
inline BOOL CopyRect(LPRECT to, const RECT* from) {
    if (!to || !from) {
        return FALSE;
    }
    *to = *from;
    return TRUE;
}
inline BOOL IsRectEmpty(const RECT* rect) {
    // A null pointer counts as an empty rectangle.
    return !rect || CRect(*rect).IsRectEmpty();
}
inline BOOL PtInRect(const RECT* rect, POINT point) {
    // A null pointer contains no point, so the answer is FALSE.
    return rect && CRect(*rect).PtInRect(point);
}
inline BOOL OffsetRect(LPRECT rect, int dx, int dy) {
    if (!rect) {
        return FALSE;
    }
    // Moves a CRect copy to reuse the class arithmetic, then stores its edges back in the caller's
    // structure.
    CRect moved(*rect);
    moved.OffsetRect(dx, dy);
    *rect = moved;
    return TRUE;
}
inline BOOL InflateRect(LPRECT rect, int dx, int dy) {
    if (!rect) {
        return FALSE;
    }
    CRect grown(*rect);
    grown.InflateRect(dx, dy);
    *rect = grown;
    return TRUE;
}
inline BOOL IntersectRect(LPRECT out, const RECT* a, const RECT* b) {
    // Collecting the result locally lets out be the same rectangle as a or b. It is stored even
    // when FALSE is returned, and is then all zeros.
    CRect result;
    BOOL any = result.IntersectRect(a, b);
    *out = result;
    return any;
}
inline BOOL UnionRect(LPRECT out, const RECT* a, const RECT* b) {
    CRect result;
    BOOL any = result.UnionRect(a, b);
    *out = result;
    return any;
}
inline BOOL EqualRect(const RECT* a, const RECT* b) {
    // Compares the four edges, so two empty rectangles at different places are not equal. Both
    // pointers must be valid.
    return CRect(*a) == *b;
}
