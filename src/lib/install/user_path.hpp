#pragma once

#include <string>

#include "support/result.hpp"

// The installer's entry in the user's PATH (the value "Path" of HKEY_CURRENT_USER\Environment),
// so that agent clients find `velto` by name. The value is read and written whole as UTF-16, of
// any length, with its type (REG_EXPAND_SZ or REG_SZ) kept; a change is announced to running
// programs (WM_SETTINGCHANGE "Environment"), so that programs started afterwards see it.
namespace velto::install {

// Appends `folder` unless an entry already names it (in any case, with or without a trailing
// backslash, or through environment variables in a REG_EXPAND_SZ value). Creates the value as
// REG_EXPAND_SZ when there is none.
Status add_to_user_path(const std::wstring& folder);

// Removes every entry that names `folder` and nothing else; removes the value when nothing is
// left of it.
Status remove_from_user_path(const std::wstring& folder);

}  // namespace velto::install
