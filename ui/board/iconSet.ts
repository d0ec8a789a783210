// The whole outline icon set, loaded as a chunk of its own: it is large and no first render
// waits for it.
import { icons } from "lucide-react";
import { buildProjectIcons, type IconComponent } from "./projectIcons";

export const projectIcons = buildProjectIcons(icons as unknown as Record<string, IconComponent>);
