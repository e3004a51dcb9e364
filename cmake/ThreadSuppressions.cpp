// Linked into every test under the thread sanitizer: Qt and glib are not built with it, so
// Qt's own thread pool (which splits the conversion of large images while a window paints)
// and glib's allocator under it are reported against themselves. A pool thread's copy of the
// video area's frame is also reported against the next decoded picture drawn into it, though
// the paint holds the frame's lock until the pool has finished: the pool's own wait is a futex
// the sanitizer does not see, and the copying thread's stack, all in Qt, cannot be restored
// to match the lines above. So the sanitizer skips the copies Qt's GUI library makes.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\nrace:libQt6Gui.so\nrace:libglib-2.0.so\n"
           "called_from_lib:libQt6Gui.so\n";
}
