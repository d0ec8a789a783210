import type { Plugin } from "vite";
import { outlineIcon, type IconNode } from "./iconOutline.ts";

// The library's per-icon modules, as the interface imports them, drawn with their simple shapes
// joined (see iconOutline.ts).
const iconModule = /[\\/]lucide-react[\\/]dist[\\/]esm[\\/]icons[\\/][^\\/]+\.mjs$/;
// The drawing is written on one line when short, else over lines up to its closing bracket.
const nodeLiteral = /(\n {2}node: )(\[.*\]|\[[\s\S]*?\n {2}\])(,?\n)/;

export function outlineIconsPlugin(): Plugin {
  return {
    name: "velto-outline-icons",
    transform(code, id) {
      // The folder's index only names the icons.
      if (!iconModule.test(id) || !code.includes("const __iconData")) return undefined;
      const found = nodeLiteral.exec(code);
      if (!found) this.error(`the icon module ${id} has no drawing in the expected form`);
      // The literal is the library's own data, read at build time.
      const node = new Function(`return ${found[2]};`)() as IconNode;
      const outline = JSON.stringify(outlineIcon(node));
      return { code: code.replace(nodeLiteral, (_, head: string, __: string, tail: string) => `${head}${outline}${tail}`), map: null };
    },
  };
}
