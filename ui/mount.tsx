import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import { AppErrorBoundary } from "./components/AppErrorBoundary";
import type { StartedLoad } from "./state/firstLoad";

/** Starts React once the first load has answered, so its first commit draws the board. */
export async function mountApp(firstLoad: StartedLoad): Promise<void> {
  const root = createRoot(document.getElementById("root")!);
  const answer = await firstLoad.answer;
  root.render(
    <StrictMode>
      <AppErrorBoundary>
        <App firstLoad={answer} takeMissedUpdate={firstLoad.takeMissedUpdate} />
      </AppErrorBoundary>
    </StrictMode>,
  );
}
