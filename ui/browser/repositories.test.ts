import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { AppHarness, toasts, type AppSession } from "./support/app";
import { openBlankMenu, projectCard } from "./support/board";
import { boardDocument } from "./support/boardDocument";

// Repositories found under a folder and added in one go, and each card's repository state.

const harness = new AppHarness();
beforeAll(() => harness.start());
afterAll(() => harness.stop());

type Shell = NonNullable<Parameters<AppHarness["open"]>[0]>["shell"];

async function openBoard(shell: Shell, language = "en-US"): Promise<AppSession> {
  const session = await harness.open({ shell: { config: boardDocument({ appearance: { language } }), ...shell } });
  await session.page.getByText("Website", { exact: true }).waitFor();
  return session;
}

async function stored(session: AppSession): Promise<{ projects: Record<string, unknown>[] }> {
  return (await session.fake()).config as { projects: Record<string, unknown>[] };
}

async function saves(session: AppSession): Promise<number> {
  return (await session.fake()).calls.filter((call) => call.name === "save_config").length;
}

const work = [
  { path: "/home/ada/work/payments-api", name: "payments-api", branch: "main" },
  { path: "/home/ada/work/search", name: "search", branch: "develop" },
  { path: "/home/ada/work/libs/parser", name: "parser", branch: null },
];

function listed(page: Page) {
  return page.getByTestId("discovery-item").evaluateAll((items) =>
    items.map((item) => ({
      text: (item as HTMLElement).innerText.replace(/\s+/g, " ").trim(),
      onBoard: item.getAttribute("data-on-board"),
      checked: (item.querySelector("input") as HTMLInputElement).checked,
    })),
  );
}

describe("add from folder", () => {
  it.each([
    ["en-US", "Add from folder…", "Already on the board", "Add 1 projects", "Added 1 projects"],
    ["zh-CN", "从文件夹添加…", "已在面板上", "添加 1 个项目", "已添加 1 个项目"],
  ])("lists what it found, shows the cards already there and adds the checked ones in one save (%s)", async (language, menuLabel, onBoard, addLabel, addedToast) => {
    const session = await openBoard({ repositories: work, dialogAnswers: ["/home/ada/work"] }, language);
    const { page, context } = session;
    await page.getByRole("button", { name: menuLabel }).click();
    const dialog = page.getByTestId("discovery-dialog");
    await dialog.getByTestId("discovery-item").first().waitFor();
    expect(await listed(page)).toEqual([
      { text: `payments-api payments-api ${onBoard}`, onBoard: "true", checked: true },
      { text: "search search develop", onBoard: "false", checked: true },
      { text: `parser libs/parser ${language === "en-US" ? "no branch" : "无分支"}`, onBoard: "false", checked: true },
    ]);
    const dialogCall = (await session.fake()).calls.find((call) => call.name === "shell:openDialog");
    expect(dialogCall?.args).toMatchObject({ directory: true, startFolder: "~" });
    expect(await dialog.locator("input:disabled").count()).toBe(1);

    // Keyboard: the second box is reached by Tab and unchecked with Space.
    await dialog.getByRole("checkbox", { name: "parser" }).focus();
    await page.keyboard.press("Space");
    const savesBefore = await saves(session);
    await dialog.getByRole("button", { name: addLabel }).click();
    await page.getByText(addedToast).waitFor();
    expect(await saves(session)).toBe(savesBefore + 1);
    expect(await toasts(page)).toEqual([{ type: "success", text: addedToast }]);
    const added = (await stored(session)).projects.slice(12);
    expect(added).toHaveLength(1);
    expect(added[0]).toMatchObject({ title: "search", path: "/home/ada/work/search", icon: "bot", iconColor: "blue", description: "" });
    expect(added[0]!.presets).toEqual([expect.objectContaining({ name: "Start" })]);
    expect(await dialog.count()).toBe(0);
    await context.close();
  });

  it("opens from the empty board and from the board's menu, and a cancelled chooser opens nothing", async () => {
    const session = await harness.open({
      shell: { repositories: work, dialogAnswers: [null, "/home/ada/work"] },
    });
    const { page, context } = session;
    await page.getByTestId("empty-board").getByRole("button", { name: "在文件夹中查找项目…" }).click();
    await expect.poll(async () => (await session.fake()).calls.filter((call) => call.name === "shell:openDialog").length).toBe(1);
    expect(await page.getByTestId("discovery-dialog").count()).toBe(0);
    await openBlankMenu(page);
    await page.getByRole("menuitem", { name: "从文件夹添加…" }).click();
    await page.getByTestId("discovery-item").first().waitFor();
    // Everything is new on an empty board; the category chosen applies to all.
    await page.getByRole("button", { name: "添加 3 个项目" }).click();
    await page.getByText("已添加 3 个项目").waitFor();
    expect((await stored(session)).projects.map((project) => project.title)).toEqual(["payments-api", "search", "parser"]);
    await context.close();
  });

  it("says when nothing was found", async () => {
    const session = await openBoard({ repositories: [], dialogAnswers: ["/empty"] });
    const { page, context } = session;
    await page.getByRole("button", { name: "Add from folder…" }).click();
    await page.getByText("No Git repositories were found in this folder.").waitFor();
    expect(await page.getByRole("button", { name: "Add 0 projects" }).isDisabled()).toBe(true);
    await context.close();
  });
});

describe("folder drops", () => {
  it("adds repositories and plain folders at once and lists the repositories inside the others", async () => {
    const session = await openBoard({
      folders: ["/drop/repo", "/drop/plain", "/drop/holder", "/drop/other"],
      repositories: [
        { path: "/drop/repo", name: "repo", branch: "main" },
        { path: "/drop/holder/a", name: "a", branch: "main" },
        { path: "/drop/other/deep/b", name: "b", branch: "trunk" },
      ],
    });
    const { page, context } = session;
    await page.evaluate(() =>
      window.__VELTO_FAKE__!.drop({
        type: "drop",
        paths: ["/drop/repo", "/drop/holder", "/drop/notes.txt", "/drop/plain", "/drop/other"],
        position: { x: 400, y: 300 },
      }),
    );
    await page.getByText("Imported 2 projects").waitFor();
    expect((await stored(session)).projects.slice(12).map((project) => project.path)).toEqual(["/drop/repo", "/drop/plain"]);
    // One dialog for both folders that hold repositories.
    await expect.poll(() => listed(page)).toEqual([
      { text: "a a main", onBoard: "false", checked: true },
      { text: "b deep/b trunk", onBoard: "false", checked: true },
    ]);
    await context.close();
  });
});

function repositoryState(changed: number, overrides: Record<string, unknown> = {}) {
  return { branch: "main", detached: false, changed, changedCapped: false, ahead: null, behind: null, ...overrides };
}

describe("repository state on cards", () => {
  it("shows branch, changes and distance to upstream, and follows a commit when the window regains focus", async () => {
    const session = await openBoard({
      repositoryStates: {
        "/Users/ada/code/website": repositoryState(3, { ahead: 2, behind: 0 }),
        "/home/ada/work/payments-api": repositoryState(1000, { changedCapped: true, branch: "a1b2c3d", detached: true }),
        "/home/ada/work/design-system": { error: "unsupported extension name extensions.foo" },
      },
    });
    const { page, context } = session;
    const website = projectCard(page, "p1");
    await website.getByTestId("repository-branch").waitFor();
    expect(await website.getByTestId("repository-branch").getAttribute("title")).toBe("Branch main");
    expect(await website.getByTestId("repository-changes").innerText()).toBe("3");
    expect(await website.getByRole("img", { name: "3 uncommitted changes" }).count()).toBe(1);
    expect(await website.getByRole("img", { name: "2 commits ahead of upstream" }).count()).toBe(1);
    expect(await website.getByRole("img", { name: /behind/ }).count()).toBe(0);
    const payments = projectCard(page, "p2");
    expect(await payments.getByTestId("repository-branch").getAttribute("title")).toBe("Detached HEAD at a1b2c3d");
    expect(await payments.getByTestId("repository-changes").innerText()).toBe("1000+");
    // An unreadable repository and a plain folder show nothing.
    expect(await projectCard(page, "p3").getByTestId("repository-mark").count()).toBe(0);
    expect(await projectCard(page, "p4").getByTestId("repository-mark").count()).toBe(0);

    // The user commits elsewhere and comes back.
    await page.evaluate(() => {
      window.__VELTO_FAKE__!.repositoryStates["/Users/ada/code/website"] = {
        branch: "main", detached: false, changed: 0, changedCapped: false, ahead: 3, behind: 0,
      };
      window.dispatchEvent(new Event("focus"));
    });
    await expect.poll(() => website.getByTestId("repository-changes").count()).toBe(0);
    expect(await website.getByRole("img", { name: "3 commits ahead of upstream" }).count()).toBe(1);

    await page.getByRole("button", { name: "List view" }).click();
    await page.getByTestId("project-table").waitFor();
    expect(await projectCard(page, "p2").getByTestId("repository-changes").innerText()).toBe("1000+");
    await context.close();
  });

  it("starts with the marks kept from the last read, then shows the fresh read's", async () => {
    const session = await openBoard({
      cachedRepositoryStates: {
        "/Users/ada/code/website": repositoryState(3),
        "/home/ada/work/payments-api": repositoryState(1),
      },
      // The website was committed since, and payments-api is a repository no more.
      repositoryStates: { "/Users/ada/code/website": repositoryState(0) },
      // The fresh read answers only once the kept marks were seen, however busy the machine.
      held: ["repository_states"],
    });
    const { page, context } = session;
    const website = projectCard(page, "p1");
    expect(await website.getByTestId("repository-changes").innerText()).toBe("3");
    expect(await projectCard(page, "p2").getByTestId("repository-changes").innerText()).toBe("1");
    await expect.poll(async () => (await session.fake()).calls.some((call) => call.name === "repository_states")).toBe(true);
    await page.evaluate(() => window.__VELTO_FAKE__!.release("repository_states"));
    await expect.poll(() => website.getByTestId("repository-changes").count()).toBe(0);
    expect(await website.getByTestId("repository-branch").count()).toBe(1);
    expect(await projectCard(page, "p2").getByTestId("repository-mark").count()).toBe(0);
    const calls = (await session.fake()).calls.filter((call) => call.name.endsWith("repository_states"));
    expect(calls.map((call) => call.name)).toEqual(["cached_repository_states", "repository_states"]);
    expect(calls[0]!.args).toEqual(calls[1]!.args);
    await context.close();
  });

  it("asks again after a launch and when the document's folders change, for every folder at once", async () => {
    const session = await openBoard({ repositoryStates: { "/Users/ada/code/website": repositoryState(0) } });
    const { page, context } = session;
    const asked = async () => (await session.fake()).calls.filter((call) => call.name === "repository_states").length;
    await expect.poll(asked).toBe(1);
    const first = (await session.fake()).calls.find((call) => call.name === "repository_states")!.args as { paths: string[] };
    expect(first.paths).toHaveLength(12);
    await projectCard(page, "p1").getByRole("button", { name: "Start", exact: true }).click();
    await expect.poll(asked).toBe(2);
    await page.evaluate(() => {
      const fake = window.__VELTO_FAKE__!;
      const config = fake.config as { projects: { path: string }[] };
      config.projects[0]!.path = "/Users/ada/code/website-2";
      fake.emit("velto-config-updated", null);
    });
    await expect.poll(asked).toBe(3);
    await context.close();
  });
});
