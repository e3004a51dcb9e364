// Linked into every test under the address sanitizer: the font library keeps its pattern
// cache for the life of the process, which the leak checker would report from every test
// that draws text.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
