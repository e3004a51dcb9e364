// The Online Decode dialog against simulated decoders over real multicast on the loopback
// interface.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SearchFixture.h"
#include "corvane/ByteOrder.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/Paints.h"

namespace {

using namespace winui::test;

using SearchDialogTest = SearchFixture;

// Runs the decoder search dialog against simulated decoders that answer its multicast probes, and
// checks which rows it lists, in what order, what it repaints and which decoder it hands over.
// Each test scripts the dialog through modal.OnDialog before DoModal, since DoModal blocks until
// the script closes the dialog. Round takes one search round and the number of datagrams to wait
// for, which includes the dialog's own probe: two answering decoders make three. Timers are fired
// by hand, so ageing, redraws and socket rebuilds don't depend on real waiting.
TEST_F(SearchDialogTest, FindsDecodersMovesChangedOnesUpAndDropsSilentOnes) {
    auto& first = AddDecoder("hall", 0x11);
    auto& second = AddDecoder("lobby", 0x22);
    COnlineDecode search;
    modal.OnDialog(COnlineDecode::IDD, [&](HWND dialog) {
        // Own probe and two replies.
        ASSERT_TRUE(Round(dialog, 3));
        // Either decoder may answer first, so the test reads the order from the list and doesn't
        // assume it.
        auto names = Column(dialog, 1);
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(Column(dialog, 2)[0], "127.0.0.1");
        // The first five MAC bytes are the same for both decoders; the last one differs, so it is
        // left out.
        EXPECT_EQ(Column(dialog, 6)[0].substr(0, 15), "00:1A:2B:3C:4D:");

        // Equal replies change nothing; a changed address moves that row to the top.
        const std::string top = names[0];
        ASSERT_TRUE(Round(dialog, 3));
        EXPECT_EQ(Column(dialog, 1), names);
        // The decoder in the lower row is the one changed, because only there does a move to the
        // top become visible.
        auto& bottom = top == "hall" ? second : first;
        const std::string bottomName = top == "hall" ? "lobby" : "hall";
        bottom.SetReportedAddress("127.0.0.66");
        ASSERT_TRUE(Round(dialog, 3));
        EXPECT_EQ(Column(dialog, 1)[0], bottomName);
        EXPECT_EQ(Column(dialog, 2)[0], "127.0.0.66");
        EXPECT_EQ(Column(dialog, 1).size(), 2u);

        // Silent from now on: still listed after five rounds, gone on the sixth.
        bottom.SetSilent(true);
        for (int round = 1; round <= 5; ++round) {
            // One decoder is silent, so a round now brings two datagrams: the probe and the other
            // decoder's reply.
            ASSERT_TRUE(Round(dialog, 2)) << round;
            EXPECT_EQ(Column(dialog, 1).size(), 2u) << round;
        }
        ASSERT_TRUE(Round(dialog, 2));
        EXPECT_EQ(Column(dialog, 1), std::vector<std::string>{top});
        PressKey(dialog, VK_ESCAPE);
    });
    // Escape leaves without a pick, so GetSelectedDecoder returns 0 below.
    EXPECT_EQ(search.DoModal(), IDCANCEL);
    CString name;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    EXPECT_EQ(search.GetSelectedDecoder(name, address, port), 0);
}

TEST_F(SearchDialogTest, OddDatagramsAreNeverListed) {
    auto& decoder = AddDecoder("hall", 0x11);
    // A silent decoder leaves the probes unanswered, so the datagrams sent by hand below are the
    // only ones that could put it in the list.
    decoder.SetSilent(true);
    COnlineDecode search;
    modal.OnDialog(COnlineDecode::IDD, [&](HWND dialog) {
        auto* dialogObject = SearchOf(dialog);
        const std::vector<std::uint8_t> reply = decoder.SearchReply();
        // Cuts the good reply to 139 bytes or pads it with a zero to 141; the content is otherwise
        // right, so size alone decides.
        auto resized = [&](std::size_t size) {
            std::vector<std::uint8_t> bytes = reply;
            bytes.resize(size, 0);
            return bytes;
        };
        // Replaces four bytes at the offset and keeps the valid length, so these packets pass the
        // size check and must be refused for their content.
        auto changed = [&](std::size_t offset, std::uint32_t value) {
            std::vector<std::uint8_t> bytes = reply;
            corvane::StoreU32(bytes.data() + offset, value);
            return bytes;
        };
        ASSERT_TRUE(decoder.SendToGroup(resized(139)));
        ASSERT_TRUE(decoder.SendToGroup(resized(141)));
        ASSERT_TRUE(decoder.SendToGroup(changed(0, 0x44454841)));  // another magic
        ASSERT_TRUE(decoder.SendToGroup(changed(8, 1)));           // a probe's type
        // Then a good one, which arrives after the others.
        ASSERT_TRUE(decoder.SendToGroup(reply));
        // The good reply was sent last, so once it is listed the odd ones have had their turn, and
        // a count of exactly 1 shows that none of them was added.
        ASSERT_TRUE(PumpUntil([&] { return dialogObject->List().GetItemCount() == 1; }));
        // Only 140-byte datagrams reach the dialog: two odd ones and the good one.
        EXPECT_EQ(dialogObject->DatagramsHandled(), 3);
        PressKey(dialog, VK_ESCAPE);
    });
    search.DoModal();
}

// The list follows the answers row by row: rounds of equal answers and redraw ticks insert,
// delete and rewrite no row (each keeps its own packet), and a changed answer moves only its
// own row.
TEST_F(SearchDialogTest, EqualAnswersAndRedrawsLeaveEveryRowInPlace) {
    AddDecoder("hall", 0x11);
    auto& changing = AddDecoder("lobby", 0x22);
    COnlineDecode search;
    modal.OnDialog(COnlineDecode::IDD, [&](HWND dialog) {
        auto& list = SearchOf(dialog)->List();
        // Pairs each name with its row's item data. The data tells a row that stayed apart from
        // one that was deleted and inserted again with the same texts.
        const auto rows = [&] {
            std::vector<std::pair<std::string, DWORD_PTR>> kept;
            for (int row = 0; row < list.GetItemCount(); ++row) {
                kept.emplace_back(list.GetItemText(row, 1).GetString(), list.GetItemData(row));
            }
            return kept;
        };
        ASSERT_TRUE(Round(dialog, 3));
        const auto first = rows();
        ASSERT_EQ(first.size(), 2u);
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(Round(dialog, 3)) << round;
            // Fires the redraw tick directly, then pumps so that whatever it set off is done
            // before the rows are compared.
            ASSERT_TRUE(winui::test::FireTimer(dialog, COnlineDecode::kRedrawTimer));
            winui::test::Pump();
            // Compared with the first snapshot and not the previous round's, so small changes
            // can't add up unnoticed.
            EXPECT_EQ(rows(), first) << "round " << round;
        }
        changing.SetReportedAddress("127.0.0.77");
        ASSERT_TRUE(Round(dialog, 3));
        const auto after = rows();
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].first, "lobby");
        // Picks hall's old pair from whichever row it held, as the first order isn't fixed.
        const auto& hall = first[0].first == "hall" ? first[0] : first[1];
        EXPECT_EQ(after[1], hall) << "the unchanged decoder's row was rewritten";
        PressKey(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(search.DoModal(), IDCANCEL);
}

// What the search repaints: nothing for equal answers and the redraw tick, the row alone when
// the top decoder's answer changes, the rows it passes when a lower one moves up; never the
// dialog beneath the list.
TEST_F(SearchDialogTest, OnlyRowsThatLookDifferentAreRepainted) {
    auto& hall = AddDecoder("hall", 0x11);
    auto& lobby = AddDecoder("lobby", 0x22);
    COnlineDecode search;
    modal.OnDialog(COnlineDecode::IDD, [&](HWND dialog) {
        auto& list = SearchOf(dialog)->List();
        ASSERT_TRUE(Round(dialog, 3));
        ASSERT_EQ(list.GetItemCount(), 2);
        // Turns a listed name back into its decoder, so a case can change the decoder at a given
        // row.
        auto decoderNamed = [&](const std::string& name) -> devsim::DecoderServer& {
            return name == "hall" ? hall : lobby;
        };
        // A row in the list's window coordinates.
        auto rowArea = [&](int row) {
            // GetItemRect gives client coordinates, but the paints are recorded from the window's
            // corner. The shift is the distance between the two origins: with the window at
            // 100,100 and its client area at 102,102, a row moves by 2 each way.
            CRect window;
            list.GetWindowRect(&window);
            CPoint origin(0, 0);
            list.ClientToScreen(&origin);
            CRect bounds;
            list.GetItemRect(row, &bounds, LVIR_BOUNDS);
            bounds.OffsetRect(origin.x - window.left, origin.y - window.top);
            return QRect(bounds.left, bounds.top, bounds.Width(), bounds.Height());
        };
        struct Case {
            const char* name;
            std::function<void()> change;
            int rowsRepainted;  // the top rows that may be repainted, and must be
        };
        int address = 60;
        auto readdress = [&](int row) {
            decoderNamed(Column(dialog, 1)[static_cast<std::size_t>(row)])
                .SetReportedAddress("127.0.0." + std::to_string(++address));
        };
        const Case cases[] = {
            {"equal answers", [] {}, 0},
            {"the top decoder's address", [&] { readdress(0); }, 1},
            {"the lower decoder's address", [&] { readdress(1); }, 2},
        };
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            // Paints left over from the case before are flushed before the recorders start, so
            // they aren't counted for this one.
            Pump();
            WindowPaints listPaints(list.m_hWnd);
            WindowPaints dialogPaints(dialog);
            const auto names = Column(dialog, 1);
            test.change();
            ASSERT_TRUE(Round(dialog, 3));
            ASSERT_TRUE(FireTimer(dialog, COnlineDecode::kRedrawTimer));
            Pump();
            EXPECT_EQ(dialogPaints.paints, 0);
            // Checked in both directions: each expected row must be painted at least in part, and
            // nothing may be painted outside those rows.
            QRegion allowed;
            for (int row = 0; row < test.rowsRepainted; ++row) {
                EXPECT_TRUE(listPaints.painted.intersects(rowArea(row))) << "row " << row;
                allowed += rowArea(row);
            }
            EXPECT_TRUE(listPaints.painted.subtracted(allowed).isEmpty())
                << "painted " << listPaints.painted.boundingRect().height() << " pixels high";
            if (test.rowsRepainted == 0) {
                EXPECT_EQ(listPaints.paints, 0);
                EXPECT_EQ(Column(dialog, 1), names);
            } else {
                // With one row repainted, names[0] is still on top; with two, the former second
                // row, names[1], has taken its place.
                EXPECT_EQ(Column(dialog, 1)[0],
                          names[static_cast<std::size_t>(test.rowsRepainted - 1)]);
            }
        }
        PressKey(dialog, VK_ESCAPE);
    });
    EXPECT_EQ(search.DoModal(), IDCANCEL);
}

// The operator's pick stays on its decoder while another one's changed answer moves up past it.
TEST_F(SearchDialogTest, SelectionStaysWithItsDecoderWhenAnotherMovesUp) {
    auto& hall = AddDecoder("hall", 0x11);
    auto& lobby = AddDecoder("lobby", 0x22);
    COnlineDecode search;
    std::string picked;
    modal.OnDialog(COnlineDecode::IDD, [&](HWND dialog) {
        auto& list = SearchOf(dialog)->List();
        ASSERT_TRUE(Round(dialog, 3));
        ASSERT_EQ(list.GetItemCount(), 2);
        // Whichever decoder is on top gets selected and the other one is changed, so the selected
        // row is certain to be passed.
        picked = Column(dialog, 1)[0];
        list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        (picked == "hall" ? lobby : hall).SetReportedAddress("127.0.0.70");
        ASSERT_TRUE(Round(dialog, 3));
        ASSERT_EQ(Column(dialog, 1)[1], picked);
        // Selection and focus must both have left row 0; a selection tied to the row number would
        // now sit on the wrong decoder.
        EXPECT_EQ(list.GetItemState(0, LVIS_SELECTED | LVIS_FOCUSED), 0u);
        EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED),
                  static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
        Click(dialog, IDOK);
    });
    EXPECT_EQ(search.DoModal(), IDOK);
    CString name;
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    ASSERT_EQ(search.GetSelectedDecoder(name, address, port), 1);
    EXPECT_EQ(std::string(name.GetString()), picked);
    EXPECT_EQ(address, 0x0100007Fu);
}

TEST_F(SearchDialogTest, OkHandsOverThePickedDecoderOnly) {
    auto& decoder = AddDecoder("hall", 0x11);
    struct Case {
        const char* name;
        bool select;
        const char* address;
        int picked;
    };
    // The last case is listed and selected like the first, yet its zero address keeps it from
    // being handed over.
    const Case cases[] = {
        {"selected row", true, "127.0.0.1", 1},
        {"no selection", false, "127.0.0.1", 0},
        {"address 0", true, "0.0.0.0", 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Set before the dialog opens, so the first reply already carries this case's address.
        decoder.SetReportedAddress(test.address);
        COnlineDecode search;
        modal.OnDialog(COnlineDecode::IDD, [&](HWND dialog) {
            ASSERT_TRUE(Round(dialog, 2));
            auto& list = SearchOf(dialog)->List();
            ASSERT_EQ(list.GetItemCount(), 1);
            // The mask names the bit to set or clear, so the second case clears a selection even
            // if the dialog made one itself.
            list.SetItemState(0, test.select ? LVIS_SELECTED : 0, LVIS_SELECTED);
            Click(dialog, IDOK);
        });
        // OK returns IDOK with or without a usable pick, so a caller has to look at
        // GetSelectedDecoder's return value.
        EXPECT_EQ(search.DoModal(), IDOK);
        CString name;
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        EXPECT_EQ(search.GetSelectedDecoder(name, address, port), test.picked);
        if (test.picked == 1) {
            EXPECT_EQ(name, "hall");
            EXPECT_EQ(address, 0x0100007Fu);  // 127.0.0.1 in network order
            EXPECT_EQ(port, decoder.Port());
        }
    }
}

TEST_F(SearchDialogTest, SocketsAreRebuiltAfterThirtyQuietTicks) {
    auto& decoder = AddDecoder("hall", 0x11);
    COnlineDecode search;
    modal.OnDialog(COnlineDecode::IDD, [&](HWND dialog) {
        auto* dialogObject = SearchOf(dialog);
        // Returns the total number of rebuilds so far, not those of this call.
        auto ticks = [&](int count) {
            for (int i = 0; i < count; ++i) {
                FireTimer(dialog, COnlineDecode::kQuietTimer);
            }
            return dialogObject->Socket().Rebuilds();
        };
        EXPECT_EQ(ticks(30), 0);
        EXPECT_EQ(ticks(1), 1);  // the 31st tick after the opening
        EXPECT_EQ(ticks(30), 1);
        EXPECT_EQ(ticks(1), 2);  // and every 31 while silent
        // A datagram starts the count again; the rebuilt sockets still hear the decoders.
        EXPECT_EQ(ticks(20), 2);
        // The 20 quiet ticks before this round must be forgotten: if they still counted, the
        // rebuild would come on the 11th tick after it and not on the 31st.
        ASSERT_TRUE(Round(dialog, 2));
        EXPECT_EQ(ticks(30), 2);
        EXPECT_EQ(ticks(1), 3);
        EXPECT_EQ(dialogObject->List().GetItemCount(), 1);
        PressKey(dialog, VK_ESCAPE);
    });
    search.DoModal();
    EXPECT_GE(decoder.ProbesAnswered(), 1);
}

}  // namespace
