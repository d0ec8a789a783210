import { DocumentOverview } from "./components/DocumentOverview";
import { LoadErrorBanner } from "./components/LoadErrorBanner";
import { Toaster } from "./components/Toaster";
import { AppProvider } from "./state/AppProvider";

export function App() {
  return (
    <AppProvider>
      <DocumentOverview />
      <LoadErrorBanner />
      <Toaster />
    </AppProvider>
  );
}
