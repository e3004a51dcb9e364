#pragma once

// The TV wall page's form for a decoder, filled in as the operator does.

#include <string>

#include "devsim/DecoderServer.h"
#include "tvwall/DecoderSetting.h"
#include "winui/testkit/Input.h"
#include "winui/testkit/ModalScript.h"

namespace program_test {

// Fills in the decoder's name, loopback address, port and password once the form shows, and
// confirms it.
inline void FillDecoderFormWhenShown(winui::test::ModalScript& modal,
                                     devsim::DecoderServer& decoder) {
    modal.OnDialog(CDecoderSetting::IDD, [&](HWND form) {
        winui::test::SetText(form, CDecoderSetting::kNameId, "wall decoder");
        winui::test::SetText(form, CDecoderSetting::kAddressId, "127.0.0.1");
        winui::test::SetText(form, CDecoderSetting::kPortId, std::to_string(decoder.Port()));
        winui::test::SetText(form, CDecoderSetting::kPasswordId, "admin");
        winui::test::Click(form, IDOK);
    });
}

}  // namespace program_test
