#pragma once

// COnlineDecode: the "Online Decode" dialog. It probes the search group every two seconds,
// lists every decoder that answers (newest on top), drops one that stops answering, and
// hands the picked decoder to the decoder settings dialog.

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/MyDialog.h"
#include "controls/MyLsitCtrl.h"
#include "tvwall/DecoderSearchList.h"
#include "tvwall/MulticastSocket.h"

class COnlineDecode : public CMyDialog {
public:
    static constexpr UINT IDD = 484;
    static constexpr int kListId = 1529;
    static constexpr UINT_PTR kProbeTimer = 1;
    static constexpr UINT_PTR kQuietTimer = 2;
    static constexpr UINT_PTR kRedrawTimer = 3;

    explicit COnlineDecode(CWnd* pParent = nullptr);
    ~COnlineDecode() override;

    // After IDOK: 1 with the picked decoder (address in network order), else 0.
    int GetSelectedDecoder(CString& name, std::uint32_t& address, std::uint16_t& port) const;

    BOOL OnInitDialog() override;
    void AddDecoderRow(const DecoderSearchPacket& packet);
    void RemoveDecoderRow(const CString& macText);
    // A known decoder's changed answer: its row shows the answer on top.
    void MoveDecoderRowToTop(const DecoderSearchPacket& packet);

    CMyLsitCtrl& List() { return list_; }
    CMulticastSocket& Socket() { return socket_; }
    int DatagramsHandled() const { return datagramsHandled_; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnSearchReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRedrawList(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The row whose MAC column shows macText (any case), -1 for none.
    int RowOf(const CString& macText) const;
    // Shows packet in the row with the given selection and focus, setting only what differs.
    void ShowRow(int row, DecoderSearchPacket* packet, UINT state);

    CMyLsitCtrl list_;
    CMulticastSocket socket_;
    DecoderSearchList found_;
    DecoderSearchPacket picked_;
    int datagramsHandled_ = 0;
    // The packet each row shows; a row's item data points at its own.
    std::vector<std::unique_ptr<DecoderSearchPacket>> rowPackets_;
};
