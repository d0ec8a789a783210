import { createElement } from "react";
import { renderToString } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { useApp } from "./appContext";

describe("useApp", () => {
  it("fails outside AppProvider", () => {
    function Reader() {
      useApp();
      return null;
    }
    expect(() => renderToString(createElement(Reader))).toThrow("useApp must be used within AppProvider");
  });
});
