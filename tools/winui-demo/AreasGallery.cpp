/*
 * Creates a top-level window of channel and area controls, each put into a fixed sample state.
 * ShowAreasGallery makes the window first and then calls Build, because the children need its
 * handle as their parent. Build decodes one simulated camera picture and passes the same bytes to
 * the motion and the mask control; without a picture, both calls are skipped and the rest is built
 * as usual.
 */
#include "AreasGallery.h"

#include "controls/Calendar.h"
#include "controls/ChannelCheck.h"
#include "controls/NumEdit.h"
#include "controls/SelectCoverStatic.h"
#include "controls/SelectStatic.h"
#include "controls/SeparationCombo.h"
#include "core/LangTable.h"
#include "core/LittleEndian.h"
#include "devsim/VideoClip.h"
#include "h264/Hi264Dec.h"
#include "winui/DC.h"
#include "winui/GridCtrl.h"
#include "winui/Static.h"
#include "winui/User32.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace demo {

namespace {

enum : UINT {
    kCaption = 3101,
    kChannels,
    kNumber,
    kMotion,
    kCover,
    kSplit,
};

constexpr COLORREF kPage = RGB(50, 58, 81);

// Colour conversion can leave the byte range: luma 16 with a U difference of -128 gives (516 *
// -128 + 128) >> 8 = -258, which becomes 0 here, while a bare cast would wrap it to 254.
std::uint8_t Clamp(int value) {
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// The first picture of a simulated camera's stream as the decode library captures it: a
// 40-byte header, then bottom-up 24-bit rows. Empty when the encoder or decoder is missing.
std::vector<std::uint8_t> CaptureDevsimFrame() {
    std::string error;
    auto clip = devsim::GetVideoClip(704, 576, 1, &error);
    if (!clip || clip->frames.empty()) {
        return {};
    }
    Hi264DecAttributes attributes{};
    Hi264DecHandle decoder = Hi264DecCreate(&attributes);
    if (decoder == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> capture;
    for (const devsim::EncodedFrame& frame : clip->frames) {
        Hi264DecPicture picture{};
        int32_t result = Hi264DecAU(decoder, frame.data.data(),
                                    static_cast<int32_t>(frame.data.size()), 0, &picture, 0);
        // A frame that brings no picture is followed by a call without data and with the
        // end-of-stream flag, a chance for the decoder to hand out one it still holds. If that
        // fails too, the next frame is tried.
        if (result != HI264DEC_OK) {
            result = Hi264DecAU(decoder, nullptr, 0, 0, &picture, HI264DEC_FLAG_END_OF_STREAM);
        }
        if (result != HI264DEC_OK) {
            continue;
        }
        const int width = static_cast<int>(picture.width);
        const int height = static_cast<int>(picture.height);
        le::Writer out(&capture);
        // The fields add up to 4 + 4 + 4 + 2 + 2 + 24 = 40 bytes. A positive height declares
        // bottom-up rows, so the loop starts at the last one. No padding is written: 704 pixels
        // take 2112 bytes, already the multiple of four a DIB row needs.
        out.U32(40);
        out.I32(width);
        out.I32(height);
        out.U16(1);
        out.U16(24);
        out.Fill(0, 24);
        for (int row = height - 1; row >= 0; --row) {
            for (int x = 0; x < width; ++x) {
                // Fixed-point conversion with 8 fraction bits, 128 being the rounding half. Luma
                // 235 with neutral chroma gives (298 * 219 + 128) >> 8 = 255 in each channel,
                // which is white. Bytes go out as blue, green, red.
                const int y = picture.luma[row * picture.lumaStride + x] - 16;
                // One chroma sample serves two by two pixels: columns 6 and 7 of rows 10 and 11
                // read sample 3 of chroma row 5.
                const int chroma = (row / 2) * static_cast<int>(picture.chromaStride) + x / 2;
                const int u = picture.chromaU[chroma] - 128;
                const int v = picture.chromaV[chroma] - 128;
                out.U8(Clamp((298 * y + 516 * u + 128) >> 8));
                out.U8(Clamp((298 * y - 100 * u - 208 * v + 128) >> 8));
                out.U8(Clamp((298 * y + 409 * v + 128) >> 8));
            }
        }
        break;
    }
    Hi264DecDestroy(decoder);
    return capture;
}

class AreasGallery : public CWnd {
public:
    void Build() {
        GetLangTable().Load(CLangTable::kEnglishLanguageId);
        const DWORD child = WS_CHILD | WS_VISIBLE;
        caption_.Create("Channel grid, digit edit, calendar, motion and mask areas, split picker",
                        child, CRect(12, 6, 700, 22), this, kCaption);

        ::CreateWindowEx(0, GRIDCTRL_CLASSNAME, "", child, 12, 28, 300, 120, m_hWnd,
                         reinterpret_cast<HMENU>(kChannels), nullptr, nullptr);
        // The window made above is looked up by its id, so it must exist before this call.
        channels_.SubclassDlgItem(kChannels, this);
        channels_.SetLayout(4, 5);
        const std::uint8_t masks[] = {15, 5, 0, 8};
        for (unsigned g = 0; g < 4; ++g) {
            channels_.SetCheck(g, masks[g]);
        }

        number_.Create(child | WS_BORDER, CRect(12, 156, 132, 180), this, kNumber);
        number_.SetWindowText("1234");

        const CalendarDate today = CalendarLocalDate(std::time(nullptr));
        calendar_.Create(POINT{330, 28}, this);
        // Bits 0, 2, 6, 7, 9, 13, 15 and 16 are set, low enough to fit a month of any length.
        const std::uint32_t marks[] = {0x0001A2C5U};
        calendar_.SetMarkDays(marks, 1, today.year, today.month);
        calendar_.ShowWindow(SW_SHOW);

        ::CreateWindowEx(0, GRIDCTRL_CLASSNAME, "", child, 580, 28, 330, 180, m_hWnd,
                         reinterpret_cast<HMENU>(kSplit), nullptr, nullptr);
        split_.SubclassDlgItem(kSplit, this);
        split_.SetLayout(3, 3);
        split_.SetChannelCount(16);
        for (unsigned cell = 0; cell < 9; ++cell) {
            split_.SetCellChannel(static_cast<signed char>(cell + 1), cell);
        }

        const std::vector<std::uint8_t> frame = CaptureDevsimFrame();
        // Points into frame, which must therefore outlive the SetPicture calls. It is not used
        // when frame is empty.
        const auto* dib = reinterpret_cast<const BITMAPINFOHEADER*>(frame.data());

        motion_.Create("", child | SS_NOTIFY, CRect(12, 230, 366, 476), this, kMotion);
        motion_.SetGrid(1, 22, 15);
        // The 88 bytes are 22 words of 32 bits. Words 4 to 8, at offsets 16 to 32, get bits 12 to
        // 19: a block eight bits wide and five rows high.
        std::vector<std::uint8_t> area(88, 0);
        for (int row = 4; row < 9; ++row) {
            le::StoreU32(area.data() + 4 * row, 0x000FF000U);
        }
        motion_.SetAreaMask(area.data());
        if (!frame.empty()) {
            motion_.SetPicture(dib, frame.size());
        }

        cover_.Create("", child | SS_NOTIFY, CRect(390, 230, 744, 476), this, kCover);
        cover_.SetGrid(1, 22, 15);
        cover_.ClearAreas();
        // The areas go into the incoming block first; LoadAreas comes after them so that it finds
        // them filled in.
        cover_.IncomingBlock().areas[0] = CoverArea{10, 15, 25, 30, 0, 1};
        cover_.IncomingBlock().areas[1] = CoverArea{55, 50, 30, 35, 0, 1};
        cover_.LoadAreas();
        if (!frame.empty()) {
            cover_.SetPicture(dib, frame.size());
        }
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case WM_ERASEBKGND: {
                CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
                CRect client;
                GetClientRect(&client);
                dc->FillSolidRect(&client, kPage);
                return TRUE;
            }
            case WM_CTLCOLORSTATIC: {
                CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
                dc->SetTextColor(RGB(255, 255, 255));
                dc->SetBkMode(TRANSPARENT);
                return reinterpret_cast<LRESULT>(::GetStockObject(NULL_BRUSH));
            }
            default:
                break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CStatic caption_;
    CChannelCheck channels_;
    CNumEdit number_;
    Calendar calendar_;
    CSeparationCombo split_;
    CSelectStatic motion_;
    CSelectCoverStatic cover_;
};

}  // namespace

// Returns null when the window cannot be created, after freeing the object.
CWnd* ShowAreasGallery(int x, int y) {
    auto* gallery = new AreasGallery;
    if (!gallery->CreateEx(0, "AfxWnd", "Channel and area controls",
                           WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, x, y, 930, 520,
                           nullptr, nullptr)) {
        delete gallery;
        return nullptr;
    }
    gallery->Build();
    return gallery;
}

}  // namespace demo
