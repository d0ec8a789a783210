// The whole outline icon set, loaded as a chunk of its own: no first render waits for it. Each
// icon's drawing stays JSON text until the icon is first drawn.
import { createElement } from "react";
import { Icon, type LucideIconData, type LucideProps } from "lucide-react";
import { iconData, iconNames } from "virtual:velto-icon-set";
import { buildProjectIcons, type IconComponent } from "./projectIcons";

function packedIcon(dataText: string): IconComponent {
  let data: LucideIconData | undefined;
  return function PackedIcon(props: LucideProps) {
    data ??= JSON.parse(dataText) as LucideIconData;
    return createElement(Icon, { ...props, icon: data });
  };
}

export const projectIcons = buildProjectIcons(
  Object.fromEntries(iconNames.map((name, index) => [name, packedIcon(iconData[index]!)])),
);
