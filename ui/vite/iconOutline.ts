// An outline icon in as few <path> elements as keep its look: the library draws each icon from
// several shapes (a slider icon has nine), and every shape is an element of its own in the page,
// with its own style, layout box and paint step. Simple shapes whose strokes stay apart (single
// lines, circles, ellipses, rounded rectangles) are joined into one path, each as a subpath of its
// own. The rest stay as they are: where strokes of one path meet, the browser fills them by
// winding and leaves gaps where lines cross, and a path of several subpaths may be smoothed
// differently at its sharp corners.

export type IconNode = [tag: string, attributes: Record<string, string | number>][];

const geometry: Record<string, readonly string[]> = {
  path: ["d"],
  circle: ["cx", "cy", "r"],
  ellipse: ["cx", "cy", "rx", "ry"],
  rect: ["x", "y", "width", "height", "rx", "ry"],
  line: ["x1", "y1", "x2", "y2"],
  polyline: ["points"],
};

const numberPattern = /[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g;

function text(value: number): string {
  return String(Number(value.toFixed(4)));
}

function numberOf(attributes: Record<string, string | number>, name: string): number {
  const value = attributes[name];
  return value === undefined ? 0 : Number(value);
}

// A path's first moveto is absolute even when written "m"; within a longer path it would be taken
// relative to the shape before, so it is written "M", and any further pairs of that command
// (linetos, relative ones) are given their own "l".
function standalone(d: string): string {
  const start = /^\s*m\s*/.exec(d);
  if (!start) return d.trim();
  const rest = d.slice(start[0].length);
  numberPattern.lastIndex = 0;
  const x = numberPattern.exec(rest);
  const y = x && numberPattern.exec(rest);
  if (!x || !y) return d.trim();
  const after = rest.slice(numberPattern.lastIndex).replace(/^[\s,]+/, "");
  const implicitLines = /^[+\-.\d]/.test(after);
  return `M${x[0]} ${y[0]}${implicitLines ? "l" : ""}${after}`.trim();
}

function arcs(cx: number, cy: number, rx: number, ry: number): string {
  const r = `${text(rx)} ${text(ry)}`;
  return `M${text(cx - rx)} ${text(cy)}a${r} 0 1 0 ${text(2 * rx)} 0a${r} 0 1 0 ${text(-2 * rx)} 0z`;
}

// A radius given alone stands for both, and neither is more than half the side.
function cornerRadii(attributes: Record<string, string | number>): { rx: number; ry: number } {
  const given = (name: string) => (attributes[name] === undefined ? undefined : Number(attributes[name]));
  return {
    rx: Math.min(given("rx") ?? given("ry") ?? 0, numberOf(attributes, "width") / 2),
    ry: Math.min(given("ry") ?? given("rx") ?? 0, numberOf(attributes, "height") / 2),
  };
}

function rectangle(attributes: Record<string, string | number>): string {
  const [x, y, width, height] = ["x", "y", "width", "height"].map((name) => numberOf(attributes, name)) as [
    number,
    number,
    number,
    number,
  ];
  const { rx, ry } = cornerRadii(attributes);
  if (rx <= 0 || ry <= 0) return `M${text(x)} ${text(y)}h${text(width)}v${text(height)}h${text(-width)}z`;
  const corner = (dx: number, dy: number) => `a${text(rx)} ${text(ry)} 0 0 1 ${text(dx)} ${text(dy)}`;
  const across = width - 2 * rx;
  const down = height - 2 * ry;
  return (
    `M${text(x + rx)} ${text(y)}h${text(across)}${corner(rx, ry)}v${text(down)}${corner(-rx, ry)}` +
    `h${text(-across)}${corner(-rx, -ry)}v${text(-down)}${corner(rx, -ry)}z`
  );
}

function polyline(list: string): string {
  const values = list.match(numberPattern) ?? [];
  const pairs: string[] = [];
  for (let index = 0; index + 1 < values.length; index += 2) pairs.push(`${values[index]} ${values[index + 1]}`);
  return `M${pairs.join("L")}`;
}

function pathData(tag: string, attributes: Record<string, string | number>): string {
  switch (tag) {
    case "path":
      return standalone(String(attributes["d"] ?? ""));
    case "circle": {
      const r = numberOf(attributes, "r");
      return arcs(numberOf(attributes, "cx"), numberOf(attributes, "cy"), r, r);
    }
    case "ellipse": {
      const [cx, cy, rx, ry] = ["cx", "cy", "rx", "ry"].map((name) => numberOf(attributes, name));
      return arcs(cx!, cy!, rx!, ry!);
    }
    case "rect":
      return rectangle(attributes);
    case "line": {
      const [x1, y1, x2, y2] = ["x1", "y1", "x2", "y2"].map((name) => text(numberOf(attributes, name)));
      return `M${x1} ${y1}L${x2} ${y2}`;
    }
    default:
      return polyline(String(attributes["points"] ?? ""));
  }
}

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

const argumentCounts: Record<string, number> = { m: 2, l: 2, h: 1, v: 1, c: 6, s: 4, q: 4, t: 2, a: 7, z: 0 };

/**
 * A box around everything a path's data can draw (curves within their control points, arcs
 * within reach of their radii), how many segments it draws, and whether the data is well formed
 * (the browser stops drawing a path at an error, so nothing may follow one in the same path).
 */
function pathExtent(d: string): { box: Box; segments: number; wellFormed: boolean } {
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  const cover = (x: number, y: number, margin = 0) => {
    box.left = Math.min(box.left, x - margin);
    box.right = Math.max(box.right, x + margin);
    box.top = Math.min(box.top, y - margin);
    box.bottom = Math.max(box.bottom, y + margin);
  };
  const tokens = d.match(/[MmLlHhVvCcSsQqTtAaZz]|[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g) ?? [];
  let [x, y, startX, startY] = [0, 0, 0, 0];
  let command = "M";
  let segments = 0;
  for (let index = 0; index < tokens.length; ) {
    if (/[A-Za-z]/.test(tokens[index]!)) command = tokens[index++]!;
    const kind = command.toLowerCase();
    const relative = command !== command.toUpperCase();
    if (kind === "z") {
      [x, y] = [startX, startY];
      if (index < tokens.length && !/[A-Za-z]/.test(tokens[index]!)) return { box, segments, wellFormed: false };
      continue;
    }
    const values = tokens.slice(index, index + argumentCounts[kind]!).map(Number);
    index += argumentCounts[kind]!;
    if (values.length < argumentCounts[kind]! || values.some(Number.isNaN)) return { box, segments, wellFormed: false };
    const point = (px: number, py: number): [number, number] => (relative ? [x + px, y + py] : [px, py]);
    let end: [number, number];
    if (kind === "h") end = [relative ? x + values[0]! : values[0]!, y];
    else if (kind === "v") end = [x, relative ? y + values[0]! : values[0]!];
    else if (kind === "a") {
      end = point(values[5]!, values[6]!);
      // The arc stays within its ellipse, which passes through the start point; radii too small
      // for the chord grow until the chord is a diameter.
      const chord = Math.hypot(end[0] - x, end[1] - y);
      cover(x, y, Math.max(2 * Math.max(Math.abs(values[0]!), Math.abs(values[1]!)), chord));
    } else {
      for (let pair = 0; pair + 2 < values.length; pair += 2) cover(...point(values[pair]!, values[pair + 1]!));
      end = point(values[values.length - 2]!, values[values.length - 1]!);
    }
    // A move draws nothing from where the pen was.
    if (kind !== "m") {
      cover(x, y);
      segments += 1;
    }
    cover(...end);
    [x, y] = end;
    if (kind === "m") {
      [startX, startY] = end;
      command = relative ? "l" : "L";
    }
  }
  return { box, segments, wellFormed: true };
}

// Half the stroke, and a little for the pixels a stroke's edge shades.
const strokeReach = 1.5;

function strokesMayMeet(a: Box, b: Box): boolean {
  const reach = 2 * strokeReach;
  return a.left - reach < b.right && b.left - reach < a.right && a.top - reach < b.bottom && b.top - reach < a.bottom;
}

/** Whether a shape's stroke has no sharp corner: a circle, an ellipse, a rounded rectangle or a single segment. */
function cornerless(tag: string, attributes: Record<string, string | number>, segments: number): boolean {
  if (tag === "circle" || tag === "ellipse") return true;
  if (tag === "rect") {
    const { rx, ry } = cornerRadii(attributes);
    return rx > 0 && ry > 0;
  }
  return segments <= 1;
}

/**
 * The icon's shapes joined into paths whose strokes stay apart, or the shapes as they are when one
 * of them is not plain geometry.
 */
export function outlineIcon(node: IconNode): IconNode {
  if (node.length < 2) return node;
  const plain = node.every(([tag, attributes]) => {
    const allowed = geometry[tag];
    return allowed !== undefined && Object.keys(attributes).every((name) => name === "key" || allowed.includes(name));
  });
  if (!plain) return node;
  // Each shape is drawn in its place in the list: a simple one joins the first earlier path of
  // simple shapes it stays apart from, if no shape drawn since overlaps it.
  const drawn: { paths: string[]; boxes: Box[]; joinable: boolean }[] = [];
  for (const [tag, attributes] of node) {
    const d = pathData(tag, attributes);
    const { box, segments, wellFormed } = pathExtent(d);
    const joinable = wellFormed && cornerless(tag, attributes, segments);
    let target: (typeof drawn)[number] | undefined;
    for (let index = drawn.length - 1; joinable && index >= 0; index -= 1) {
      const earlier = drawn[index]!;
      const meets = earlier.boxes.some((other) => strokesMayMeet(box, other));
      if (earlier.joinable && !meets) target = earlier;
      if (meets) break;
    }
    if (target) {
      target.paths.push(d);
      target.boxes.push(box);
    } else drawn.push({ paths: [d], boxes: [box], joinable });
  }
  if (drawn.length === node.length) return node;
  return drawn.map(({ paths }, index) => ["path", { d: paths.join(""), key: `outline-${index}` }]);
}
