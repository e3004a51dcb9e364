// Linked into every test under the thread sanitizer: Qt and glib are not built with it, so
// Qt's own thread pool (which splits the conversion of large images while a window paints)
// and glib's allocator under it are reported against themselves.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libglib-2.0.so\n";
}
