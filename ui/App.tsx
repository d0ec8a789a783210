import { ProjectBoard } from "./board/ProjectBoard";
import { LoadErrorBanner } from "./components/LoadErrorBanner";
import { Toaster } from "./components/Toaster";
import { AppProvider } from "./state/AppProvider";
import { useApp } from "./state/appContext";

/**
 * The board appears once the first load has settled: drawn from the defaults first, it would
 * flash an empty board and make the window lay out and paint everything twice on start-up.
 */
function BoardOnceLoaded() {
  const { loading } = useApp();
  return loading ? null : <ProjectBoard />;
}

export function App() {
  return (
    <AppProvider>
      <BoardOnceLoaded />
      <LoadErrorBanner />
      <Toaster />
    </AppProvider>
  );
}
