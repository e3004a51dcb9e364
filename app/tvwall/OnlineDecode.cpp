/*
 * Fills a list with the decoders that answer a multicast probe and keeps the one picked on OK. One
 * timer sends probes and ages the known decoders, one drives the socket's quiet count and one asks
 * for a repaint. A reply arrives as a posted key and is fetched from socket_; found_ then decides
 * whether it adds a row, moves one to the top or changes nothing. Each row's item data points at a
 * packet owned by rowPackets_, so a row must go before its packet is freed.
 */
#include "tvwall/OnlineDecode.h"

#include <algorithm>

#include "tvwall/TvWallMessages.h"
#include "winui/DC.h"
#include "winui/DataExchange.h"

namespace {

struct ColumnSpec {
    const char* heading;
    int width;
    int format;
};
// Listed in the order of DecoderColumns, whose texts are placed by index; a column moved here must
// move there and in kDecoderMacColumn too. The first has width 0 and no heading, so it is not
// seen.
constexpr ColumnSpec kColumns[kDecoderColumnCount] = {
    {"", 0, LVCFMT_CENTER},           {"Name", 100, LVCFMT_CENTER},
    {"IP", 110, LVCFMT_LEFT},         {"NETMASK", 100, LVCFMT_CENTER},
    {"ROUTE", 100, LVCFMT_CENTER},    {"NETPORT", 120, LVCFMT_CENTER},
    {"MAC", 111, LVCFMT_LEFT},        {"DEVTYPE", 80, LVCFMT_LEFT},
    {"SERVERVER", 95, LVCFMT_LEFT},   {"Build", 50, LVCFMT_LEFT},
    {"kernel", 75, LVCFMT_LEFT},      {"DevVer", 60, LVCFMT_LEFT},
    {"IsCollision", 65, LVCFMT_LEFT},
};

}  // namespace

BEGIN_MESSAGE_MAP(COnlineDecode, CMyDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_MESSAGE(WM_DEC_SEARCH_REPLY, &COnlineDecode::OnSearchReply)
ON_MESSAGE(WM_DEC_SEARCH_REDRAW, &COnlineDecode::OnRedrawList)
END_MESSAGE_MAP()

COnlineDecode::COnlineDecode(CWnd* pParent) : CMyDialog(IDD, pParent) {}

COnlineDecode::~COnlineDecode() = default;

void COnlineDecode::DoDataExchange(CDataExchange* pDX) {
    CMyDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kListId, list_);
}

BOOL COnlineDecode::OnInitDialog() {
    CMyDialog::OnInitDialog();
    list_.SkinScrollBars();
    list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (int column = 0; column < kDecoderColumnCount; ++column) {
        list_.InsertColumn(column, kColumns[column].heading, kColumns[column].format,
                           kColumns[column].width);
    }
    list_.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    // The list paints all of itself: its repaints leave the dialog's frame beneath alone.
    winui::SetPaintsWholeClient(list_.m_hWnd);
    const auto& settings = SearchSettings();
    // The result is not used: Open has stored its arguments, so the quiet timer's rebuild can try
    // again with them.
    socket_.Open(settings.group.c_str(), settings.port, settings.ttl, settings.loopback ? 1 : 0,
                 this);
    SetTimer(kProbeTimer, settings.probeMs);
    SetTimer(kQuietTimer, settings.quietTickMs);
    SetTimer(kRedrawTimer, settings.redrawMs);
    return TRUE;
}

void COnlineDecode::AddDecoderRow(const DecoderSearchPacket& packet) {
    const auto columns = DecoderColumns(packet);
    list_.InsertItem(0, columns[0].c_str());
    for (int column = 1; column < kDecoderColumnCount; ++column) {
        list_.SetItemText(0, column, columns[static_cast<std::size_t>(column)].c_str());
    }
    // Rows are added at the top and packets at the end, so their indexes do not match; only the
    // item data links them. The packets are held by pointer so that they stay put when the vector
    // grows.
    rowPackets_.push_back(std::make_unique<DecoderSearchPacket>(packet));
    list_.SetItemData(0, reinterpret_cast<DWORD_PTR>(rowPackets_.back().get()));
}

int COnlineDecode::RowOf(const CString& macText) const {
    CString wanted = macText;
    // Only the wanted text is raised to capitals; the cells are compared as they stand, so
    // DecoderColumns has to give the MAC in capitals.
    wanted.MakeUpper();
    for (int row = 0; row < list_.GetItemCount(); ++row) {
        if (list_.GetItemText(row, kDecoderMacColumn) == wanted) {
            return row;
        }
    }
    return -1;
}

void COnlineDecode::RemoveDecoderRow(const CString& macText) {
    const int row = RowOf(macText);
    if (row < 0) {
        return;
    }
    // Read before the deletion, which moves the following rows up and would leave this index
    // naming another decoder.
    auto* packet = reinterpret_cast<DecoderSearchPacket*>(list_.GetItemData(row));
    list_.DeleteItem(row);
    std::erase_if(rowPackets_, [packet](const auto& owned) { return owned.get() == packet; });
}

void COnlineDecode::ShowRow(int row, DecoderSearchPacket* packet, UINT state) {
    const auto columns = DecoderColumns(*packet);
    for (int column = 0; column < kDecoderColumnCount; ++column) {
        const char* text = columns[static_cast<std::size_t>(column)].c_str();
        if (list_.GetItemText(row, column) != text) {
            list_.SetItemText(row, column, text);
        }
    }
    const auto data = reinterpret_cast<DWORD_PTR>(packet);
    if (list_.GetItemData(row) != data) {
        list_.SetItemData(row, data);
    }
    constexpr UINT kStates = LVIS_SELECTED | LVIS_FOCUSED;
    if (list_.GetItemState(row, kStates) != state) {
        list_.SetItemState(row, state, kStates);
    }
}

void COnlineDecode::MoveDecoderRowToTop(const DecoderSearchPacket& packet) {
    const int row = RowOf(packet.MacText().c_str());
    if (row < 0) {
        AddDecoderRow(packet);
        return;
    }
    // What removing the row and adding it at the top shows, without either: the rows above it
    // move down one with their packets and states, the decoder's row on top is a new one (not
    // selected) with its packet copy rewritten. Only cells whose text differs are set, so only
    // rows that look different are repainted.
    auto* own = reinterpret_cast<DecoderSearchPacket*>(list_.GetItemData(row));
    *own = packet;
    constexpr UINT kStates = LVIS_SELECTED | LVIS_FOCUSED;
    // Runs from the bottom up so that each row is copied before it is overwritten: with A, B, C
    // and C answering, row 2 takes B, row 1 takes A, and C then goes into row 0.
    for (int below = row; below > 0; --below) {
        ShowRow(below, reinterpret_cast<DecoderSearchPacket*>(list_.GetItemData(below - 1)),
                list_.GetItemState(below - 1, kStates));
    }
    ShowRow(0, own, 0);
}

LRESULT COnlineDecode::OnSearchReply(WPARAM wParam, LPARAM) {
    std::unique_ptr<DecoderSearchPacket> reply = socket_.TakeDatagram(wParam);
    if (!reply) {
        return 0;
    }
    ++datagramsHandled_;
    switch (found_.OnReply(*reply)) {
        case DecoderSearchList::Outcome::Changed:
            MoveDecoderRowToTop(*reply);
            break;
        case DecoderSearchList::Outcome::Added:
            AddDecoderRow(*reply);
            break;
        case DecoderSearchList::Outcome::Unchanged:
        case DecoderSearchList::Outcome::Ignored:
            break;
    }
    return 0;
}

LRESULT COnlineDecode::OnRedrawList(WPARAM, LPARAM) {
    // Rows mark themselves for repainting when what they show changes: the redraw paints
    // those now and nothing when nothing changed.
    list_.UpdateWindow();
    return 0;
}

void COnlineDecode::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kProbeTimer) {
        const DecoderSearchPacket probe = DecoderSearchPacket::Probe();
        socket_.SendDatagram(probe.bytes.data(), static_cast<int>(probe.bytes.size()));
        // Answers to the probe just sent are handled in later messages, so this round judges by
        // what came before it.
        for (const auto& mac : found_.AgeOneRound()) {
            RemoveDecoderRow(mac.c_str());
        }
    } else if (nIDEvent == kQuietTimer) {
        socket_.OnQuietTick();
    } else if (nIDEvent == kRedrawTimer) {
        PostMessage(WM_DEC_SEARCH_REDRAW);
    } else {
        CMyDialog::OnTimer(nIDEvent);
    }
}

void COnlineDecode::OnOK() {
    // Cleared first, so OK without a selection leaves address 0, which GetSelectedDecoder reads as
    // nothing picked. The packet is copied below because OnDestroy frees the rows' own.
    picked_ = {};
    POSITION position = list_.GetFirstSelectedItemPosition();
    if (position) {
        int row = list_.GetNextSelectedItem(position);
        if (const auto* packet =
                reinterpret_cast<const DecoderSearchPacket*>(list_.GetItemData(row))) {
            picked_ = *packet;
        }
    }
    EndDialog(IDOK);
}

void COnlineDecode::OnDestroy() {
    // The rows go first, then the packets they point at. picked_ is left alone, since the caller
    // asks for it after the dialog has closed.
    list_.DeleteAllItems();
    rowPackets_.clear();
    socket_.Leave();
    found_.Clear();
    CMyDialog::OnDestroy();
}

int COnlineDecode::GetSelectedDecoder(CString& name, std::uint32_t& address,
                                      std::uint16_t& port) const {
    if (picked_.Address() == 0) {
        return 0;
    }
    name = picked_.Name().c_str();
    address = picked_.Address();
    port = picked_.Port();
    return 1;
}
