/*
 * Combines rectangles edge by edge; those that merely touch do not meet, because right and bottom
 * are exclusive.
 */
#include <algorithm>

#include "ddraw/Types.h"

namespace ddraw {

RECT Intersect(const RECT& a, const RECT& b) {
    const RECT meet{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    return IsEmpty(meet) ? RECT{} : meet;
}

RECT Union(const RECT& a, const RECT& b) {
    // Without these tests an empty rectangle's edges would still stretch the result.
    if (IsEmpty(a)) {
        return b;
    }
    if (IsEmpty(b)) {
        return a;
    }
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

}  // namespace ddraw
