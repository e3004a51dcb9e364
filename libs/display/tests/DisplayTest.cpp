/*
 * Drives the exported DISPLAY functions against a simulated window and checks the result by
 * reading pixels back from its frame buffer. A typical test splits the layout, binds a source to a
 * port, installs the layout, starts the source, sets its format and feeds a picture; leaving out a
 * step is how the refusals are tested. Port rectangles arrive in screen coordinates while frame
 * pixels count from the window's client origin, so the fixture converts between the two. The
 * fixture sets up the window before DISPLAY_Init and takes everything down again after each of its
 * tests.
 */
#include "display/Display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "DisplayTestSupport.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/PixelConvert.h"
#include "ddraw/Window.h"
#include "tessel/Layout.h"

using namespace display_test;

namespace {

// Registered while globals are initialised, so the application object exists before the first
// test's SetUp. GoogleTest owns the environment and deletes it; the pointer here exists just to
// run the registration.
[[maybe_unused]] auto* const gui = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// The origin is not (0, 0), so screen and client coordinates differ and mixing them up would move
// the pixels the tests probe.
constexpr int kWindowLeft = 100;
constexpr int kWindowTop = 50;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr unsigned long kDevice = 7;

// Its value is not read in these tests: the address serves as a unique window handle.
int windowObject = 0;
void* const kWindow = &windowObject;

// Records repaint requests and paints nothing; the tests read the frame buffer directly. The last
// rectangle and the number of calls together show that a picture asked for one repaint of the
// right area.
class CountingPresenter : public ddraw::Presenter {
public:
    void RequestRepaint(ddraw::WindowHandle, const ddraw::RECT& rect) override {
        last = rect;
        ++calls;
    }
    ddraw::RECT last;
    int calls = 0;
};

// A port's rectangles in the window's client coordinates.
struct ClientPort {
    int left, top, width, height;
    // A base port keeps its top 16 rows free of picture, so a port 304 rows high has 288 rows of
    // video. A port on a higher layer fills its whole rectangle, and this offset does not apply to
    // it.
    int videoTop() const { return top + 16; }
    int right() const { return left + width; }   // exclusive
    int bottom() const { return top + height; }  // exclusive
};

// Holds the window, the presenter and a copy of the layout last installed through InstallLayout.
// Port() reads that copy, so a layout handed directly to DISPLAY_SetDisplayPort is not visible
// through it.
class DisplayTest : public ::testing::Test {
protected:
    // The window has its geometry and presenter before DISPLAY_Init receives the handle. If an
    // assertion fails here, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override {
        ddraw::SetDisplayMode(1920, 1080);
        ddraw::SetWindowGeometry(kWindow, kWindowLeft, kWindowTop, kWindowWidth, kWindowHeight);
        ddraw::SetPresenter(kWindow, &presenter_);
        ASSERT_EQ(DISPLAY_Init(kWindow, 132), 1);
        ASSERT_TRUE(LAYOUT_Init(128));
        // The area is given in screen coordinates, so the port rectangles come back in screen
        // coordinates too.
        LAYOUT_SetDisplayArea(kWindowLeft, kWindowTop, kWindowWidth, kWindowHeight);
    }
    // The presenter is a member of the fixture, so its registration has to be withdrawn before the
    // fixture is destroyed. The display is released first, while its window is still known.
    void TearDown() override {
        DISPLAY_Quit();
        LAYOUT_Cleanup();
        ddraw::SetPresenter(kWindow, nullptr);
        ddraw::ForgetWindow(kWindow);
    }

    // Installs the layout library's current layout, as the program does.
    void InstallLayout() {
        // The buffer has room for as many records as the display has ports, and starts from zero
        // so that nothing of an earlier layout stays behind the new records. A failed assertion
        // below leaves this helper, not the test that called it.
        layout_.assign(132, _display_port{});
        const int count = LAYOUT_GetLayoutInfo(layout_.data(), 132);
        ASSERT_GT(count, 0);
        DISPLAY_SetDisplayPort(layout_.data(), count);
    }
    // Changes the port rectangles. A ClientPort fetched earlier is a copy and keeps the old
    // rectangle, so fetch it again after a split.
    void Split(SplitModeCode code) {
        LAYOUT_SetSplitMode(code, true, 0);
        InstallLayout();
    }
    // Subtracts the window's origin: a port at screen (110, 60) is at client (10, 10). Needs an
    // installed layout and an index inside the table, as the access is unchecked.
    ClientPort Port(int index) const {
        const _display_port& p = layout_[static_cast<std::size_t>(index)];
        return ClientPort{p.left - kWindowLeft, p.top - kWindowTop, p.width, p.height};
    }
    // Binds the source to a port, starts it with a format and feeds it one picture.
    void Show(int port, unsigned short channel, int width, int height, const Colour& colour) {
        // The order matters: a source can be started once an installed port shows it, and a format
        // is refused until the source is started.
        LAYOUT_BindPortVideoStream(static_cast<std::uint16_t>(port), kDevice,
                                   static_cast<std::int16_t>(channel), 1);
        InstallLayout();
        DISPLAY_Start(kDevice, channel, 1);
        ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, channel, 1, Yuy2Format(width, height)), 1);
        Feed(channel, Yuy2Picture(width, height, colour));
    }
    // Takes the picture by value, so its memory is gone when the call returns. Whatever a later
    // redraw shows must come from a copy the display holds itself.
    void Feed(unsigned short channel, std::vector<unsigned char> picture) {
        DISPLAY_VideoOut(kDevice, channel, 1, picture.data(), static_cast<long>(picture.size()));
    }
    // Grabs the frame anew on each call, and so does Shows(). Tests that probe many pixels of one
    // state keep a single grab instead.
    QImage Frame() const { return ddraw::GrabFrameBuffer(kWindow); }
    bool Shows(int x, int y, const Colour& c) const { return Near(Frame(), x, y, c); }

    CountingPresenter presenter_;
    std::vector<_display_port> layout_;
};

// In the order Yuy2Picture expects: top-left, top-right, bottom-left, bottom-right.
const Colour kQuadrants[4] = {kRed, kGreen, kBlue, kYellow};

TEST_F(DisplayTest, PictureIsScaledIntoTheVideoRectangleBelowTheStrip) {
    Split(0x20000);
    DISPLAY_Refresh();
    LAYOUT_BindPortVideoStream(1, kDevice, 3, 1);
    InstallLayout();
    DISPLAY_Start(kDevice, 3, 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 3, 1, Yuy2Format(352, 288)), 1);
    // Counted just before the picture, so repaints caused by the earlier refresh, start or format
    // do not matter.
    const int repaintsBefore = presenter_.calls;
    Feed(3, Yuy2Picture(352, 288, kQuadrants));

    const ClientPort p = Port(1);
    const QImage frame = Frame();
    struct Probe {
        int x, y;
        Colour colour;
        const char* where;
    };
    // The borders are not symmetric. Left and above, the border touches the port at left - 1 and
    // top - 1; right and below, one background pixel lies between, so the border is at right() + 1
    // and bottom() + 1.
    const Probe probes[] = {
        {p.left, p.videoTop(), kRed, "top-left of the picture"},
        {p.right() - 1, p.videoTop(), kGreen, "top-right of the picture"},
        {p.left, p.bottom() - 1, kBlue, "bottom-left of the picture"},
        {p.right() - 1, p.bottom() - 1, kYellow, "bottom-right of the picture"},
        {p.left, p.videoTop() - 1, kBackground, "the strip above the picture"},
        {p.left + p.width / 2, p.top, kBackground, "top of the strip"},
        {p.right(), p.videoTop() + 5, kBackground, "the gap right of the picture"},
        {Port(0).left + 100, Port(0).top + 100, kBackground, "a port without picture"},
        {p.left - 1, p.top + 30, kBorder, "left border"},
        {p.right() + 1, p.top + 30, kBorder, "right border"},
        {p.left + 30, p.top - 1, kBorder, "top border"},
        {p.left + 30, p.bottom() + 1, kBorder, "bottom border"},
    };
    for (const Probe& probe : probes) {
        EXPECT_TRUE(Near(frame, probe.x, probe.y, probe.colour))
            << probe.where << ": " << Describe(frame, probe.x, probe.y);
    }
    // One repaint, of the picture's rectangle.
    EXPECT_EQ(presenter_.calls, repaintsBefore + 1);
    // The rectangle's right and bottom are exclusive, and it starts below the strip: the strip is
    // not repainted for a picture.
    EXPECT_EQ(presenter_.last.left, p.left);
    EXPECT_EQ(presenter_.last.top, p.videoTop());
    EXPECT_EQ(presenter_.last.right, p.right());
    EXPECT_EQ(presenter_.last.bottom, p.bottom());
}

TEST_F(DisplayTest, LargePictureIsStretchedExactlyOntoItsPort) {
    // A 704 x 576 picture in a 352 x 304 base port at screen (110, 60).
    _display_port port{};
    // Filled in by hand and installed without the layout library, so the numbers below do not
    // depend on how a split divides the window.
    port.left = 110;
    port.top = 60;
    port.width = 352;
    port.height = 304;
    port.channel = 1;
    port.stream = 1;
    port.deviceId = kDevice;
    DISPLAY_SetDisplayPort(&port, 1);
    DISPLAY_Refresh();
    DISPLAY_Start(kDevice, 1, 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 1, 1, Yuy2Format(704, 576)), 1);
    Feed(1, Yuy2Picture(704, 576, kQuadrants));
    const QImage frame = Frame();
    // The window starts at screen (100, 50): 110 - 100 = 10 and 60 - 50 = 10.
    const int left = 10, top = 10;  // client coordinates of the port
    EXPECT_TRUE(Near(frame, left, top + 16, kRed)) << Describe(frame, left, top + 16);
    // The last pixel of the port: column 351 of 352 and row 303 of 304. One column further right
    // the background must be untouched, hence the exact comparison that follows.
    EXPECT_TRUE(Near(frame, left + 351, top + 303, kYellow))
        << Describe(frame, left + 351, top + 303);
    EXPECT_TRUE(Exactly(frame, left + 352, top + 303, kBackground));
    EXPECT_TRUE(Exactly(frame, left, top + 304, kBackground)) << "gap below the picture";
    EXPECT_TRUE(Exactly(frame, left, top + 305, kBorder)) << "bottom border";
    EXPECT_TRUE(Exactly(frame, left, top + 15, kBackground));
    // The picture's halves meet halfway across and down the video rectangle.
    EXPECT_TRUE(Near(frame, left + 175, top + 16, kRed));
    // The video rectangle is 352 x 288, exactly half the picture each way. The green half starts
    // at source column 352, which lands on column 176; the blue half starts at source row 288,
    // which lands on row 144.
    EXPECT_TRUE(Near(frame, left + 176, top + 16, kGreen));
    EXPECT_TRUE(Near(frame, left, top + 16 + 143, kRed));
    EXPECT_TRUE(Near(frame, left, top + 16 + 144, kBlue));
}

TEST_F(DisplayTest, RefreshWithoutSourcesShowsBackgroundAndBordersAndTheHighlight) {
    Split(0x20000);
    DISPLAY_Refresh();
    QImage frame = Frame();
    int border = 0, other = 0;
    for (int y = 0; y < kWindowHeight; ++y) {
        for (int x = 0; x < kWindowWidth; ++x) {
            // Compared exactly, so a blended or slightly wrong colour anywhere in the window
            // counts as other and fails the test.
            if (Exactly(frame, x, y, kBorder)) {
                ++border;
            } else if (!Exactly(frame, x, y, kBackground)) {
                ++other;
            }
        }
    }
    EXPECT_EQ(other, 0) << "only background and grey borders";
    // With 1024 x 768 the floor is 4 * 1792 - 100 = 7068 pixels. It proves that borders were drawn
    // in quantity, not their exact number.
    EXPECT_GT(border, 4 * (kWindowWidth + kWindowHeight) - 100);

    DISPLAY_HighLightWindow(2);
    const ClientPort two = Port(2), three = Port(3);
    frame = Frame();
    // Grabbed without a refresh in between: setting the highlight has to redraw the border at
    // once.
    EXPECT_TRUE(Exactly(frame, two.left - 1, two.top + 10, kHighlight));
    EXPECT_TRUE(Exactly(frame, two.right() + 1, two.bottom() + 1, kHighlight)) << "corner";
    EXPECT_TRUE(Exactly(frame, three.left - 1, three.top + 10, kBorder));

    // Refresh draws the remembered highlight again; a new one turns the old one grey.
    DISPLAY_Refresh();
    EXPECT_TRUE(Exactly(Frame(), two.left + 10, two.top - 1, kHighlight));
    DISPLAY_HighLightWindow(3);
    frame = Frame();
    EXPECT_TRUE(Exactly(frame, two.left + 10, two.top - 1, kBorder));
    EXPECT_TRUE(Exactly(frame, three.left + 10, three.top - 1, kHighlight));

    // An index outside the table highlights nothing.
    DISPLAY_HighLightWindow(500);
    // The call is not simply ignored: port 3 must lose its highlight although no other port gains
    // one.
    EXPECT_TRUE(Exactly(Frame(), three.left + 10, three.top - 1, kBorder));
}

// Texts are white halos around black letters, and black is the overlay's colour key: the
// picture shows through the letters.
int CountWhite(const QImage& frame, const ClientPort& p, int* minX, int* minY) {
    // Without any white pixel minX and minY stay at right() and bottom(), where a check for a
    // minimum position would still pass. Callers therefore check the count as well.
    int white = 0;
    *minX = p.right();
    *minY = p.bottom();
    for (int y = p.videoTop(); y < p.bottom(); ++y) {
        for (int x = p.left; x < p.right(); ++x) {
            // Counts pure white alone; a halo pixel mixed with the picture by scaling is left out,
            // so the count is a lower measure of the text's size.
            if (Exactly(frame, x, y, Colour{255, 255, 255})) {
                ++white;
                *minX = std::min(*minX, x);
                *minY = std::min(*minY, y);
            }
        }
    }
    return white;
}

TEST_F(DisplayTest, OverlayTextIsDrawnOverThePicture) {
    Split(0x10000);
    const ClientPort p = Port(0);
    LAYOUT_BindPortVideoStream(0, kDevice, 2, 1);
    InstallLayout();
    DISPLAY_Start(kDevice, 2, 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 2, 1, Yuy2Format(400, 300)), 1);
    // The text is set before the first picture, so that one picture has to bring both to the
    // window.
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 2, 1, 10, 20, "通道 1"), 1);
    Feed(2, Yuy2Picture(400, 300, kGreen));
    int minX = 0, minY = 0;
    const QImage frame = Frame();
    EXPECT_GT(CountWhite(frame, p, &minX, &minY), 100);
    // At 10 % and 20 % of the picture, two pixels in, one halo pixel out.
    EXPECT_NEAR(minX, p.left + (40 + 1) * p.width / 400, 4);
    // 20 % of 300 rows is row 60, less 2 rows of allowance, scaled to the port's video height.
    // This is a lower bound only, because how far down the first white row lies depends on the
    // font.
    EXPECT_GE(minY, p.videoTop() + (60 - 2) * (p.height - 16) / 300);
    // Far from the text the overlay is all colour key, so the picture must come through unchanged.
    EXPECT_TRUE(Near(frame, p.right() - 5, p.bottom() - 5, kGreen));
    // Inside the letters the picture shows through: some green lies below the halo's top.
    bool greenInsideText = false;
    // Searches 60 columns, ten rows below the top of the halo. The first three columns do not
    // count, so green at the very edge of the text cannot satisfy the check.
    for (int x = minX; x < minX + 60 && !greenInsideText; ++x) {
        greenInsideText = Near(frame, x, minY + 10, kGreen) && x > minX + 2;
    }
    EXPECT_TRUE(greenInsideText);
}

TEST_F(DisplayTest, TextsFollowTheFormatSize) {
    Split(0x10000);
    const ClientPort p = Port(0);
    LAYOUT_BindPortVideoStream(0, kDevice, 2, 1);
    InstallLayout();
    DISPLAY_Start(kDevice, 2, 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 2, 1, Yuy2Format(1280, 720)), 1);
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 2, 1, 50, 50, "X"), 1);
    Feed(2, Yuy2Picture(1280, 720, kBlue));
    int minX = 0, minY = 0;
    EXPECT_GT(CountWhite(Frame(), p, &minX, &minY), 20);
    // Placed at the middle of the 1280 x 720 picture, not in a corner.
    EXPECT_GE(minX, p.left + p.width / 2 - 2);
    // The middle is checked with the strip taken off the height, since the percentages refer to
    // the picture and not to the whole port.
    EXPECT_GE(minY, p.videoTop() + (p.height - 16) / 2 - 2);

    // A new format redraws the texts in percent of the new size.
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 2, 1, Yuy2Format(640, 360)), 1);
    // The new size is half the old one each way. Text left at its old pixel position (640, 360)
    // would start at the edge of the new picture and no white would be found.
    Feed(2, Yuy2Picture(640, 360, kBlue));
    EXPECT_GT(CountWhite(Frame(), p, &minX, &minY), 20);
    EXPECT_GE(minX, p.left + p.width / 2 - 2);
}

TEST_F(DisplayTest, TextDrawnBeforeTheFormatShowsOnceThePictureComes) {
    Split(0x10000);
    const ClientPort p = Port(0);
    LAYOUT_BindPortVideoStream(0, kDevice, 3, 1);
    InstallLayout();
    DISPLAY_Start(kDevice, 3, 1);
    // Accepted although no format has set a size yet. A position in percent can still land in the
    // middle of whatever size follows.
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 3, 1, 50, 50, "X"), 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 3, 1, Yuy2Format(640, 360)), 1);
    Feed(3, Yuy2Picture(640, 360, kBlue));
    int minX = 0, minY = 0;
    EXPECT_GT(CountWhite(Frame(), p, &minX, &minY), 20);
    EXPECT_GE(minX, p.left + p.width / 2 - 2);

    // Stopped and started again, the port shows no earlier text, and takes a new one.
    DISPLAY_Stop(kDevice, 3, 1);
    // Stopping drops the format along with the texts, so the format has to be set again before a
    // picture is taken.
    DISPLAY_Start(kDevice, 3, 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 3, 1, Yuy2Format(640, 360)), 1);
    Feed(3, Yuy2Picture(640, 360, kBlue));
    EXPECT_EQ(CountWhite(Frame(), p, &minX, &minY), 0);
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 3, 1, 50, 50, "X"), 1);
    // Another picture brings the port up to date with the new text before the white pixels are
    // counted.
    Feed(3, Yuy2Picture(640, 360, kBlue));
    EXPECT_GT(CountWhite(Frame(), p, &minX, &minY), 20);
}

TEST_F(DisplayTest, TextResults) {
    Split(0x20000);
    // The results are not symmetric: a source no port shows counts as success, while a source that
    // has a port but is not started is a failure, and so is a null text.
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 9, 1, 0, 0, "none"), 1) << "no port shows the source";
    LAYOUT_BindPortVideoStream(0, kDevice, 9, 1);
    InstallLayout();
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 9, 1, 0, 0, "not started"), 0);
    DISPLAY_Start(kDevice, 9, 1);
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 9, 1, 0, 0, "started"), 1);
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 9, 1, 0, 0, nullptr), 0);
    // Far more than the 259 bytes a PortText can hold. The call must still report success; what
    // gets drawn is not checked here.
    const std::string longText(600, 'x');
    EXPECT_EQ(DISPLAY_TextOut(kDevice, 9, 1, 0, 0, longText.c_str()), 1);
}

TEST_F(DisplayTest, RefreshRecomposesAndMovedSourcesKeepTheirSurfaces) {
    Split(0x20000);
    DISPLAY_Refresh();
    Show(1, 4, 352, 288, kRed);
    // These rectangles stay valid while only the bindings change, up to the next Split().
    const ClientPort one = Port(1), three = Port(3);
    ASSERT_TRUE(Shows(one.left + 50, one.videoTop() + 50, kRed));

    // The source moves from window 1 to window 3, as a window swap does.
    LAYOUT_UnbindPort(1);
    LAYOUT_BindPortVideoStream(3, kDevice, 4, 1);
    InstallLayout();
    // The started state belongs to the source, not to the port number, so it has to move from port
    // 1 to port 3 with the new layout.
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 4, 1), 1) << "still started";
    EXPECT_TRUE(Shows(one.left + 50, one.videoTop() + 50, kRed)) << "nothing redrawn yet";

    DISPLAY_Refresh();
    // No picture was fed since the move. The red can only come from the surface the source brought
    // along.
    EXPECT_TRUE(Shows(three.left + 50, three.videoTop() + 50, kRed)) << "the kept picture";
    EXPECT_TRUE(Shows(one.left + 50, one.videoTop() + 50, kBackground));
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 4, 1, Yuy2Format(352, 288)), 1) << "same format";

    // Only the rectangle changes: 16 windows, the source's window 3 now a quarter the size.
    Split(0x100002);
    DISPLAY_Refresh();
    // Fetched again, because the rectangle in "three" belongs to the previous split.
    const ClientPort small = Port(3);
    EXPECT_TRUE(Shows(small.left + 5, small.videoTop() + 5, kRed));
    EXPECT_TRUE(Shows(small.right() - 1, small.bottom() - 1, kRed));
    EXPECT_TRUE(Shows(small.left + 5, small.bottom() + 4, kBackground)) << "window below";

    // A layout without the source drops it.
    LAYOUT_UnbindVideoStream(kDevice, 4, 1);
    InstallLayout();
    // Dropping a source from the layout ends it without a DISPLAY_Stop: it no longer counts as
    // started.
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 4, 1), 0);
    DISPLAY_Refresh();
    EXPECT_TRUE(Shows(small.left + 5, small.videoTop() + 5, kBackground));
}

// Each picture is stretched from the memory it is handed in, pixel for pixel as from a
// copy in the port's surface, and that copy is kept: a redraw after the caller's memory
// changed still shows the picture. Pictures after the first create no surfaces.
TEST_F(DisplayTest, PicturesAreShownExactlyAndKeptForARedraw) {
    struct Case {
        int width, height;
    };
    // Even widths are drawn from the caller's memory; an odd one, whose last pixel's
    // chroma lies beyond the caller's row, from the port's copy.
    const Case cases[] = {{352, 288}, {704, 576}, {351, 287}, {2, 2}};
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(11);
    Split(0x20000);
    DISPLAY_Refresh();
    const ClientPort p = Port(1);
    const int videoHeight = p.bottom() - p.videoTop();
    unsigned short channel = 20;
    for (const Case& c : cases) {
        // A new channel for each case, 21 to 24, makes it a new source that inherits no format or
        // surface from the case before.
        ++channel;
        LAYOUT_BindPortVideoStream(1, kDevice, static_cast<std::int16_t>(channel), 1);
        InstallLayout();
        DISPLAY_Start(kDevice, channel, 1);
        ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, channel, 1, Yuy2Format(c.width, c.height)), 1);
        const std::size_t rowBytes = static_cast<std::size_t>(c.width) * 2;
        std::vector<unsigned char> picture(rowBytes * static_cast<std::size_t>(c.height));
        for (unsigned char& byte : picture) {
            // With noise in every luma and chroma byte, a shifted row, column or pixel pair
            // changes the result, which a flat colour would hide.
            byte = static_cast<unsigned char>(random());
        }
        // What the port's surface holds of it: rows of whole pairs, an odd width's last
        // pair ending in the surface's zeros.
        const std::int32_t pitch = (c.width + 1) / 2 * 4;
        std::vector<std::uint8_t> surface(static_cast<std::size_t>(pitch) *
                                          static_cast<std::size_t>(c.height));
        for (int y = 0; y < c.height; ++y) {
            // Copied row by row, because for an odd width the two buffers have different row
            // lengths.
            std::memcpy(&surface[static_cast<std::size_t>(y * pitch)],
                        &picture[rowBytes * static_cast<std::size_t>(y)], rowBytes);
        }
        QImage expected(p.width, videoHeight, QImage::Format_RGB32);
        // A new QImage has undefined contents, so it is cleared before the converter writes to it.
        expected.fill(0);
        // The expected pixels come from the library's own converter, applied to the padded copy.
        // The test thus proves that the display's route gives the same result as that copy, not
        // that the colours themselves are right.
        ddraw::StretchYuy2ToRgb32(
            ddraw::PixelView{surface.data(), pitch, c.width, c.height},
            ddraw::RECT{0, 0, c.width, c.height},
            ddraw::PixelView{expected.bits(), static_cast<std::int32_t>(expected.bytesPerLine()),
                             expected.width(), expected.height()},
            ddraw::RECT{0, 0, p.width, videoHeight}, ddraw::RECT{0, 0, p.width, videoHeight});
        // The pixels of the port's video rectangle that differ from the expected ones.
        const auto differing = [&] {
            // Grabs a new frame on each call, so the same lambda serves for the first picture and
            // for the later redraw.
            const QImage frame = Frame();
            int count = 0;
            for (int y = 0; y < videoHeight; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    // The mask leaves out the top byte, which carries no colour in a 32-bit RGB
                    // image. Each differing pixel adds one.
                    count += (frame.pixel(p.left + x, p.videoTop() + y) & 0xFFFFFFu) !=
                             (expected.pixel(x, y) & 0xFFFFFFu);
                }
            }
            return count;
        };

        DISPLAY_VideoOut(kDevice, channel, 1, picture.data(), static_cast<long>(picture.size()));
        EXPECT_EQ(differing(), 0) << c.width << "x" << c.height;
        // Taken after the first picture, which may still create surfaces. The five that follow
        // must leave the number exactly as it is.
        const std::size_t surfaces = ddraw::detail::SurfaceCount();
        for (int again = 0; again < 5; ++again) {
            DISPLAY_VideoOut(kDevice, channel, 1, picture.data(),
                             static_cast<long>(picture.size()));
        }
        EXPECT_EQ(ddraw::detail::SurfaceCount(), surfaces) << c.width << "x" << c.height;

        // Overwrites the caller's memory. A redraw that still read from it would show the zeros
        // instead of the noise.
        std::fill(picture.begin(), picture.end(), 0);
        DISPLAY_Refresh();
        EXPECT_EQ(differing(), 0) << c.width << "x" << c.height << " redrawn";
        DISPLAY_Stop(kDevice, channel, 1);
    }
}

// A started source whose pictures have not come yet (a playback in a gap of the recordings)
// shows black, not the green of a YUY2 surface left at zero; so does one whose size changed.
TEST_F(DisplayTest, ASourceWithoutAPictureYetShowsBlack) {
    constexpr Colour kBlack{0, 0, 0};
    Split(0x20000);
    LAYOUT_BindPortVideoStream(2, kDevice, 9, 1);
    InstallLayout();
    DISPLAY_Start(kDevice, 9, 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 9, 1, Yuy2Format(352, 288)), 1);
    // No picture has been fed: the refresh alone must paint the video rectangle black, which also
    // differs from the background colour by more than the tolerance.
    DISPLAY_Refresh();
    const ClientPort p = Port(2);
    EXPECT_TRUE(Shows(p.left + 40, p.videoTop() + 40, kBlack))
        << Describe(Frame(), p.left + 40, p.videoTop() + 40);
    EXPECT_TRUE(Shows(p.right() - 2, p.bottom() - 2, kBlack));

    Feed(9, Yuy2Picture(352, 288, kRed));
    ASSERT_TRUE(Shows(p.left + 40, p.videoTop() + 40, kRed));
    // Changing the size discards the red picture. The refresh must show black and not the old
    // picture stretched from its former size.
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 9, 1, Yuy2Format(704, 576)), 1);
    DISPLAY_Refresh();
    EXPECT_TRUE(Shows(p.left + 40, p.videoTop() + 40, kBlack))
        << Describe(Frame(), p.left + 40, p.videoTop() + 40);
}

TEST_F(DisplayTest, PicturesThatCannotBeShownDrawNothing) {
    Split(0x20000);
    DISPLAY_Refresh();
    // The reference for the whole series of refusals. Installing the layout, starting the source
    // and setting the format happen after it, so they must not draw either.
    const QImage untouched = Frame();
    const std::vector<unsigned char> picture = Yuy2Picture(352, 288, kRed);
    // The cast only satisfies the parameter type; the display must not write to the picture.
    auto feed = [&](unsigned short channel, long length) {
        DISPLAY_VideoOut(kDevice, channel, 1, const_cast<unsigned char*>(picture.data()), length);
    };
    const long bytes = 352 * 288 * 2;

    feed(5, bytes);  // no port shows the source
    LAYOUT_BindPortVideoStream(0, kDevice, 5, 1);
    InstallLayout();
    feed(5, bytes);  // not started
    DISPLAY_Start(kDevice, 5, 1);
    feed(5, bytes);  // no format yet
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 5, 1, Yuy2Format(352, 288)), 1);
    feed(5, bytes - 2);  // shorter than the picture
    // Claims two bytes more than the vector holds, so the length has to be refused before any of
    // the picture is read.
    feed(5, bytes + 2);  // larger than the surface
    feed(5, 0);
    feed(5, 352 * 288);  // the pixel count: half of what a copy reads
    DISPLAY_VideoOut(kDevice, 5, 1, nullptr, bytes);
    EXPECT_TRUE(Frame() == untouched);

    // The same source takes a correct picture right afterwards: the refusals have not disturbed
    // its state.
    feed(5, bytes);
    EXPECT_TRUE(Shows(Port(0).left + 20, Port(0).videoTop() + 20, kRed));
}

TEST_F(DisplayTest, FormatsAreChecked) {
    Split(0x20000);
    // The same valid header is tried in each state, so these two failures are due to the missing
    // port and the missing start, not to the format.
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, Yuy2Format(352, 288)), 0) << "no port";
    LAYOUT_BindPortVideoStream(0, kDevice, 6, 1);
    InstallLayout();
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, Yuy2Format(352, 288)), 0) << "not started";
    DISPLAY_Start(kDevice, 6, 1);
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, Yuy2Format(0, 288)), 0);
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, Yuy2Format(352, -288)), 0);
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, Yuy2Format(100000, 288)), 0);

    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, Yuy2Format(352, 288)), 1);
    BITMAPINFOHEADER otherCompression = Yuy2Format(352, 288);
    otherCompression.biCompression = 0x34363248;  // same size: kept as it is
    // Only the compression differs, and the surface already built stays in use: the YUY2 picture
    // fed next still shows in the right colours.
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, otherCompression), 1);
    Feed(6, Yuy2Picture(352, 288, kGreen));
    EXPECT_TRUE(Shows(Port(0).left + 20, Port(0).videoTop() + 20, kGreen));

    // A format that fails leaves no surface of its size behind; the same size in a good
    // format is then built, and only pictures of that size are taken.
    BITMAPINFOHEADER twelveBits = Yuy2Format(1280, 720);
    twelveBits.biCompression = 0;
    // Uncompressed bitmaps have no depth of 12 bits per pixel, so this header fails although its
    // size is fine.
    twelveBits.biBitCount = 12;
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, twelveBits), 0);
    // Has the very size that was just refused. It must not be taken, and the green picture stays
    // in the window.
    Feed(6, Yuy2Picture(1280, 720, kBlue));
    EXPECT_TRUE(Shows(Port(0).left + 20, Port(0).videoTop() + 20, kGreen)) << "refused";
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 6, 1, Yuy2Format(1280, 720)), 1);
    Feed(6, Yuy2Picture(1280, 720, kBlue));
    EXPECT_TRUE(Shows(Port(0).left + 20, Port(0).videoTop() + 20, kBlue));
}

TEST_F(DisplayTest, UncompressedPicturesAreCopiedThroughTheDeviceContext) {
    Split(0x20000);
    LAYOUT_BindPortVideoStream(0, kDevice, 8, 1);
    InstallLayout();
    DISPLAY_Start(kDevice, 8, 1);
    BITMAPINFOHEADER format = Yuy2Format(16, 16);
    format.biCompression = 0;
    format.biBitCount = 32;
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 8, 1, format), 1);
    // Bottom-up rows: the bottom half first.
    std::vector<std::uint32_t> pixels(16 * 16);
    for (int i = 0; i < 16 * 16; ++i) {
        // The first 128 pixels are 8 rows of 16, the lower half of a bottom-up picture. The values
        // are 0x00RRGGBB: 28, 3C, DC is 40, 60, 220, the blue of kBlue, and E6, 1E, 1E is 230, 30,
        // 30, the red of kRed.
        pixels[static_cast<std::size_t>(i)] = i < 128 ? 0x00283CDCu : 0x00E61E1Eu;
    }
    DISPLAY_VideoOut(kDevice, 8, 1, reinterpret_cast<unsigned char*>(pixels.data()),
                     static_cast<long>(pixels.size() * 4));
    const ClientPort p = Port(0);
    EXPECT_TRUE(Shows(p.left + 5, p.videoTop() + 5, kRed));
    EXPECT_TRUE(Shows(p.left + 5, p.bottom() - 5, kBlue));
}

TEST_F(DisplayTest, HigherLayerIsDrawnOverTheBaseAfterEveryPicture) {
    _display_port ports[2] = {};
    ports[0] = _display_port{0, 0, 110, 60, 400, 300, 1, 1, kDevice};
    // On the higher layer, inside the base port. Less the window's origin it starts at client
    // (100, 50) and covers columns 100 to 199 and rows 50 to 129.
    ports[1] = _display_port{1, 1, 200, 100, 100, 80, 2, 1, kDevice};
    DISPLAY_SetDisplayPort(ports, 2);
    for (unsigned short channel : {1, 2}) {
        DISPLAY_Start(kDevice, channel, 1);
        ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, channel, 1, Yuy2Format(64, 48)), 1);
    }
    // The upper picture comes first on purpose of the order under test: the base picture after it
    // covers the same area, and blue must still be on top.
    Feed(2, Yuy2Picture(64, 48, kBlue));
    Feed(1, Yuy2Picture(64, 48, kRed));
    const QImage frame = Frame();
    EXPECT_TRUE(Near(frame, 100, 50, kBlue)) << "the upper port fills its whole rectangle";
    EXPECT_TRUE(Near(frame, 199, 129, kBlue)) << Describe(frame, 199, 129);
    // One column left of the upper port, so this pixel belongs to the base picture.
    EXPECT_TRUE(Near(frame, 99, 50, kRed)) << Describe(frame, 99, 50);
    EXPECT_TRUE(Near(frame, 300, 200, kRed));
}

TEST_F(DisplayTest, LostSurfacesAreRestoredByTheNextPicture) {
    Split(0x20000);
    Show(0, 1, 352, 288, kRed);
    // The mode is the same as before; setting it again is enough to lose the surfaces.
    ddraw::SetDisplayMode(1920, 1080);  // a mode change loses every surface
    Feed(1, Yuy2Picture(352, 288, kGreen));
    EXPECT_TRUE(Shows(Port(0).left + 20, Port(0).videoTop() + 20, kGreen));
    ddraw::SetDisplayMode(1920, 1080);
    DISPLAY_Refresh();
    // This time no picture follows the loss. The refresh has to bring green back from what the
    // display keeps.
    EXPECT_TRUE(Shows(Port(0).left + 20, Port(0).videoTop() + 20, kGreen));
}

TEST_F(DisplayTest, StopReleasesThePort) {
    Split(0x20000);
    Show(0, 1, 352, 288, kRed);
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 1, 1), 1);
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 99, 1), 0);
    DISPLAY_Stop(kDevice, 1, 1);
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 1, 1), 0);
    // The check for an empty port comes after a refresh, so it does not matter whether stopping
    // redraws by itself.
    DISPLAY_Refresh();
    const QImage stopped = Frame();
    EXPECT_TRUE(Exactly(stopped, Port(0).left + 20, Port(0).videoTop() + 20, kBackground));
    Feed(1, Yuy2Picture(352, 288, kRed));
    EXPECT_TRUE(Frame() == stopped);
    DISPLAY_Start(kDevice, 1, 1);
    // Start alone is not enough: the format went with the stop, so this picture must be refused
    // until a new one is set.
    Feed(1, Yuy2Picture(352, 288, kRed));
    EXPECT_TRUE(Frame() == stopped) << "no format after a restart";
}

TEST_F(DisplayTest, OneSourceInTwoPortsSharesItsSurfaces) {
    Split(0x20000);
    LAYOUT_BindPortVideoStream(0, kDevice, 1, 1);
    LAYOUT_BindPortVideoStream(2, kDevice, 1, 1);
    InstallLayout();
    DISPLAY_Start(kDevice, 1, 1);
    ASSERT_EQ(DISPLAY_SetVideoInfo(kDevice, 1, 1, Yuy2Format(64, 48)), 1);
    Feed(1, Yuy2Picture(64, 48, kYellow));
    // A new layout copies the source's record into both windows.
    InstallLayout();
    DISPLAY_Refresh();
    // Both ports must show the one picture, although none was fed after the second layout.
    EXPECT_TRUE(Shows(Port(0).left + 20, Port(0).videoTop() + 20, kYellow));
    EXPECT_TRUE(Shows(Port(2).left + 20, Port(2).videoTop() + 20, kYellow));
    DISPLAY_Stop(kDevice, 1, 1);
    // A single stop has to end the source in both ports; one left running would still report it as
    // started.
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 1, 1), 0);
}

TEST_F(DisplayTest, LayoutRecordsBeyondThePortTableAreRefused) {
    DISPLAY_Quit();
    // SetUp has already initialised the display with 132 ports, so it is shut down and set up
    // again with a table of four.
    ASSERT_EQ(DISPLAY_Init(kWindow, 4), 1);
    std::vector<_display_port> ports(10);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        // The channel equals the record's index, so asking whether a channel is started tells
        // whether that record was installed. The ports are 50 wide at a spacing of 60 and do not
        // overlap.
        ports[i] = _display_port{static_cast<std::uint16_t>(i),
                                 0,
                                 static_cast<std::uint16_t>(110 + 60 * i),
                                 60,
                                 50,
                                 50,
                                 static_cast<std::uint16_t>(i),
                                 1,
                                 kDevice};
    }
    DISPLAY_SetDisplayPort(ports.data(), static_cast<long>(ports.size()));
    DISPLAY_Start(kDevice, 3, 1);
    DISPLAY_Start(kDevice, 7, 1);
    // Record 3 is the last that fits into four ports. The oversized layout is thus installed as
    // far as it fits, not rejected as a whole.
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 3, 1), 1);
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 7, 1), 0) << "record 7 was not installed";
    DISPLAY_SetDisplayPort(nullptr, 3);
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 3, 1), 1) << "a null layout changes nothing";
    DISPLAY_HighLightWindow(-1);
    // Nothing is compared here: a negative highlight followed by a refresh just has to run
    // through.
    DISPLAY_Refresh();
}

// Works without the fixture, on a window of its own, so that the state before the first init and
// after the quit is under its control.
TEST(DisplayLifecycle, InitChecksItsArgumentsAndQuitEndsEverything) {
    int otherWindow = 0;
    ddraw::SetWindowGeometry(&otherWindow, 0, 0, 64, 64);
    EXPECT_EQ(DISPLAY_Init(nullptr, 132), 0);
    EXPECT_EQ(DISPLAY_Init(&otherWindow, 0), 0);
    // One more than the 132 accepted on the next line, which is the upper limit for the port
    // count.
    EXPECT_EQ(DISPLAY_Init(&otherWindow, 133), 0);
    ASSERT_EQ(DISPLAY_Init(&otherWindow, 132), 1);
    ASSERT_EQ(DISPLAY_Init(&otherWindow, 132), 1) << "a second init starts afresh";
    DISPLAY_Quit();
    // After Quit every export is harmless.
    _display_port port{0, 0, 0, 0, 32, 32, 1, 1, kDevice};
    DISPLAY_SetDisplayPort(&port, 1);
    DISPLAY_Start(kDevice, 1, 1);
    EXPECT_EQ(DISPLAY_ChkChannelStart(kDevice, 1, 1), 0);
    EXPECT_EQ(DISPLAY_SetVideoInfo(kDevice, 1, 1, Yuy2Format(32, 32)), 0);
    DISPLAY_Refresh();
    DISPLAY_HighLightWindow(0);
    // A second quit, with nothing left to release, must be harmless too.
    DISPLAY_Quit();
    // The handle is the address of a local variable, which another object may reuse later, so the
    // geometry registered for it is removed before the test ends.
    ddraw::ForgetWindow(&otherWindow);
}

}  // namespace
