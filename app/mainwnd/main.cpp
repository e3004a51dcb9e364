// Tamok: the video-surveillance client.

#include "mainwnd/DornaUIApp.h"

CDornaUIApp theApp;

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
