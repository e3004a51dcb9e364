/*
 * Gives portable code the Win32 vocabulary for drawing: flag and mode constants for blits, text,
 * pens, brushes, frames and edges, and the records that describe bitmaps, blends and gradients.
 * There is no behaviour here, only values and layouts. The constants fall into families, and a
 * number has a meaning only within its own family, since the same small values recur in many of
 * them. Some families are bits to be ORed together, others are plain enumerations that must be
 * compared whole. The bitmap records are pinned by static assertions, so a change of field order
 * or size stops the build.
 */
#pragma once

// GDI constants and records with their Win32 names and values. The records keep the Win32
// layout (pinned below) because callers fill them and pass them by pointer, as on Win32;
// byte buffers holding them are read through winui/Dib.h, never by a cast.

#include "winui/WinUser.h"

#include <cstddef>
#include <cstdint>

// Raster operations (BitBlt, StretchBlt, PatBlt).
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
// Bits 16 to 23 of each code are a truth table over pattern, source and destination, indexed by 4
// * P + 2 * S + D. SRCPAINT has 0xEE there, which is set wherever S or D is 1; SRCAND has 0x88,
// set only where both are.
constexpr std::uint32_t SRCPAINT = 0x00EE0086;
constexpr std::uint32_t SRCAND = 0x008800C6;
constexpr std::uint32_t SRCINVERT = 0x00660046;
constexpr std::uint32_t SRCERASE = 0x00440328;
constexpr std::uint32_t NOTSRCCOPY = 0x00330008;
constexpr std::uint32_t NOTSRCERASE = 0x001100A6;
constexpr std::uint32_t MERGECOPY = 0x00C000CA;
constexpr std::uint32_t MERGEPAINT = 0x00BB0226;
constexpr std::uint32_t PATCOPY = 0x00F00021;
constexpr std::uint32_t PATPAINT = 0x00FB0A09;
constexpr std::uint32_t PATINVERT = 0x005A0049;
constexpr std::uint32_t DSTINVERT = 0x00550009;
constexpr std::uint32_t BLACKNESS = 0x00000042;
constexpr std::uint32_t WHITENESS = 0x00FF0062;

// Binary raster operations of pens and fills (SetROP2).
constexpr int R2_BLACK = 1;
// Each code less one is a truth table over pen and destination, indexed by 2 * P + D. R2_XORPEN
// gives 7 - 1 = 6, binary 0110, set where the two differ; R2_COPYPEN gives 12, binary 1100, set
// where the pen is 1.
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Stretch modes (all of them take the nearest pixel here).
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
// The STRETCH_ names are aliases with equal values, so a switch cannot list both names of a pair.
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// Text alignment (SetTextAlign).
constexpr unsigned TA_NOUPDATECP = 0;
// These are not independent bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE (24)
// contains TA_BOTTOM (8). Mask out the horizontal or vertical part and compare it whole; a test
// for TA_RIGHT alone also matches centred text.
constexpr unsigned TA_UPDATECP = 1;
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;

// DrawText formats.
constexpr unsigned DT_TOP = 0x00000000;
// Left and top are zero, so they cannot be tested as bits; they hold when the centre, right and
// bottom bits are absent.
constexpr unsigned DT_LEFT = 0x00000000;
constexpr unsigned DT_CENTER = 0x00000001;
constexpr unsigned DT_RIGHT = 0x00000002;
constexpr unsigned DT_VCENTER = 0x00000004;
constexpr unsigned DT_BOTTOM = 0x00000008;
constexpr unsigned DT_WORDBREAK = 0x00000010;
constexpr unsigned DT_SINGLELINE = 0x00000020;
constexpr unsigned DT_EXPANDTABS = 0x00000040;
constexpr unsigned DT_TABSTOP = 0x00000080;
constexpr unsigned DT_NOCLIP = 0x00000100;
constexpr unsigned DT_EXTERNALLEADING = 0x00000200;
constexpr unsigned DT_CALCRECT = 0x00000400;
constexpr unsigned DT_NOPREFIX = 0x00000800;
constexpr unsigned DT_INTERNAL = 0x00001000;
constexpr unsigned DT_EDITCONTROL = 0x00002000;
constexpr unsigned DT_PATH_ELLIPSIS = 0x00004000;
constexpr unsigned DT_END_ELLIPSIS = 0x00008000;
constexpr unsigned DT_MODIFYSTRING = 0x00010000;
constexpr unsigned DT_RTLREADING = 0x00020000;
constexpr unsigned DT_WORD_ELLIPSIS = 0x00040000;
constexpr unsigned DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr unsigned DT_HIDEPREFIX = 0x00100000;
constexpr unsigned DT_PREFIXONLY = 0x00200000;

// Bitmap compression and colour-table use.
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_JPEG = 4;
constexpr std::uint32_t BI_PNG = 5;
constexpr unsigned DIB_RGB_COLORS = 0;
// With this value the colour table holds 16-bit palette indices instead of RGBQUAD entries, which
// changes the size of the table.
constexpr unsigned DIB_PAL_COLORS = 1;

// AlphaBlend.
constexpr std::uint8_t AC_SRC_OVER = 0x00;
constexpr std::uint8_t AC_SRC_ALPHA = 0x01;

// GradientFill.
constexpr std::uint32_t GRADIENT_FILL_RECT_H = 0x00000000;
// The two rectangle modes take GRADIENT_RECT records as their mesh, the triangle mode takes
// GRADIENT_TRIANGLE.
constexpr std::uint32_t GRADIENT_FILL_RECT_V = 0x00000001;
constexpr std::uint32_t GRADIENT_FILL_TRIANGLE = 0x00000002;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr unsigned BS_SOLID = 0;
constexpr unsigned BS_NULL = 1;
// A second name for the same style; a brush made with either one paints nothing.
constexpr unsigned BS_HOLLOW = BS_NULL;
constexpr unsigned BS_HATCHED = 2;
constexpr unsigned BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects (GetStockObject) beside those of winui/WinUser.h.
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DC_BRUSH = 18;
constexpr int DC_PEN = 19;

// Font weights, character sets and families are in winui/Font.h.

// GetObjectType results and object kinds.
constexpr unsigned OBJ_PEN = 1;
// The values have gaps, so they do not serve as indexes into a dense table.
constexpr unsigned OBJ_BRUSH = 2;
constexpr unsigned OBJ_DC = 3;
constexpr unsigned OBJ_FONT = 6;
constexpr unsigned OBJ_BITMAP = 7;
constexpr unsigned OBJ_REGION = 8;
constexpr unsigned OBJ_MEMDC = 10;

// DrawFrameControl.
constexpr unsigned DFC_CAPTION = 1;
constexpr unsigned DFC_MENU = 2;
constexpr unsigned DFC_SCROLL = 3;
constexpr unsigned DFC_BUTTON = 4;
// The low values repeat between kinds and need the DFC_ constant beside them: 0x0001 is the
// minimise button with DFC_CAPTION but the down arrow with DFC_SCROLL. The flags from 0x0100 up
// are ORed on top, so a ticked flat check box is 0x0000 | 0x4000 | 0x0400 = 0x4400.
constexpr unsigned DFCS_CAPTIONCLOSE = 0x0000;
constexpr unsigned DFCS_CAPTIONMIN = 0x0001;
constexpr unsigned DFCS_CAPTIONMAX = 0x0002;
constexpr unsigned DFCS_CAPTIONRESTORE = 0x0003;
constexpr unsigned DFCS_SCROLLUP = 0x0000;
constexpr unsigned DFCS_SCROLLDOWN = 0x0001;
constexpr unsigned DFCS_SCROLLLEFT = 0x0002;
constexpr unsigned DFCS_SCROLLRIGHT = 0x0003;
constexpr unsigned DFCS_BUTTONCHECK = 0x0000;
constexpr unsigned DFCS_BUTTONRADIO = 0x0004;
constexpr unsigned DFCS_BUTTON3STATE = 0x0008;
constexpr unsigned DFCS_BUTTONPUSH = 0x0010;
constexpr unsigned DFCS_INACTIVE = 0x0100;
constexpr unsigned DFCS_PUSHED = 0x0200;
constexpr unsigned DFCS_CHECKED = 0x0400;
constexpr unsigned DFCS_FLAT = 0x4000;
constexpr unsigned DFCS_MONO = 0x8000;

// DrawState.
constexpr unsigned DST_COMPLEX = 0x0000;
constexpr unsigned DST_TEXT = 0x0001;
constexpr unsigned DST_PREFIXTEXT = 0x0002;
constexpr unsigned DST_ICON = 0x0003;
constexpr unsigned DST_BITMAP = 0x0004;
constexpr unsigned DSS_NORMAL = 0x0000;
constexpr unsigned DSS_UNION = 0x0010;
constexpr unsigned DSS_DISABLED = 0x0020;
constexpr unsigned DSS_MONO = 0x0080;
constexpr unsigned DSS_RIGHT = 0x8000;

// DrawEdge.
constexpr unsigned BDR_RAISEDOUTER = 0x0001;
constexpr unsigned BDR_SUNKENOUTER = 0x0002;
constexpr unsigned BDR_RAISEDINNER = 0x0004;
constexpr unsigned BDR_SUNKENINNER = 0x0008;
// Each edge joins one outer and one inner bit: raised is 1 | 4 = 5, sunken 2 | 8 = 10, etched 2 |
// 4 = 6 and bump 1 | 8 = 9.
constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;
constexpr unsigned BF_LEFT = 0x0001;
constexpr unsigned BF_TOP = 0x0002;
constexpr unsigned BF_RIGHT = 0x0004;
constexpr unsigned BF_BOTTOM = 0x0008;
constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;

#pragma pack(push, 1)
// Blue comes first in memory, the reverse of a COLORREF, whose lowest byte is red; copying one
// onto the other swaps the two channels.
typedef struct tagRGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
} RGBQUAD;
#pragma pack(pop)

// The decode and display libraries define the same record behind the same guard, so that
// a file may include their headers and these in any order.
#ifndef TAMOK_BITMAPINFOHEADER_DEFINED
#define TAMOK_BITMAPINFOHEADER_DEFINED

// Natural alignment already gives the 40 bytes of the Win32 record, so no packing is needed.
// Whichever header comes first supplies the definition, so a change here must be made in the other
// copies too. The defaults leave biSize at 0; code that fills the record sets it.
struct BITMAPINFOHEADER {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: rows bottom-up in a DIB
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;  // 0 BI_RGB, 3 BI_BITFIELDS, above 3 a FourCC
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

#endif

typedef BITMAPINFOHEADER *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

#pragma pack(push, 1)
// bmiColors is only the first entry of a table that runs on past the record. With 256 colours the
// whole block takes 40 + 256 * 4 = 1064 bytes, so sizeof (44) is not enough to allocate or copy
// one.
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

// The file header of a .bmp file: 14 bytes, packed as on disk.
typedef struct tagBITMAPFILEHEADER {
    // Packing puts bfSize at offset 2, right after this field; with natural alignment it would
    // move to 4 and the record would grow from 14 to 16 bytes.
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER;
#pragma pack(pop)

static_assert(sizeof(RGBQUAD) == 4);
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16);
static_assert(offsetof(BITMAPINFOHEADER, biClrUsed) == 32);
static_assert(sizeof(BITMAPINFO) == 44);
static_assert(sizeof(BITMAPFILEHEADER) == 14);
static_assert(offsetof(BITMAPFILEHEADER, bfOffBits) == 10);

// GetObject of a bitmap.
typedef struct tagBITMAP {
    std::int32_t bmType;
    std::int32_t bmWidth;
    std::int32_t bmHeight;
    std::int32_t bmWidthBytes;
    std::uint16_t bmPlanes;
    std::uint16_t bmBitsPixel;
    // A pointer, so the size of this record depends on the platform, unlike that of the file
    // records above.
    void* bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

typedef struct _BLENDFUNCTION {
    std::uint8_t BlendOp;
    std::uint8_t BlendFlags;
    std::uint8_t SourceConstantAlpha;
    std::uint8_t AlphaFormat;
} BLENDFUNCTION, *PBLENDFUNCTION;

// Colour channels here are 16 bits wide, with an 8-bit value in the high byte: 0xFF becomes
// 0xFF00.
typedef std::uint16_t COLOR16;
typedef struct _TRIVERTEX {
    std::int32_t x;
    std::int32_t y;
    COLOR16 Red;
    COLOR16 Green;
    COLOR16 Blue;
    COLOR16 Alpha;
} TRIVERTEX, *PTRIVERTEX;

// The fields are indexes into the TRIVERTEX array passed along with the mesh, not coordinates; the
// same goes for the triangle record.
typedef struct _GRADIENT_RECT {
    std::uint32_t UpperLeft;
    std::uint32_t LowerRight;
} GRADIENT_RECT, *PGRADIENT_RECT;

typedef struct _GRADIENT_TRIANGLE {
    std::uint32_t Vertex1;
    std::uint32_t Vertex2;
    std::uint32_t Vertex3;
} GRADIENT_TRIANGLE, *PGRADIENT_TRIANGLE;
