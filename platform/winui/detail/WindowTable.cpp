/*
 * Holds the process's table of windows and its register of window classes. Handles are made here
 * and mapped to heap-held records, so a record's address stays the same from NewWindowState to
 * RemoveWindowState however the map grows. The locks cover the lookup and not the use of what it
 * returns, and the top-level order is outside them.
 */
#include "Overlay.h"
#include "WindowState.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace winui::detail {

namespace {

struct WindowTable {
    std::mutex lock;  // guards states and nextHandle
    std::unordered_map<std::uintptr_t, std::unique_ptr<WindowState>> states;
    std::uintptr_t nextHandle = 0x10000;
    std::vector<HWND> topLevelOrder;  // GUI thread only
};

WindowTable& Table() {
    static WindowTable* table = new WindowTable;  // outlives every static CWnd
    return *table;
}

struct ClassRegistry {
    std::mutex lock;  // guards classes
    std::vector<std::unique_ptr<WindowClass>> classes;
};

ClassRegistry& Classes() {
    // Not freed at exit, so the class pointers kept in window records stay good during static
    // destruction.
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

// Both strings must end together: "Edit" matches "EDIT", but against "EditBox" the loop stops at i
// = 4 with b[4] = 'B' and the result is false.
bool SameName(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

WindowState* FindWindowState(HWND hwnd) {
    if (hwnd == nullptr) {
        return nullptr;
    }
    WindowTable& table = Table();
    std::lock_guard guard(table.lock);
    auto found = table.states.find(reinterpret_cast<std::uintptr_t>(hwnd));
    return found == table.states.end() ? nullptr : found->second.get();
}

bool WindowExists(HWND hwnd) {
    return FindWindowState(hwnd) != nullptr;
}

WindowState& NewWindowState() {
    WindowTable& table = Table();
    std::lock_guard guard(table.lock);
    std::uintptr_t handle = table.nextHandle;
    // Handles only rise (0x10000, 0x10004, ...), so a stale handle finds nothing instead of a
    // newer window.
    table.nextHandle += 4;
    auto state = std::make_unique<WindowState>();
    state->hwnd = reinterpret_cast<HWND>(handle);
    WindowState& ref = *state;
    table.states.emplace(handle, std::move(state));
    return ref;
}

void RemoveWindowState(HWND hwnd) {
    WindowTable& table = Table();
    std::unique_ptr<WindowState> doomed;
    {
        std::lock_guard guard(table.lock);
        auto found = table.states.find(reinterpret_cast<std::uintptr_t>(hwnd));
        if (found == table.states.end()) {
            return;
        }
        // Moved out so that the record is destroyed after the lock is released; a destructor that
        // looked up a window under it would deadlock.
        doomed = std::move(found->second);
        table.states.erase(found);
    }
    ForgetOverlay(hwnd);
    auto& order = table.topLevelOrder;
    order.erase(std::remove(order.begin(), order.end(), hwnd), order.end());
}

std::vector<HWND> AllWindows() {
    WindowTable& table = Table();
    std::lock_guard guard(table.lock);
    std::vector<HWND> out;
    out.reserve(table.states.size());
    for (auto& [handle, state] : table.states) {
        out.push_back(state->hwnd);
    }
    // The hash map has no useful order; sorting by handle gives the order of creation.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<HWND>& TopLevelOrder() {
    return Table().topLevelOrder;
}

const WindowClass* FindWindowClass(const char* name) {
    // Runs once, at the first lookup, and before the lock is taken because RegisterWindowClass
    // takes the same non-recursive mutex.
    static const bool builtIn = (RegisterBuiltInClasses(), true);
    (void)builtIn;
    if (name == nullptr) {
        return nullptr;
    }
    ClassRegistry& registry = Classes();
    std::lock_guard guard(registry.lock);
    for (auto& windowClass : registry.classes) {
        if (SameName(windowClass->name, name)) {
            return windowClass.get();
        }
    }
    return nullptr;
}

void RegisterWindowClass(WindowClass windowClass) {
    ClassRegistry& registry = Classes();
    std::lock_guard guard(registry.lock);
    for (auto& existing : registry.classes) {
        if (SameName(existing->name, windowClass.name.c_str())) {
            *existing = std::move(windowClass);  // re-registration replaces; pointers stay valid
            return;
        }
    }
    // Each class has its own heap block, so growing the vector leaves earlier FindWindowClass
    // results valid.
    registry.classes.push_back(std::make_unique<WindowClass>(std::move(windowClass)));
}

}  // namespace winui::detail
