#pragma once

#include <string>

#include "support/result.hpp"

namespace velto::install {

// Gives the shortcut file `shortcut` (.lnk) the application identity `app_id`
// (System.AppUserModel.ID), the one the window's process sets for itself: the taskbar then
// shows a pinned shortcut and the running window, whichever program opened it, as one button.
Status set_shortcut_app_id(const std::wstring& shortcut, const std::wstring& app_id);

}  // namespace velto::install
