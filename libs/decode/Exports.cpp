// The exported functions of libMarlo.so, all on the one pool that lives as long as the
// library is loaded.

#include "decode/Decode.h"
#include "decode/DecodePool.h"

namespace {

// Callers anywhere in the process share this object's sources, callbacks and running state, so
// DECODE_Stop without arguments ends decoding for all of them.
CDecodePool g_pool;

// Keeps the low 32 bits of each number. Where long has 64 bits, device ids 1 and 0x100000001
// therefore name the same source.
VideoSourceKey Key(long deviceId, long channel, long stream) {
    return VideoSourceKey{static_cast<int32_t>(deviceId), static_cast<int32_t>(channel),
                          static_cast<int32_t>(stream)};
}

}  // namespace

int DECODE_Initial() {
    return g_pool.Initial();
}

int DECODE_Start() {
    return g_pool.Start();
}

int DECODE_Start(long deviceId, long channel, long stream) {
    return g_pool.Start(Key(deviceId, channel, stream));
}

// The source must have been started first: for one that a stop has removed, the pool takes no
// format and returns 0.
int DECODE_SetVideoFormat(long deviceId, long channel, long stream, BITMAPINFOHEADER format) {
    return g_pool.SetVideoFormat(Key(deviceId, channel, stream), format);
}

int DECODE_GetDecVideoFormat(long deviceId, long channel, long stream,
                             BITMAPINFOHEADER* outputFormat) {
    return g_pool.GetDecVideoFormat(Key(deviceId, channel, stream), outputFormat);
}

long DECODE_DecodeOneFrame(long deviceId, long channel, long stream, encode_frame_info frame) {
    return g_pool.DecodeOneFrame(Key(deviceId, channel, stream), frame);
}

// Unlike DECODE_DecodeOneFrame, which answers DECODE_FRAME_NO_SLOT at once, this sleeps up to
// budgetMs for a slot of its source; stopping the pool ends the wait early.
long Marlo_QueueFrameWaiting(long deviceId, long channel, long stream, encode_frame_info frame,
                             int budgetMs) {
    return g_pool.QueueFrame(Key(deviceId, channel, stream), frame, budgetMs);
}

void DECODE_Stop(long deviceId, long channel, long stream) {
    g_pool.Stop(Key(deviceId, channel, stream));
}

// Removes the sources as well, so after another DECODE_Start each needs its own start and format
// again.
void DECODE_Stop() {
    g_pool.Stop();
}

void DECODE_Quit() {
    g_pool.Quit();
}

int DECODE_SetDecDataCallback(DecDataCallback callback, void* user) {
    return g_pool.SetDecDataCallback(callback, user);
}

int DECODE_SetSnapDataCallback(SnapDataCallback callback, void* user) {
    return g_pool.SetSnapDataCallback(callback, user);
}

// No stream is named: the next picture of any stream of the device and channel will do.
int DECODE_CapturePictureJPEG(unsigned long& size, long deviceId, unsigned long channel,
                              unsigned char* buffer, unsigned long bufferSize) {
    return g_pool.CapturePicture(size, static_cast<int32_t>(deviceId),
                                 static_cast<uint32_t>(channel), buffer, bufferSize);
}

int Marlo_CaptureLatestPicture(unsigned long& size, long deviceId, unsigned long channel,
                               unsigned char* buffer, unsigned long bufferSize) {
    return g_pool.CaptureLatestPicture(size, static_cast<int32_t>(deviceId),
                                       static_cast<uint32_t>(channel), buffer, bufferSize);
}
