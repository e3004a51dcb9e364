// demo-folder: makes a program folder whose device registry lists the recorders (and IP
// cameras) of one devsim run, in the region "Demo".
//
//   demo-folder --folder DIR --port P --recorders N --channels C
//               [--cameras M --camera-port Q] [--user U --password W]

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DemoFolder.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: demo-folder --folder DIR --port P --recorders N --channels C\n"
                 "                   [--cameras M --camera-port Q] [--user U --password W]\n"
                 "Recorder i (from 1) is \"devsim recorder i\" at 127.0.0.1:P+i-1, camera j\n"
                 "\"devsim camera j\" at 127.0.0.1:Q+j-1; user and password default to\n"
                 "devsim's: admin, admin.\n");
}

// Accepts a whole decimal number from 0 to 1000000 and leaves *out alone otherwise. The upper
// bound lets CheckDemoFolderOptions add two such values without overflowing an int; the real
// limits are checked there.
bool ParseNumber(const char* text, int* out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    long value = std::strtol(text, &end, 10);
    // The empty text needs its own test: strtol gives 0 with `end` at the terminator, which would
    // pass as a number. "12x" fails because `end` stops at the x.
    if (!text[0] || *end || errno != 0 || value < 0 || value > 1000000) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

}  // namespace

// Exits with 0 on success or help, 2 when the command line or the options are unusable, and 1 when
// making the folder or its registry fails.
int main(int argc, char** argv) {
    DemoFolderOptions options;
    // The options have defaults, so a left-out one cannot be told from its value; these flags
    // record what was really given.
    bool folderGiven = false, portGiven = false, recordersGiven = false, channelsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Tested before the value is looked for, since help takes none and may be the last
        // argument.
        if (option == "--help" || option == "-h") {
            Usage();
            return 0;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        // A last option without a value falls through to the error below, before any branch can
        // use the null pointer.
        if (!ok) {
        } else if (option == "--folder") {
            options.folder = value;
            folderGiven = ok = value[0] != '\0';
        } else if (option == "--port") {
            portGiven = ok = ParseNumber(value, &options.port);
        } else if (option == "--recorders") {
            recordersGiven = ok = ParseNumber(value, &options.recorders);
        } else if (option == "--channels") {
            channelsGiven = ok = ParseNumber(value, &options.channels);
        } else if (option == "--cameras") {
            ok = ParseNumber(value, &options.cameras);
        } else if (option == "--camera-port") {
            ok = ParseNumber(value, &options.cameraPort);
        } else if (option == "--user") {
            options.user = value;
        } else if (option == "--password") {
            options.password = value;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "demo-folder: bad or incomplete option %s\n", option.c_str());
            Usage();
            return 2;
        }
        // Steps over the value just used, so that it is not read as an option.
        ++i;
    }
    if (!folderGiven || !portGiven || !recordersGiven || !channelsGiven) {
        std::fprintf(stderr,
                     "demo-folder: --folder, --port, --recorders and --channels are "
                     "needed\n");
        Usage();
        return 2;
    }
    // MakeDemoFolder checks the options again; checking here gives a bad choice exit code 2
    // instead of 1.
    if (std::string problem = CheckDemoFolderOptions(options); !problem.empty()) {
        std::fprintf(stderr, "demo-folder: %s\n", problem.c_str());
        return 2;
    }
    DemoFolderReport report;
    if (!MakeDemoFolder(options, &report)) {
        std::fprintf(stderr, "demo-folder: %s\n", report.error.c_str());
        return 1;
    }
    std::printf("demo-folder: %s/config/rgn_dev.bin lists %d recorder%s", options.folder.c_str(),
                options.recorders, options.recorders == 1 ? "" : "s");
    if (options.cameras > 0) {
        std::printf(" and %d camera%s", options.cameras, options.cameras == 1 ? "" : "s");
    }
    std::printf(" in the region \"Demo\" (%d added, %d updated, %d removed)%s\n", report.added,
                report.updated, report.removed,
                report.registryWasDamaged ? "; the damaged registry was kept aside" : "");
    return 0;
}
