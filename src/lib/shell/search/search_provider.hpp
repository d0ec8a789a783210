#pragma once

namespace velto::shell {

// `velto --search-provider`: the cards for the desktop's own search, served on the session bus
// as com.velto.app.SearchProvider (a name of its own, so a provider started on demand never takes
// the window's com.velto.app) at /com/velto/app/SearchProvider, speaking GNOME Shell's
// org.gnome.Shell.SearchProvider2 and KRunner's org.kde.krunner1. The bus starts it when a search
// first asks; it ends after a minute without one. Returns the process's exit code.
int run_search_provider();

}  // namespace velto::shell
