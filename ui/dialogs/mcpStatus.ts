import type { McpStatus } from "../state/types";

export const fallbackMcpName = "VELTO MCP";
export const fallbackMcpAddress = "localhost:52501";

/** The record shown when the status cannot be fetched. */
export function failedMcpStatus(error: string): McpStatus {
  return {
    name: fallbackMcpName,
    available: false,
    address: fallbackMcpAddress,
    url: "http://127.0.0.1:52501/mcp",
    configJson: {},
    error,
  };
}

/** A configuration block's text: the object indented by two blanks, "{}" when there is none. */
export function configText(config: unknown): string {
  return config === undefined || config === null ? "{}" : JSON.stringify(config, null, 2);
}

/** The HTTP configuration block's text, from the status record. */
export function mcpConfigText(status: McpStatus | null): string {
  return configText(status?.configJson);
}
