import { useEffect, useState } from "react";
import { getMcpStdioConfig } from "../state/commands";
import { mcpProgramClientConfig } from "../state/defaults";

/**
 * The configuration that starts `velto mcp`, asked for each time `active` turns true (a dialog
 * opening): where the program lies and what PATH finds can change while the window is open.
 * Null until the answer is there; a shell that cannot answer gets the plain `velto` form.
 */
export function useMcpProgramConfig(active: boolean): unknown {
  const [config, setConfig] = useState<unknown>(null);
  useEffect(() => {
    if (!active) return;
    let current = true;
    getMcpStdioConfig().then(
      (answer) => current && setConfig(answer),
      () => current && setConfig(structuredClone(mcpProgramClientConfig)),
    );
    return () => {
      current = false;
    };
  }, [active]);
  return config;
}
