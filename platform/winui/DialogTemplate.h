#pragma once

// Dialog templates: one text file per dialog in resources/dialogs/, written in the DIALOGEX form
// of resource scripts, compiled into the program as ":/DIALOG/<id>". Coordinates are dialog
// units with fixed base units: 1 unit = 1.5 px across, 1.625 px down ("MS Shell Dlg" 8 at
// 96 dpi), whatever font the template names.

#include "winui/WinDef.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace winui {

struct DialogItemTemplate {
    std::string className;  // "Button", "Edit", "Static", "ComboBox", or a registered class
    std::string text;
    UINT id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct DialogTemplate {
    UINT id = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    std::string caption;
    std::string className;  // empty: the dialog class
    UINT menu = 0;
    int fontPoints = 8;
    std::string fontFace = "MS Shell Dlg";
    int fontWeight = 400;
    bool fontItalic = false;
    bool hasFont = false;
    std::vector<DialogItemTemplate> items;
    // Templates built in code may give pixels instead of dialog units.
    bool inPixels = false;
};

// Dialog units to pixels, rounded as MulDiv rounds.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// Parses the text of a template. On failure: nothing, and error says what and on which line.
std::optional<DialogTemplate> ParseDialogTemplate(std::string_view text, std::string* error);

// The compiled-in template of a dialog id (parsed once); null when there is none or it does not
// parse (error says why).
std::shared_ptr<const DialogTemplate> LoadDialogTemplate(UINT id, std::string* error = nullptr);

}  // namespace winui
