import { ProjectBoard } from "./board/ProjectBoard";
import { LoadErrorBanner } from "./components/LoadErrorBanner";
import { Toaster } from "./components/Toaster";
import { AppProvider, type AppProviderProps } from "./state/AppProvider";

export function App({ firstLoad, takeMissedUpdate }: Omit<AppProviderProps, "children">) {
  return (
    <AppProvider firstLoad={firstLoad} takeMissedUpdate={takeMissedUpdate}>
      <ProjectBoard />
      <LoadErrorBanner />
      <Toaster />
    </AppProvider>
  );
}
