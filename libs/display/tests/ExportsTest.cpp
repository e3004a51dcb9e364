/*
 * Pins the library's public interface by running nm on the built file and comparing the dynamic
 * symbols it defines with a fixed list. Because whole sets are compared, an extra export fails the
 * test just as a missing one does.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "display/Display.h"

namespace {

// The dynamic symbols the library defines, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::string command = std::string(NM_PROGRAM) + " -D --defined-only '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    // The empty set fails the caller's comparison, so a pipe that cannot be opened does not pass
    // as success.
    if (pipe == nullptr) {
        return names;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A line counts only if it has address, type and name, so blank lines are passed over.
        if (fields >> address >> type >> name) {
            names.insert(name);
        }
    }
    // Waits for nm and requires exit status 0; a failure is recorded, but the names read are still
    // returned.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return names;
}

TEST(QuentaExports, ExactlyTheDisplayFunctions) {
    const std::set<std::string> expected{"DISPLAY_Init",
                                         "DISPLAY_SetDisplayPort",
                                         "DISPLAY_Start",
                                         "DISPLAY_Stop",
                                         "DISPLAY_SetVideoInfo",
                                         "DISPLAY_VideoOut",
                                         "DISPLAY_ChkChannelStart",
                                         "DISPLAY_HighLightWindow",
                                         "DISPLAY_Refresh",
                                         "DISPLAY_TextOut",
                                         "DISPLAY_Quit"};
    EXPECT_EQ(DefinedDynamicSymbols(QUENTA_LIBRARY_PATH), expected);
    // And they are the functions this program links to.
    EXPECT_EQ(DISPLAY_ChkChannelStart(1, 1, 1), 0);
}

}  // namespace
