// The resource files are compiled in by qt_add_resources; this library carries them.
namespace tamok_resources {
int anchor = 0;
}
