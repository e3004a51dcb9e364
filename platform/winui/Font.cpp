#include "Font.h"

#include <QFontMetrics>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace winui {

namespace {

class FontObject : public GdiObject {
public:
    FontObject() : GdiObject(Kind::Font) {}
    int Describe(int bytes, void* out) const override {
        if (out == nullptr) {
            return static_cast<int>(sizeof(LOGFONT));
        }
        int size = std::min(bytes, static_cast<int>(sizeof(LOGFONT)));
        std::memcpy(out, &logFont, static_cast<size_t>(std::max(size, 0)));
        return size;
    }
    LOGFONT logFont{};
    QFont font;
    std::optional<TextFace> face;
};

FontObject* AsFontObject(HGDIOBJ handle) {
    return GdiCast<FontObject>(handle, GdiObject::Kind::Font);
}

// Song-style faces (and the brush faces, which have no closer substitute) take a compact Song
// substitute; the Hei-style ones keep the tall sans one.
const char* const kSongFaces[] = {"宋体",  "新宋体", "SimSun",   "NSimSun", "楷体",
                                  "KaiTi", "仿宋",   "FangSong", "隶书",    "LiSu"};
const char* const kHeiFaces[] = {"黑体",    "SimHei",   "幼圆",
                                 "YouYuan", "微软雅黑", "Microsoft YaHei"};
const char* const kSansFaces[] = {
    "Arial",    "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",        "Tahoma",      "Verdana",
    "Segoe UI", "System",       "Helvetica",      "Microsoft Sans Serif", "Arial Narrow"};
const char* const kSerifFaces[] = {"Times New Roman", "Times", "MS Serif", "Georgia"};
const char* const kMonoFaces[] = {"Courier New", "Courier",        "Fixedsys",
                                  "Terminal",    "Lucida Console", "Consolas"};

bool SameFace(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

template <size_t N>
bool FaceIn(const std::string& face, const char* const (&faces)[N]) {
    return std::any_of(std::begin(faces), std::end(faces),
                       [&](const char* f) { return SameFace(face, f); });
}

// SimSun's line is its em; AR PL UMing's is 1.06 em, with bitmap sizes of 11 to 16 pixels
// whose line is the em, so a cell height gives ideographs of the original's size. Noto Sans
// CJK's line is 1.45 em: the pages' Hei texts were fitted with it in both languages, and a
// more compact Hei substitute (1.17 em) makes their Latin texts outgrow the pages' labels.
const QString kSong = QStringLiteral("AR PL UMing CN");
const QString kCjk = QStringLiteral("Noto Sans CJK SC");

std::string FaceOf(const LOGFONT& logFont) {
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, logFont.lfFaceName, LF_FACESIZE);
    return face;
}

// The face of a font, with the ideographs of a Hei face given by its cell height drawn apart:
// the mapped sans face's line is 1.45 em, so the Qt font whose line fits the cell draws
// ideographs of 2/3 of the original's size, whose cell is its em. The ideographs take the
// largest em up to the cell whose pixels stay within the line, centred on it; the Latin keeps
// the Qt font, which the pages' English labels fit.
TextFace MakeFace(const LOGFONT& logFont, const QFont& font) {
    if (logFont.lfHeight <= 0 || !FaceIn(FaceOf(logFont), kHeiFaces)) {
        return TextFace(font);
    }
    const QFontMetrics metrics(font);
    const int line = metrics.ascent() + metrics.descent();
    const QString sample = QStringLiteral("国码流量圈");
    QFont ideographs(font);
    ideographs.setFamilies({kCjk});
    for (int em = logFont.lfHeight;; --em) {
        ideographs.setPixelSize(em);
        const QRectF ink = QFontMetricsF(ideographs).tightBoundingRect(sample);
        const int top = static_cast<int>(std::floor(ink.top()));
        const int rows = static_cast<int>(std::ceil(ink.bottom())) - top;
        if (rows <= line || em <= font.pixelSize()) {
            return TextFace(font, ideographs, std::max(0, (line - rows) / 2) - top);
        }
    }
}

}  // namespace

QStringList MapFontFace(const std::string& face) {
    if (FaceIn(face, kSongFaces)) {
        return {kSong, kCjk, QStringLiteral("DejaVu Sans")};
    }
    if (FaceIn(face, kHeiFaces)) {
        return {kCjk, QStringLiteral("DejaVu Sans")};
    }
    if (FaceIn(face, kSerifFaces)) {
        return {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif"), kSong, kCjk};
    }
    if (FaceIn(face, kMonoFaces)) {
        return {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"), kSong, kCjk};
    }
    QStringList families;
    if (!face.empty() && !FaceIn(face, kSansFaces)) {
        families << QString::fromUtf8(face.c_str());
    }
    families << QStringLiteral("Liberation Sans") << QStringLiteral("DejaVu Sans") << kSong << kCjk;
    return families;
}

QFont MakeQtFont(const LOGFONT& logFont) {
    const std::string faceName = FaceOf(logFont);
    QFont font;
    font.setFamilies(MapFontFace(faceName));
    font.setWeight(static_cast<QFont::Weight>(
        std::clamp(logFont.lfWeight == FW_DONTCARE ? FW_NORMAL : static_cast<int>(logFont.lfWeight),
                   1, 1000)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    if (logFont.lfQuality == NONANTIALIASED_QUALITY) {
        font.setStyleStrategy(QFont::NoAntialias);
    }
    int height = logFont.lfHeight;
    int pixels = 11;
    if (height < 0) {
        pixels = -height;
    } else if (height > 0) {
        // A cell height (ascent plus descent): take the em of the mapped font whose cell is that
        // high, so a line stays within the controls sized for the original face.
        QFont probe(font);
        probe.setPixelSize(100);
        QFontMetricsF metrics(probe);
        double cell = metrics.ascent() + metrics.descent();
        pixels = cell > 0 ? static_cast<int>(std::lround(height * 100.0 / cell)) : height;
        // Then settle on the whole-pixel line the text is laid out with: the Song substitute
        // has bitmap sizes whose line is exactly the em, as the original's.
        auto line = [&](int em) {
            probe.setPixelSize(em);
            QFontMetrics whole(probe);
            return whole.ascent() + whole.descent();
        };
        pixels = std::max(pixels, 1);
        while (pixels > 1 && line(pixels) > height) {
            --pixels;
        }
        while (pixels < 4 * height && line(pixels + 1) <= height) {
            ++pixels;
        }
    }
    font.setPixelSize(std::max(pixels, 1));
    return font;
}

TextFace MakeTextFace(const LOGFONT& logFont) {
    return MakeFace(logFont, MakeQtFont(logFont));
}

TextFace TextFaceOf(HFONT font) {
    if (FontObject* object = AsFontObject(font)) {
        return object->face ? *object->face : TextFace(object->font);
    }
    return TextFace(DefaultGuiFont());
}

QFont QtFontOf(HFONT font) {
    if (FontObject* object = AsFontObject(font)) {
        return object->font;
    }
    return DefaultGuiFont();
}

QFont DefaultGuiFont() {
    return QtFontOf(GetStockObject(DEFAULT_GUI_FONT));
}

}  // namespace winui

namespace winui::detail {

HGDIOBJ MakeStockFont(int index) {
    LOGFONT logFont{};
    logFont.lfHeight = -11;
    logFont.lfWeight = FW_NORMAL;
    const char* face = index == SYSTEM_FONT ? "System" : "MS Shell Dlg";
    if (index == SYSTEM_FONT) {
        logFont.lfHeight = 16;
        logFont.lfWeight = FW_BOLD;
    }
    std::strncpy(logFont.lfFaceName, face, LF_FACESIZE - 1);
    HFONT font = ::CreateFontIndirect(&logFont);
    font->MarkStock();
    return font;
}

}  // namespace winui::detail

HFONT CreateFontIndirect(const LOGFONT* lplf) {
    if (lplf == nullptr) {
        return nullptr;
    }
    auto* object = new winui::FontObject;
    object->logFont = *lplf;
    object->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    object->font = winui::MakeQtFont(object->logFont);
    object->face = winui::MakeFace(object->logFont, object->font);
    return object;
}

HFONT CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight,
                 DWORD fdwItalic, DWORD fdwUnderline, DWORD fdwStrikeOut, DWORD fdwCharSet,
                 DWORD fdwOutputPrecision, DWORD fdwClipPrecision, DWORD fdwQuality,
                 DWORD fdwPitchAndFamily, LPCTSTR lpszFace) {
    LOGFONT logFont{};
    logFont.lfHeight = nHeight;
    logFont.lfWidth = nWidth;
    logFont.lfEscapement = nEscapement;
    logFont.lfOrientation = nOrientation;
    logFont.lfWeight = fnWeight;
    logFont.lfItalic = static_cast<BYTE>(fdwItalic);
    logFont.lfUnderline = static_cast<BYTE>(fdwUnderline);
    logFont.lfStrikeOut = static_cast<BYTE>(fdwStrikeOut);
    logFont.lfCharSet = static_cast<BYTE>(fdwCharSet);
    logFont.lfOutPrecision = static_cast<BYTE>(fdwOutputPrecision);
    logFont.lfClipPrecision = static_cast<BYTE>(fdwClipPrecision);
    logFont.lfQuality = static_cast<BYTE>(fdwQuality);
    logFont.lfPitchAndFamily = static_cast<BYTE>(fdwPitchAndFamily);
    if (lpszFace != nullptr) {
        std::strncpy(logFont.lfFaceName, lpszFace, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&logFont);
}

CFont* CFont::FromHandle(HFONT hFont) {
    return static_cast<CFont*>(CGdiObject::FromHandle(hFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality, BYTE nPitchAndFamily,
                       LPCTSTR lpszFacename) {
    return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                               bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                               nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    return Attach(::CreateFontIndirect(lpLogFont));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    LOGFONT logFont{};
    logFont.lfHeight = nPointSize;
    logFont.lfCharSet = DEFAULT_CHARSET;
    if (lpszFaceName != nullptr) {
        std::strncpy(logFont.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    }
    return CreatePointFontIndirect(&logFont, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC*) {
    if (lpLogFont == nullptr) {
        return FALSE;
    }
    LOGFONT logFont = *lpLogFont;
    // Tenths of a point at 96 dpi to a character height in pixels.
    logFont.lfHeight = -MulDiv(lpLogFont->lfHeight, 96, 720);
    return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONT* pLogFont) {
    return ::GetObject(m_hObject, static_cast<int>(sizeof(LOGFONT)), pLogFont);
}
