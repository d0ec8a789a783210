import { describe, expect, it } from "vitest";
import { agentLaunchText, readAgentLaunch } from "./agentLaunch";

describe("agent launch event", () => {
  it.each([
    [null],
    ["launched"],
    [{ projectId: "p1", title: "Site", preset: "Dev" }],
    [{ projectId: "p1", title: "Site", preset: "Dev", command: 3 }],
  ])("ignores %j", (payload) => {
    expect(readAgentLaunch(payload)).toBeNull();
  });

  it("fills each placeholder once with the card's own texts, braces and dollar signs included", () => {
    const launch = readAgentLaunch({ projectId: "p1", title: "{command}", preset: "$&", command: "echo {preset} $1" })!;
    expect(agentLaunchText("{title} · {preset}: {command}", launch)).toBe("{command} · $&: echo {preset} $1");
  });
});
