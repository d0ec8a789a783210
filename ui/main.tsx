import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./assets/styles.css";
import { App } from "./App";
import { startEarlyLoad } from "./state/earlyLoad";

startEarlyLoad();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
