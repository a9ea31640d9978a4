#pragma once
// The main window's own messages, and where to post them. Editors, the object
// browser, the script generator and floating windows ask the main window for what
// only it can do (open an editor tab, show a file in its folder, forget a closed
// floating window, set a status-bar panel) without knowing the window itself: the
// main window registers its handle here for as long as it exists.
#include <cstdint>
#include <memory>

#include "messaging/msg.h"

namespace qemsg {
// A new editor; the payload is a TQueryEditorRequest, lParam 0 asks for a tab and 1
// for a floating window.
inline constexpr std::uint32_t WM_MAIN_NEW_QUERY_EDITOR = msg::WM_USER + 0x001;  // 0x401
// The payload is a TQueryEditorRequest whose Content names the file.
inline constexpr std::uint32_t WM_MAIN_SHOW_FILE_IN_FOLDER = msg::WM_USER + 0x002;  // 0x402
// The payload is a TFloatingClosedNotice.
inline constexpr std::uint32_t WM_MAIN_FLOATING_CLOSED = msg::WM_USER + 0x003;  // 0x403
// wParam is the panel (0 column, 1 line, 2 selection length, 3 the clipboard icon),
// lParam its value.
inline constexpr std::uint32_t WM_MAIN_STATUSBAR = msg::WM_USER + 0x050;  // 0x450
}  // namespace qemsg

// The main window's handle; 0 while there is none.
void SetMainWindowHandle(msg::WindowHandle aHandle);
msg::WindowHandle MainWindowHandle();
// Posts to the main window; false when there is none (the payload is then freed).
bool PostMainWindow(std::uint32_t aMessage, std::uint64_t aWParam, std::int64_t aLParam,
                    std::unique_ptr<msg::Payload> aObject = nullptr);
