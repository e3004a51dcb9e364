/*
 * Checks that the listed recorder messages have distinct numbers and that two of them keep fixed
 * values.
 */
#include <gtest/gtest.h>

#include <set>

#include "rcframe/RemoteConfigMessages.h"

TEST(RemoteConfigContract, RecorderMessagesAreDistinct) {
    const UINT messages[] = {
        WM_RC_MODIFY_PASSWORD,    WM_RC_SHOW_MOTION_EDITOR, WM_RC_SHOW_COVER_EDITOR,
        WM_RC_ENTER_DEVICE,       WM_RC_CAPTURE_PICTURE,    WM_RC_SAVE_MOTION_AREA,
        WM_RC_MOTION_EDITOR_BACK, WM_RC_CONFIG_FILE,        WM_RC_SHOW_ALARM_SCHEDULE,
        WM_RC_SCHEDULE_BACK,      WM_RC_LINKAGE_BACK,       WM_RC_ADD_USER,
        WM_RC_MODIFY_USER,        WM_RC_NETWORK_SAVED,
    };
    // A set drops repeats, so two equal numbers would leave it smaller than the array.
    std::set<UINT> distinct(std::begin(messages), std::end(messages));
    EXPECT_EQ(distinct.size(), std::size(messages));
    EXPECT_EQ(WM_RC_CAPTURE_PICTURE, 0x54Du);
    EXPECT_EQ(WM_RC_SCHEDULE_BACK, 2013u);
}
