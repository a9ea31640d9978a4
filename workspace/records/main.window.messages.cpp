/*
 * Keeps the registered handle in one file-local variable. PostMainWindow posts only while that
 * handle is non-zero; otherwise the payload is freed when aObject goes out of scope.
 */
#include "records/main.window.messages.h"

namespace {
// Set and read on the user-interface thread only.
msg::WindowHandle gMainWindow = 0;
}  // namespace

void SetMainWindowHandle(msg::WindowHandle aHandle) { gMainWindow = aHandle; }

msg::WindowHandle MainWindowHandle() { return gMainWindow; }

bool PostMainWindow(std::uint32_t aMessage, std::uint64_t aWParam, std::int64_t aLParam,
                    std::unique_ptr<msg::Payload> aObject) {
  return gMainWindow != 0 && msg::post_window(gMainWindow, aMessage, aWParam, aLParam, std::move(aObject));
}
