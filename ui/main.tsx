import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./assets/styles.css";
import { App } from "./App";
import { startFirstLoad } from "./state/firstLoad";

const firstLoad = startFirstLoad();
const root = createRoot(document.getElementById("root")!);
void firstLoad.answer.then((answer) =>
  root.render(
    <StrictMode>
      <App firstLoad={answer} takeMissedUpdate={firstLoad.takeMissedUpdate} />
    </StrictMode>,
  ),
);
