#pragma once

// Fonts by face and pixel height. Faces of the original system map to installed fonts:
// "宋体" to AR PL UMing CN, as compact as the original; "黑体", "幼圆" to Noto Sans CJK SC;
// "Arial", "MS Shell Dlg" to Liberation Sans or DejaVu Sans, with the Song face for
// ideographs. Heights stay in pixels: negative is the character (em) height, positive the
// cell height. A Hei face given by its cell draws its ideographs with a face of their own
// whose em is the cell, as the original's (TextFace).

#include "winui/GdiObject.h"
#include "winui/TextLayout.h"

#include <QFont>

#include <string>

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONT = LOGFONT*;

// clang-format off
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_EXTRALIGHT = 200;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_EXTRABOLD = 800;
constexpr int FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE OEM_CHARSET = 255;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE CLEARTYPE_QUALITY = 5;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;
// clang-format on

class CDC;

class CFont : public CGdiObject {
public:
    operator HFONT() const { return m_hObject; }  // NOLINT
    static CFont* FromHandle(HFONT hFont);
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                    LPCTSTR lpszFacename);
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    // nPointSize in tenths of a point, at 96 dpi.
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    BOOL CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* pLogFont);
};

HFONT CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight,
                 DWORD fdwItalic, DWORD fdwUnderline, DWORD fdwStrikeOut, DWORD fdwCharSet,
                 DWORD fdwOutputPrecision, DWORD fdwClipPrecision, DWORD fdwQuality,
                 DWORD fdwPitchAndFamily, LPCTSTR lpszFace);
HFONT CreateFontIndirect(const LOGFONT* lplf);

namespace winui {

// The installed families a face is drawn with, best first.
QStringList MapFontFace(const std::string& face);
// The Qt font of a LOGFONT, with the face mapped and the height in pixels.
QFont MakeQtFont(const LOGFONT& logFont);
// The Qt font of a font handle; the default GUI font for a null or dead handle.
QFont QtFontOf(HFONT font);
// How a LOGFONT or font handle measures and draws text: its Qt font, and a Hei face's own
// face for ideographs.
TextFace MakeTextFace(const LOGFONT& logFont);
TextFace TextFaceOf(HFONT font);
// The font dialogs and controls start with: "MS Shell Dlg" 8 pt (11 px).
QFont DefaultGuiFont();

}  // namespace winui
