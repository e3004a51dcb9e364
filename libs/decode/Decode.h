#pragma once
// The video decode library (libMarlo.so): H.264 frames of many sources are decoded on one
// thread per processor and every picture is handed, packed as YUY2, to one callback.
//
// Calling order: DECODE_Initial, DECODE_Start(), DECODE_SetDecDataCallback; per stream
// DECODE_Start(key), DECODE_SetVideoFormat, DECODE_GetDecVideoFormat, DECODE_DecodeOneFrame
// for every frame (retried after a short sleep while it returns DECODE_FRAME_NO_SLOT),
// DECODE_Stop(key); at shutdown DECODE_Stop(), DECODE_Quit.

#include <cstddef>
#include <cstdint>

#define MARLO_API __attribute__((visibility("default")))

#ifndef TAMOK_BITMAPINFOHEADER_DEFINED
#define TAMOK_BITMAPINFOHEADER_DEFINED
// The Windows bitmap information header, 40 bytes; describes video formats and snapshots.
// Every definition in the project sits behind the same guard and is the same record.
struct BITMAPINFOHEADER {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biSizeImage) == 20);
#endif

// Four-character codes of BITMAPINFOHEADER::biCompression.
constexpr uint32_t DECODE_COMPRESSION_H264 = 0x34363248;  // 'H' '2' '6' '4'
constexpr uint32_t DECODE_COMPRESSION_YUY2 = 0x32595559;  // 'Y' 'U' 'Y' '2'

// One encoded access unit, passed by value. The data is copied before
// DECODE_DecodeOneFrame returns.
struct encode_frame_info {
    int32_t keyFrame;  // nonzero: decoding of the source may start with this frame
    int32_t width;     // must equal the source's format, else the frame is dropped
    int32_t height;
    int32_t time;  // handed back unchanged with the decoded picture
    int32_t spare;
    int32_t dataLength;
    const unsigned char* data;
};
static_assert(offsetof(encode_frame_info, dataLength) == 20);
static_assert(offsetof(encode_frame_info, data) == 24);

// One decoded picture, passed by value to the callback; data is packed YUY2, top row first,
// and valid only while the callback runs.
struct decode_frameInfo {
    int32_t width;  // of the source's output format
    int32_t height;
    int32_t time;        // from the frame's encode_frame_info
    int32_t dataLength;  // the source's picture size: width x height x bit count / 8
    unsigned char* data;
};
static_assert(offsetof(decode_frameInfo, dataLength) == 12);
static_assert(offsetof(decode_frameInfo, data) == 16);

// Runs on the library's decoding threads, with no library lock held.
using DecDataCallback = void (*)(long deviceId, unsigned short channel, long stream,
                                 decode_frameInfo frame, void* user);
// Kept for the interface; the library stores it and never calls it.
using SnapDataCallback = void (*)(long deviceId, unsigned short channel, long stream,
                                  BITMAPINFOHEADER format, unsigned char* picture, void* user);

// Results of DECODE_DecodeOneFrame.
constexpr long DECODE_FRAME_QUEUED = 0;
constexpr long DECODE_FRAME_NOT_RUNNING = 1;
constexpr long DECODE_FRAME_NO_SLOT = 2;  // the source's slots are full: try again shortly
constexpr long DECODE_FRAME_REFUSED = 3;  // longer than a slot (1 MiB) or without data

extern "C" {

// Clears both callbacks and builds one decoding worker per active processor. Always 1.
MARLO_API int DECODE_Initial();
// Starts the workers' threads. Always 1.
MARLO_API int DECODE_Start();
// Sets the format of a started source: 0 unknown source, else 1. An H.264 format gets a new
// decoder and waits for a key frame; the identical format again changes nothing.
MARLO_API int DECODE_SetVideoFormat(long deviceId, long channel, long stream,
                                    BITMAPINFOHEADER format);
// Copies the source's output format (all zero until one is set): 0 unknown source, else 1.
MARLO_API int DECODE_GetDecVideoFormat(long deviceId, long channel, long stream,
                                       BITMAPINFOHEADER* outputFormat);
// Copies the frame into a free slot of its source: DECODE_FRAME_QUEUED, _NOT_RUNNING, _NO_SLOT
// or _REFUSED.
MARLO_API long DECODE_DecodeOneFrame(long deviceId, long channel, long stream,
                                     encode_frame_info frame);
// Stops the workers and removes every source.
MARLO_API void DECODE_Stop();
// Frees the workers (stopping them first when they still run).
MARLO_API void DECODE_Quit();
MARLO_API int DECODE_SetDecDataCallback(DecDataCallback callback, void* user);
MARLO_API int DECODE_SetSnapDataCallback(SnapDataCallback callback, void* user);
// Waits up to 10 s for the next picture of the device and channel (any stream) and writes it
// into `buffer` as a 24-bit BMP file image: 1 and `size` set, or 0 with nothing written
// (no picture in time, or the buffer cannot hold the whole file image).
MARLO_API int DECODE_CapturePictureJPEG(unsigned long& size, long deviceId, unsigned long channel,
                                        unsigned char* buffer, unsigned long bufferSize);
}

// This program's own workers: DECODE_DecodeOneFrame that waits up to `budgetMs` for a slot of
// the source instead of answering DECODE_FRAME_NO_SLOT at once. The caller sleeps inside the
// library until the source's queue is down to half (or the library stops).
extern "C" MARLO_API long Marlo_QueueFrameWaiting(long deviceId, long channel, long stream,
                                                  encode_frame_info frame, int budgetMs);

// The program's area editors: DECODE_CapturePictureJPEG for the picture the device's channel
// (any stream) decoded last, without waiting: 0 with nothing written when it has decoded none,
// or the buffer cannot hold the whole file image. A silent device leaves the caller's thread
// free; its last picture is captured again.
extern "C" MARLO_API int Marlo_CaptureLatestPicture(unsigned long& size, long deviceId,
                                                    unsigned long channel, unsigned char* buffer,
                                                    unsigned long bufferSize);

// Per-source overloads; C++ linkage, as C has no overloading.
// Adds a source (an existing one is kept). Always 1.
MARLO_API int DECODE_Start(long deviceId, long channel, long stream);
// Removes a source and its decoder; an unknown key changes nothing.
MARLO_API void DECODE_Stop(long deviceId, long channel, long stream);
