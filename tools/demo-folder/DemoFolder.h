#pragma once

// A program folder for trying the client against devsim: its registry holds, in the region
// "Demo", exactly the simulated devices of one devsim run, so that the program logs in to
// them on start. Devices the user added, in "Demo" or elsewhere, are left as they are.

#include <string>

struct DemoFolderOptions {
    std::string folder;          // the program folder; made when missing
    int port = 6036;             // devsim's first port: recorder i (from 1) listens on port + i - 1
    int recorders = 2;           // "devsim recorder 1" ... "devsim recorder N"
    int channels = 4;            // channels of every recorder, named "Camera 1" ... "Camera C"
    int cameras = 0;             // "devsim camera 1" ... "devsim camera M"
    int cameraPort = 0;          // camera j (from 1) listens on cameraPort + j - 1
    std::string user = "admin";  // devsim's account
    std::string password = "admin";  // devsim's password
};

// What MakeDemoFolder did.
struct DemoFolderReport {
    bool registryWasDamaged = false;  // the old file was kept aside and an empty one begun
    int added = 0;                    // simulated devices added
    int updated = 0;                  // kept, with a new address, login or channel count
    int removed = 0;                  // simulated devices of an earlier, larger run
    std::string error;                // why it failed
};

// The options' faults in words, or empty when they are usable.
std::string CheckDemoFolderOptions(const DemoFolderOptions& options);

// Makes `options.folder` and its "config" folder and makes or updates "config/rgn_dev.bin"
// through the device manager. The program folder of the process points at `options.folder`
// while it runs and is put back afterwards. False with `report->error` set when the
// options are unusable, the registry cannot be read or written, or another device already
// uses an address the simulated devices need; edits already saved then stay.
bool MakeDemoFolder(const DemoFolderOptions& options, DemoFolderReport* report);
