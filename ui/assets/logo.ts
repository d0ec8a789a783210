import logoDarkUrl from "./logo-dark.svg";
import logoLightUrl from "./logo-light.svg";

/** The logo drawn for a colour mode: the light mark on the dark window and the dark one on light. */
export function logoFor(colorMode: string): string {
  return colorMode === "dark" ? logoLightUrl : logoDarkUrl;
}
