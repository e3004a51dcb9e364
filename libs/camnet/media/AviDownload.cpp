// Recording downloads as AVI.

#include "camnet/CameraSession.h"
#include "camnet/media/Download.h"

namespace halvo {

int AviDownload(CameraSession&, DownloadRecord&, const void*, bool, const char*,
                CameraDownloadStatus*) {
    return -1;
}

void EndAviDownload(DownloadRecord&) {}

}  // namespace halvo
