import "./assets/styles.css";
import { startFirstLoad } from "./state/firstLoad";

// The stored document is asked for before the interface's code has been fetched and parsed,
// so the answer travels meanwhile instead of after it.
const firstLoad = startFirstLoad();
void import("./mount").then(({ mountApp }) => mountApp(firstLoad));
