import { useEffect, useState } from "react";
import { appVersionFallback } from "../../state/defaults";
import { getAppVersion, getMcpStatus, listInstalledFontFamilies } from "../../state/commands";
import type { McpStatus } from "../../state/types";
import { installedFamilies } from "./settingsModel";

export interface OpeningLoads {
  version: string;
  /** Installed families, trimmed and sorted; empty until listed, and when listing fails. */
  families: string[];
  /** Null until the agent server answers, and when it cannot be asked. */
  status: McpStatus | null;
}

/**
 * What the dialog asks the native side for once per opening, each on its own; an answer that
 * arrives after the dialog has closed is dropped.
 */
export function useOpeningLoads(): OpeningLoads {
  const [version, setVersion] = useState(appVersionFallback);
  const [families, setFamilies] = useState<string[]>([]);
  const [status, setStatus] = useState<McpStatus | null>(null);

  useEffect(() => {
    let open = true;
    void getAppVersion().then((text) => open && setVersion(text));
    listInstalledFontFamilies().then(
      (records) => open && setFamilies(installedFamilies(records)),
      (error: unknown) => {
        if (open) console.error("读取系统字体列表失败", error);
      },
    );
    getMcpStatus().then(
      (record) => open && setStatus(record),
      () => undefined,
    );
    return () => {
      open = false;
    };
  }, []);

  return { version, families, status };
}
