// The area, device and one-name editors: what each refuses, in which box and in which order,
// and what they hand back after OK.

#include <gtest/gtest.h>

#include "DevicePageFixture.h"
#include "devices/AddAreaDlg.h"
#include "devices/AddDeviceDlg.h"
#include "devices/ModifyChannelDlg.h"
#include "winui/testkit/Input.h"

namespace devices_test {
namespace {

using namespace winui::test;

class DeviceEditorsTest : public DevicePageFixture {
protected:
    // Expects the next box: a message box (440) or a warning box (441) whose text contains
    // `text`, ended with OK.
    void ExpectBox(bool warning, const std::string& text) {
        // The answer is queued before the click that opens the box, because the click does not get
        // past a modal box until something ends it.
        if (warning) {
            controls::test::AnswerWarning(modal, IDOK, text);
        } else {
            controls::test::AnswerMessageBox(modal, IDOK, text);
        }
    }
};

// One editor goes through all the cases. This works because a refusal leaves it open, and it
// requires the accepted case to come last.
TEST_F(DeviceEditorsTest, TheAreaEditorRefusesEmptyLongAndSiblingNames) {
    // "yard" is the area being renamed and "gate" is its sibling, so "gate" is a duplicate while
    // "yard" is merely unchanged.
    const std::int32_t north = Registry().AddRegion(0, "north");
    Registry().AddRegion(north, "gate");
    Registry().AddRegion(north, "yard");
    CAddAreaDlg editor(&host_);
    editor.m_strParentName = "north";
    editor.m_strAreaName = "yard";
    editor.m_strCaption = "Modify Area";
    editor.m_nParentId = north;
    const struct {
        std::string name;
        std::string refusal;  // empty: accepted
    } cases[] = {
        {"", "Area name can not be empty!"},
        {std::string(64, 'a'), "Area name length exceeds the maximum length of 63!"},
        {"gate", "This area name already exists!"},
        {"yard", ""},  // unchanged: no duplicate check
    };
    // The handler is registered before DoModal, which does not return until the handler has ended
    // the dialog.
    modal.OnDialog(344, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1101), "north");
        EXPECT_EQ(Text(dialog, 1100), "yard");
        CWnd* window = CWnd::FromHandle(dialog);
        std::string caption;
        CString text;
        window->GetWindowText(text);
        EXPECT_EQ(std::string(text), "Modify Area");
        for (const auto& c : cases) {
            // Keeps the 64-letter name out of the failure message.
            SCOPED_TRACE(c.name.size() > 10 ? "long" : c.name);
            SetText(dialog, 1100, c.name);
            if (!c.refusal.empty()) {
                ExpectBox(false, c.refusal);
            }
            // Counting boxes around the click proves both directions: a refusal adds exactly one,
            // and acceptance adds none.
            const std::size_t shown = modal.History().size();
            Click(dialog, IDOK);
            // A refusal shows its box; the accepted name ends the editor.
            EXPECT_EQ(modal.History().size(), shown + (c.refusal.empty() ? 0 : 1));
        }
    });
    EXPECT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(std::string(editor.m_strAreaName), "yard");
    EXPECT_EQ(editor.m_bAccepted, 1);
    EXPECT_TRUE(modal.Problems().empty());
}

// The same dialog serves channels and groups, and only the label tells it which. "doors" is
// therefore refused under "Group Name" but accepted under "Channel Name", although a group of that
// name exists.
TEST_F(DeviceEditorsTest, TheOneNameEditorRefusesDuplicateGroupNamesOnly) {
    Registry().AddGroup("doors");
    struct Use {
        std::string label;
        std::string name;
        std::string refusal;
        std::string title;
    };
    // 64 letters is one more than the limit of 63. The titles differ as well: an empty or long
    // name is a "Warning", a duplicate a "Prompt".
    const Use uses[] = {
        {"Group Name", "", "Group Name can not be empty!", "Warning"},
        {"Group Name", std::string(64, 'g'),
         "Length of Group Name exceeds the maximum length of 63!", "Warning"},
        {"Group Name", "doors", "This group name already exists", "Prompt"},
        {"Channel Name", "doors", "", ""},
        {"Group Name", "gates", "", ""},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.label + " " + use.name.substr(0, 10));
        // Each use needs its own editor, since an accepted name closes it.
        CModifyChannelDlg editor(&host_);
        editor.m_strLabel = use.label.c_str();
        editor.m_strCaption = "Add Group";
        // The handler captures the loop's variables by reference, which holds because DoModal runs
        // within the same pass.
        modal.OnDialog(346, [&](HWND dialog) {
            EXPECT_EQ(Text(dialog, 1120), use.label);
            SetText(dialog, 1121, use.name);
            if (!use.refusal.empty()) {
                ExpectBox(false, use.refusal);
            }
            Click(dialog, IDOK);
            if (!use.refusal.empty()) {
                EXPECT_EQ(modal.History().back().caption, use.title);
                // A refused editor is still open, and without this Cancel DoModal would not
                // return.
                Click(dialog, IDCANCEL);
            }
        });
        EXPECT_EQ(editor.DoModal(), use.refusal.empty() ? IDOK : IDCANCEL);
        if (use.refusal.empty()) {
            EXPECT_EQ(std::string(editor.m_strName), use.name);
        }
    }
    EXPECT_TRUE(modal.Problems().empty());
}

// Drives one add editor through a table of bad entries. Each refusal must leave the editor open
// for the next case, and the last case is accepted and supplies the values checked after DoModal.
TEST_F(DeviceEditorsTest, TheDeviceEditorChecksItsFieldsInOrder) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    // The device that the two duplicate cases run into: one repeats its name within the area, the
    // other its address and port.
    Registry().AddDevice(north, "hall", "127.0.0.1", 6000, "admin", "", 1, 0);
    CAddDeviceDlg editor(CAddDeviceDlg::kAdd, &host_);
    editor.m_nRegionId = north;
    editor.m_strAreaName = "north";
    editor.m_strCaption = "Add Device";
    // Leaves room for two channels in a table of 4096. Entry 0 of the count box is one channel and
    // fits, while entry 1 offers more than the room left and is refused.
    editor.m_nChannelsInUse = 4094;
    struct Case {
        std::string what;
        std::string address, name, port, user, password;
        int channels;  // entry of the channel-count box
        std::string refusal;
        bool warning;
        std::string title;
    };
    const std::string ok = "10.0.0.7";
    // Every case but the last breaks one thing and keeps the other fields acceptable, so the
    // expected text points at one check. The bad addresses cover a part above 255, too few and too
    // many parts, an empty part, a trailing blank and an empty host label. The port limits are
    // tried from both sides: 65536 is refused and 0 is accepted.
    const Case cases[] = {
        {"empty address", "", "cam", "5000", "admin", "", 0, "IP address can not be empty!", false,
         "Prompt"},
        {"no address", "0.0.0.0", "cam", "5000", "admin", "", 0, "IP address can not be empty!",
         false, "Prompt"},
        {"part above 255", "999.1.1.1", "cam", "5000", "admin", "", 0,
         "The server IP address is illegal!", false, "Prompt"},
        {"three parts", "10.0.7", "cam", "5000", "admin", "", 0,
         "The server IP address is illegal!", false, "Prompt"},
        {"five parts", "10.0.0.7.1", "cam", "5000", "admin", "", 0,
         "The server IP address is illegal!", false, "Prompt"},
        {"empty part", "10..0.7", "cam", "5000", "admin", "", 0,
         "The server IP address is illegal!", false, "Prompt"},
        {"blank in it", "10.0.0.7 ", "cam", "5000", "admin", "", 0,
         "The server IP address is illegal!", false, "Prompt"},
        {"no host name", "dvr..site", "cam", "5000", "admin", "", 0,
         "The server IP address is illegal!", false, "Prompt"},
        {"empty name", ok, "", "5000", "admin", "", 0, "Device name can not be empty!", false,
         "Prompt"},
        {"long name", ok, std::string(64, 'n'), "5000", "admin", "", 0,
         "Device name length exceeds the maximum length of 63!", false, "Prompt"},
        {"empty port", ok, "cam", "", "admin", "", 0, "The port can not be empty!", false,
         "Prompt"},
        {"port too high", ok, "cam", "65536", "admin", "", 0, "Port is unreasonable!(0~65535)",
         false, "Prompt"},
        {"empty user", ok, "cam", "5000", "", "", 0, "User name can't be empty!", false, "Prompt"},
        {"too many channels", ok, "cam", "5000", "admin", "", 1,
         "Total number of channels is too large!", false, "Warning"},
        {"name in the area", ok, "hall", "5000", "admin", "", 0, "This device name already exists",
         false, "Prompt"},
        {"address and port in use", "127.0.0.1", "cam", "6000", "admin", "", 0,
         "This device already exists", false, "Prompt"},
        {"port 0", ok, "cam", "0", "admin", "pw", 0, "", false, ""},
    };
    modal.OnDialog(345, [&](HWND dialog) {
        // The defaults of a new device.
        EXPECT_EQ(Text(dialog, 1107), "192.168.1.10");
        // A new device's name starts out as a copy of its address.
        EXPECT_EQ(Text(dialog, 1104), "192.168.1.10");
        EXPECT_EQ(Text(dialog, 1110), "5000");
        EXPECT_EQ(Text(dialog, 1112), "admin");
        EXPECT_EQ(Text(dialog, 1072), "");
        EXPECT_EQ(Text(dialog, 1639), "1");
        EXPECT_EQ(Text(dialog, 1676), "DVR");
        EXPECT_EQ(Text(dialog, 1115), "north");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The address goes in before the name, because an address change can be copied into
            // the name field and would replace a name set earlier.
            SetText(dialog, 1107, c.address);
            SetText(dialog, 1104, c.name);
            SetText(dialog, 1110, c.port);
            SetText(dialog, 1112, c.user);
            SetText(dialog, 1072, c.password);
            // Picks by position in the box, not by the number shown there.
            Choose(dialog, 1639, c.channels);
            if (!c.refusal.empty()) {
                ExpectBox(c.warning, c.refusal);
            }
            Click(dialog, 1118);
            if (!c.refusal.empty()) {
                // Stops at once if a refusal closed the editor; the remaining cases would
                // otherwise work on a dead window.
                ASSERT_TRUE(::IsWindow(dialog));
                EXPECT_EQ(modal.History().back().caption, c.title);
            }
        }
    });
    // The members checked below mean something only after OK, so any other result ends the test.
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(std::string(editor.m_strAddress), ok);
    EXPECT_EQ(std::string(editor.m_strName), "cam");
    EXPECT_EQ(std::string(editor.m_strPort), "0");
    EXPECT_EQ(std::string(editor.m_strUser), "admin");
    EXPECT_EQ(std::string(editor.m_strPassword), "pw");
    EXPECT_EQ(std::string(editor.m_strChannelCount), "1");
    // Type 0 is the "DVR" entry the form showed at the start; the modify test below uses 1 for
    // "IPC".
    EXPECT_EQ(editor.m_nDeviceType, 0);
    EXPECT_TRUE(modal.Problems().empty());
}

// Covers what happens while the user types, where the other tests mostly set whole texts and press
// OK. The editor is cancelled at the end, so nothing is checked on the way out.
TEST_F(DeviceEditorsTest, TheNameFollowsTypedAddressesAndLoginFieldsTakePrintableAsciiOnly) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    CAddDeviceDlg editor(CAddDeviceDlg::kAdd, &host_);
    editor.m_nRegionId = north;
    editor.m_strAreaName = "north";
    modal.OnDialog(345, [&](HWND dialog) {
        // A name that is already there does not stop the copying; the typed address replaces it.
        SetText(dialog, 1104, "typed");
        SetText(dialog, 1107, "");
        Type(dialog, 1107, "10.1");
        EXPECT_EQ(Text(dialog, 1104), "10.1");
        // A name typed after the address stays, until the address changes again.
        SetText(dialog, 1104, "");
        Type(dialog, 1104, "gate");
        EXPECT_EQ(Text(dialog, 1104), "gate");
        Type(dialog, 1107, "2");
        // Compares the two fields with each other, so the check does not depend on where in the
        // address the new digit landed.
        EXPECT_EQ(Text(dialog, 1104), Text(dialog, 1107));
        EXPECT_NE(Text(dialog, 1104), "gate");

        SetText(dialog, 1112, "");
        Type(dialog, 1112, "op");
        // Queued ahead of the typing, since the warning opens while the character is being
        // entered.
        controls::test::AnswerWarning(modal, IDOK, "Name can only have English letters");
        Type(dialog, 1112, "\xE4\xB8\xAD");  // a Chinese character
        // The rejected character leaves the earlier text whole; it neither clears the field nor
        // leaves some of its bytes behind.
        EXPECT_EQ(Text(dialog, 1112), "op");
        SetText(dialog, 1072, "");
        Type(dialog, 1072, "k");
        controls::test::AnswerWarning(modal, IDOK, "Password can only have English letters");
        // Two bytes above 0x7F, outside printable ASCII, so the password field refuses them as the
        // user field did.
        Type(dialog, 1072, "\xC3\xA9");
        EXPECT_EQ(Text(dialog, 1072), "k");
        // A user name longer than 32 is cut to 32.
        SetText(dialog, 1112, std::string(40, 'u'));
        EXPECT_EQ(Text(dialog, 1112), std::string(32, 'u'));
        Click(dialog, 1119);
    });
    EXPECT_EQ(editor.DoModal(), IDCANCEL);
    EXPECT_TRUE(modal.Problems().empty());
}

// Two devices share one address and differ only in port. Moving "yard" to 6000 would land on
// "hall" and is refused, while 6002 is free. The name "yard" is in the registry all along and is
// still accepted, so a device does not clash with itself.
TEST_F(DeviceEditorsTest, ModifyUseRefusesAPortChangeOntoAnotherDeviceAndSkipsTheChannelRoom) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    Registry().AddDevice(north, "hall", "127.0.0.1", 6000, "admin", "", 4, 0);
    // The id is kept for the ModifyDevice call at the end.
    const std::int32_t yard =
        Registry().AddDevice(north, "yard", "127.0.0.1", 6001, "admin", "", 4, 1);
    CAddDeviceDlg editor(CAddDeviceDlg::kModify, &host_);
    editor.m_nRegionId = north;
    // The form is filled from these members, which repeat the stored record as a caller would pass
    // it.
    editor.m_strName = "yard";
    editor.m_strAddress = "127.0.0.1";
    editor.m_strPort = "6001";
    editor.m_strUser = "admin";
    editor.m_strChannelCount = "4";
    editor.m_nDeviceType = 1;
    // In add use this count would leave no room for even one channel. The later OK shows that
    // modify use does not count the device's four channels a second time.
    editor.m_nChannelsInUse = 4096;  // the table is full, the device's own channels included
    modal.OnDialog(345, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, 1104), "yard");
        EXPECT_EQ(Text(dialog, 1639), "4");
        EXPECT_EQ(Text(dialog, 1676), "IPC");
        // Control 1120 is hidden in modify use.
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, 1120)));
        SetText(dialog, 1110, "6000");
        controls::test::AnswerMessageBox(modal, IDOK, "This device already exists");
        Click(dialog, 1118);
        ASSERT_TRUE(::IsWindow(dialog));
        SetText(dialog, 1110, "6002");
        Click(dialog, 1118);
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(std::string(editor.m_strPort), "6002");
    EXPECT_EQ(std::string(editor.m_strName), "yard");
    // The editor only hands values back. This call applies them, and shows that the registry
    // accepts what the editor let through.
    EXPECT_TRUE(Registry().ModifyDevice(yard, "yard", "127.0.0.1", 6002, "admin", ""));
    EXPECT_TRUE(modal.Problems().empty());
}

// Modify use checks the address as add use does; a host name is taken as typed.
TEST_F(DeviceEditorsTest, ModifyUseRefusesABrokenAddressAndTakesAHostName) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    CAddDeviceDlg editor(CAddDeviceDlg::kModify, &host_);
    editor.m_nRegionId = north;
    editor.m_strName = "yard";
    editor.m_strAddress = "127.0.0.1";
    editor.m_strPort = "6001";
    editor.m_strUser = "admin";
    editor.m_strChannelCount = "4";
    modal.OnDialog(345, [&](HWND dialog) {
        // The first has a part above 255, the second only three parts. Both go through the same
        // open editor.
        for (const char* address : {"256.0.0.1", "1.2.3"}) {
            SCOPED_TRACE(address);
            SetText(dialog, 1107, address);
            // Set again after the address, which may have been copied over it, so that the name
            // cannot be the cause of the refusal.
            SetText(dialog, 1104, "yard");
            controls::test::AnswerMessageBox(modal, IDOK, "The server IP address is illegal!");
            Click(dialog, 1118);
            ASSERT_TRUE(::IsWindow(dialog));
        }
        // Letters make this a host name, so the rule of four numeric parts does not apply, and the
        // text comes back unchanged.
        SetText(dialog, 1107, "dvr-2.site.example");
        SetText(dialog, 1104, "yard");
        Click(dialog, 1118);
    });
    ASSERT_EQ(editor.DoModal(), IDOK);
    EXPECT_EQ(std::string(editor.m_strAddress), "dvr-2.site.example");
    EXPECT_TRUE(modal.Problems().empty());
}

// Checks how a found device maps onto the form: the kind picks the type text, the channel count
// picks an entry of the box, and a device without a name gets its address as the name.
TEST_F(DeviceEditorsTest, ASearchResultFillsTheForm) {
    const std::int32_t north = Registry().AddRegion(0, "north");
    const struct {
        CAddDeviceDlg::SearchResult result;
        std::string type, channels, name;
    } cases[] = {
        {{"10.0.0.20", "5000", "front", camproto::SEARCH_KIND_RECORDER, 16}, "DVR", "16", "front"},
        {{"10.0.0.21", "7000", "", camproto::SEARCH_KIND_CAMERA, 1}, "IPC", "1", "10.0.0.21"},
        // A count the box does not offer leaves it empty, and OK stops there.
        {{"10.0.0.22", "5000", "big", camproto::SEARCH_KIND_RECORDER, 24}, "DVR", "", "big"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.address);
        CAddDeviceDlg editor(CAddDeviceDlg::kAdd, &host_);
        editor.m_nRegionId = north;
        modal.OnDialog(345, [&](HWND) {
            // Applied from inside the handler because it fills controls, which exist only while
            // the dialog is open.
            editor.ApplySearchResult(c.result);
            HWND dialog = editor.m_hWnd;
            EXPECT_EQ(Text(dialog, 1676), c.type);
            EXPECT_EQ(Text(dialog, 1639), c.channels);
            EXPECT_EQ(Text(dialog, 1104), c.name);
            EXPECT_EQ(Text(dialog, 1107), c.result.address);
            EXPECT_EQ(Text(dialog, 1110), c.result.dataPort);
            // With 24 channels no entry is chosen, so OK is refused and the editor has to be
            // cancelled to let DoModal return.
            if (c.channels.empty()) {
                controls::test::AnswerMessageBox(modal, IDOK, "Channel number can not be empty!");
                Click(dialog, 1118);
                ASSERT_TRUE(::IsWindow(dialog));
                Click(dialog, 1119);
            } else {
                Click(dialog, 1118);
            }
        });
        EXPECT_EQ(editor.DoModal(), c.channels.empty() ? IDCANCEL : IDOK);
    }
    EXPECT_TRUE(modal.Problems().empty());
}

}  // namespace
}  // namespace devices_test
