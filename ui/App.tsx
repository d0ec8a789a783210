import { ProjectBoard } from "./board/ProjectBoard";
import { LoadErrorBanner } from "./components/LoadErrorBanner";
import { Toaster } from "./components/Toaster";
import { AppProvider } from "./state/AppProvider";

export function App() {
  return (
    <AppProvider>
      <ProjectBoard />
      <LoadErrorBanner />
      <Toaster />
    </AppProvider>
  );
}
