#pragma once
// One outside H.264 decoder for one video source: derives the decoded format, decodes access
// units into packed YUY2 pictures and converts the last picture to 24-bit BGR for snapshots.

#include <cstddef>
#include <cstdint>

#include "decode/Decode.h"
#include "h264/Hi264Dec.h"

// Packs a 4:2:0 picture as YUY2: row y of 2 x width bytes at out + 2 x width x y holds
// Y(y, 2k) U(y / 2, k) Y(y, 2k + 1) V(y / 2, k). Chroma rows are found at multiples of half
// the luma stride. An odd last pixel of a row gets Y and U only.
void PackPictureToYuy2(const Hi264DecPicture& picture, uint8_t* out);
// The same one pixel pair at a time, without vector instructions: what the vector paths
// must equal byte for byte.
void PackPictureToYuy2Portable(const Hi264DecPicture& picture, uint8_t* out);

// Converts width x height pixels of a 4:2:0 picture to B, G, R bytes, bottom picture row
// first, each row rowBytes (at least width x 3) apart. Pixels outside the picture and the
// bytes after each row's pixels are written 0.
void ConvertPictureToBgr24(const Hi264DecPicture& picture, int width, int height, uint8_t* out,
                           size_t rowBytes);

class CH264Decode {
public:
    CH264Decode();
    // Releases a decoder that the owner left created.
    virtual ~CH264Decode();
    CH264Decode(const CH264Decode&) = delete;
    CH264Decode& operator=(const CH264Decode&) = delete;

    // The output is the input, with H.264 turned into YUY2 of width x height x bit count / 8.
    virtual int SetFormat(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output);
    virtual int Configure(const void* unused1, void* unused2);
    // (Re)creates the outside decoder: 0 created, 1 failed.
    virtual int Create(const BITMAPINFOHEADER* input, BITMAPINFOHEADER* output);
    // Decodes one access unit into `picture` as YUY2: 0 picture produced, 1 none.
    // *pictureLength is the capacity of `picture` in bytes on entry and width x height on
    // return; a picture larger than the output format or the capacity is not packed (1).
    virtual int Decode(const unsigned char* data, int length, unsigned char* picture,
                       int* pictureLength, int unused);
    virtual BITMAPINFOHEADER* GetOutputFormat(BITMAPINFOHEADER* format);
    virtual BITMAPINFOHEADER* GetInputFormat(BITMAPINFOHEADER* format);
    virtual int Destroy();
    // Converts the last picture to rows of width x 3 bytes, bottom row first, for the width
    // and height of `format`; *outLength = width x height x 3, or 0 without a picture.
    virtual int ToRgb24(BITMAPINFOHEADER format, const void* unused1, int unused2,
                        unsigned char* out, int* outLength);

    // As ToRgb24, with rows rowBytes apart (a BMP pads its rows to 4 bytes).
    int ToBgr24Rows(const BITMAPINFOHEADER& format, unsigned char* out, size_t rowBytes,
                    int* outLength) const;
    // Result of the last Hi264DecAU; below 0 when the stream was not decodable.
    int LastResult() const { return lastResult_; }

private:
    Hi264DecHandle handle_ = nullptr;
    Hi264DecAttributes attributes_{};
    int lastResult_ = -1;
    Hi264DecPicture lastPicture_{};
    BITMAPINFOHEADER inputFormat_{};
    BITMAPINFOHEADER outputFormat_{};
};
