import { Icon } from "lucide-react";
import type { Project } from "../state/types";
import { resolveProjectIcon } from "./projectIcons";
import { useIconDrawing, useIconValues } from "./useProjectIcons";

/** The coloured tile with the project's icon; the glyph joins the colour once its drawing arrives. */
const tileSize = {
  card: { tile: "size-11 rounded-xl", glyph: "size-[1.3rem]" },
  list: { tile: "size-10 rounded-[0.625rem]", glyph: "size-5" },
  palette: { tile: "size-8 rounded-lg", glyph: "size-4" },
};

export function ProjectIconTile({ project, size }: { project: Project; size: keyof typeof tileSize }) {
  const { icon, background } = resolveProjectIcon(project, useIconValues());
  const drawing = useIconDrawing(icon?.index);
  return (
    <div
      aria-hidden
      data-icon={icon?.value ?? ""}
      style={{ backgroundColor: background }}
      className={`flex shrink-0 items-center justify-center text-white shadow-[inset_0_0_0_1px_rgba(255,255,255,0.14),0_1px_0_rgba(15,23,42,0.12)] ${tileSize[size].tile}`}
    >
      {drawing && <Icon icon={drawing} className={tileSize[size].glyph} strokeWidth={2} />}
    </div>
  );
}
