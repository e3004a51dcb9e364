// Setup: the installer launcher of the medium.

#include "OstrelApp.h"

COstrelApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
