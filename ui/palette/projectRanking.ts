// The palette's ranking. The desktop's search providers rank by the same rule in C++, and both
// are held to the table in tests/data/project_ranking_cases.json (the rule: docs/project-ranking.md).

/** What a card is searched by; the palette builds these once per project record. */
export interface RankingCandidate {
  title: string;
  path: string;
  category?: string;
  presets?: readonly string[];
  lastOpenedAt?: number;
}

const titleWeight = 4;
const folderWeight = 3;
const categoryWeight = 2;
const presetWeight = 2;
const pathWeight = 1;

const placedScore = 1;
const wordStartBonus = 8;
const consecutiveBonus = 5;

/** Code points; only ASCII letters fold. */
function codePoints(text: string): number[] {
  const points: number[] = [];
  for (const character of text) points.push(character.codePointAt(0)!);
  return points;
}

function foldAscii(point: number): number {
  return point >= 65 && point <= 90 ? point + 32 : point;
}

function isAsciiLetterOrDigit(point: number): boolean {
  return (point >= 48 && point <= 57) || (point >= 65 && point <= 90) || (point >= 97 && point <= 122);
}

function isBlank(point: number): boolean {
  return point === 0x20 || point === 0x09 || point === 0x0a || point === 0x0c || point === 0x0d || point === 0x3000;
}

/** The query as the rule compares it: blanks dropped, ASCII folded, as code points. */
export function prepareQuery(query: string): number[] {
  return codePoints(query).filter((point) => !isBlank(point)).map(foldAscii);
}

/** A field prepared once: folded code points and which of them start a word. */
export interface PreparedField {
  folded: number[];
  wordStart: boolean[];
}

export function prepareField(text: string): PreparedField {
  const points = codePoints(text);
  const wordStart = points.map((point, index) => {
    if (index === 0) return true;
    const before = points[index - 1]!;
    if (before < 128 && !isAsciiLetterOrDigit(before)) return true;
    return before >= 97 && before <= 122 && point >= 65 && point <= 90;
  });
  return { folded: points.map(foldAscii), wordStart };
}

const unplaced = -1;

// The programme's two rows, reused: a keystroke scores thousands of fields, and two new arrays
// for each were most of its time.
let rowA = new Int32Array(64);
let rowB = new Int32Array(64);

/** Whether the query's characters appear in the field in order at all: most fields fail here. */
function placesInOrder(query: readonly number[], folded: readonly number[]): boolean {
  let q = 0;
  for (let j = 0; j < folded.length && q < query.length; j++) {
    if (folded[j] === query[q]) q++;
  }
  return q === query.length;
}

/**
 * The best score of placing the query's characters in the field in order, or 0 when they cannot
 * all be placed. best[j] holds the best score of the query so far with its last character at j.
 */
export function fieldScore(query: readonly number[], field: PreparedField): number {
  const { folded, wordStart } = field;
  const length = folded.length;
  if (query.length === 0 || query.length > length || !placesInOrder(query, folded)) return 0;
  if (rowA.length < length) {
    rowA = new Int32Array(length * 2);
    rowB = new Int32Array(length * 2);
  }
  let previous = rowA;
  let current = rowB;
  previous.fill(unplaced, 0, length);
  for (let q = 0; q < query.length; q++) {
    const wanted = query[q]!;
    // The best score of the query's earlier characters ending anywhere before j.
    let bestBefore = q === 0 ? 0 : unplaced;
    for (let j = 0; j < length; j++) {
      let score = unplaced;
      if (folded[j] === wanted) {
        const own = placedScore + (wordStart[j] ? wordStartBonus : 0);
        if (bestBefore !== unplaced) score = bestBefore + own;
        if (q > 0 && j > 0 && previous[j - 1] !== unplaced) {
          score = Math.max(score, previous[j - 1]! + own + consecutiveBonus);
        }
      }
      current[j] = score;
      if (q > 0 && previous[j] !== unplaced) bestBefore = Math.max(bestBefore, previous[j]!);
    }
    [previous, current] = [current, previous];
  }
  let best = 0;
  for (let j = 0; j < length; j++) best = Math.max(best, previous[j]!);
  return best;
}

/** The last part of a path after `/` or `\`, trailing separators ignored. */
export function folderName(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  const cut = Math.max(trimmed.lastIndexOf("/"), trimmed.lastIndexOf("\\"));
  return trimmed.slice(cut + 1);
}

/** A candidate's fields, prepared once, with their weights. */
export interface PreparedCandidate {
  fields: { weight: number; field: PreparedField }[];
  lastOpenedAt?: number;
}

export function prepareCandidate(candidate: RankingCandidate): PreparedCandidate {
  const fields = [
    { weight: titleWeight, field: prepareField(candidate.title) },
    { weight: folderWeight, field: prepareField(folderName(candidate.path)) },
  ];
  if (candidate.category !== undefined) fields.push({ weight: categoryWeight, field: prepareField(candidate.category) });
  for (const preset of candidate.presets ?? []) fields.push({ weight: presetWeight, field: prepareField(preset) });
  fields.push({ weight: pathWeight, field: prepareField(candidate.path) });
  return { fields, lastOpenedAt: candidate.lastOpenedAt };
}

/** A candidate's score for a prepared query: the best weighted field score, 0 for no match. */
export function candidateScore(query: readonly number[], candidate: PreparedCandidate): number {
  let best = 0;
  for (const { weight, field } of candidate.fields) {
    // No field can score more than every character placed at a word start, next to the last.
    if (weight * query.length * (placedScore + wordStartBonus + consecutiveBonus) <= best) continue;
    best = Math.max(best, weight * fieldScore(query, field));
  }
  return best;
}

/** Most recently opened first; never opened after all opened ones; otherwise equal. */
export function compareRecency(a: number | undefined, b: number | undefined): number {
  if (a === b) return 0;
  if (a === undefined) return 1;
  if (b === undefined) return -1;
  return b - a;
}

/**
 * The indices of the candidates that match the query, best first: score, then recency, then
 * their order in the list. An empty query (or blanks) lists every candidate by recency.
 */
export function rankCandidates(query: string, candidates: readonly PreparedCandidate[]): number[] {
  const prepared = prepareQuery(query);
  const matches: { index: number; score: number }[] = [];
  candidates.forEach((candidate, index) => {
    const score = prepared.length === 0 ? 1 : candidateScore(prepared, candidate);
    if (score > 0) matches.push({ index, score });
  });
  matches.sort(
    (a, b) =>
      b.score - a.score ||
      compareRecency(candidates[a.index]!.lastOpenedAt, candidates[b.index]!.lastOpenedAt) ||
      a.index - b.index,
  );
  return matches.map((match) => match.index);
}
