import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { prepareCandidate, rankCandidates, type RankingCandidate } from "./projectRanking";

interface RankingCase {
  name: string;
  query: string;
  projects: (RankingCandidate & { id: string })[];
  expected: string[];
}

// The same table the desktop's search providers are tested against, so both rank alike.
const table = JSON.parse(
  readFileSync(new URL("../../tests/data/project_ranking_cases.json", import.meta.url), "utf8"),
) as { cases: RankingCase[] };

describe("the shared ranking table", () => {
  it.each(table.cases.map((entry) => [entry.name, entry] as const))("%s", (_name, entry) => {
    const ranked = rankCandidates(entry.query, entry.projects.map(prepareCandidate));
    expect(ranked.map((index) => entry.projects[index]!.id)).toEqual(entry.expected);
  });
});
