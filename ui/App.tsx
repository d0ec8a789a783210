import { DocumentOverview } from "./components/DocumentOverview";
import { Toaster } from "./components/Toaster";
import { AppProvider } from "./state/AppProvider";

export function App() {
  return (
    <AppProvider>
      <DocumentOverview />
      <Toaster />
    </AppProvider>
  );
}
