// The logo is drawn inline from the files' own markup. As an <img>, WebKit (seen with WebKitGTK
// 2.50) would build a whole SVG document, with a page of its own and the XML parser, for the
// small mark on the first screen.
import logoDarkMarkup from "./logo-dark.svg?raw";
import logoLightMarkup from "./logo-light.svg?raw";

/** The logo's markup for a colour mode: the light mark on the dark window and the dark one on light. */
export function logoMarkupFor(colorMode: string): string {
  return colorMode === "dark" ? logoLightMarkup : logoDarkMarkup;
}
