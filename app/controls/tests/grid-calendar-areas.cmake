# Channel grid, digit edit, calendar, area editors, split picker and the dialog data helpers.
tamok_add_test(controls_calendar_test SOURCES CalendarTest.cpp LIBS tamok_controls winui_testkit
               LABELS ui)
tamok_add_test(controls_channel_check_test SOURCES ChannelCheckTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_select_static_test SOURCES SelectStaticTest.cpp
               LIBS tamok_controls winui_testkit LABELS "ui;sanitize-address")
tamok_add_test(controls_cover_editor_test SOURCES SelectCoverStaticTest.cpp
               LIBS tamok_controls winui_testkit LABELS "ui;sanitize-address")
tamok_add_test(controls_separation_combo_test SOURCES SeparationComboTest.cpp
               LIBS tamok_controls winui_testkit LABELS ui)
tamok_add_test(controls_dialog_data_test SOURCES DialogDataHelpersTest.cpp
               LIBS tamok_controls_testing LABELS ui)
