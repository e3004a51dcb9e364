// Kept out of line so that a call through a null object pointer (GetSafeHwnd, GetSafeHandle)
// is tested at run time rather than assumed away.
namespace winui::detail {
bool NotNull(const void* pointer) {
    return pointer != nullptr;
}
}  // namespace winui::detail
