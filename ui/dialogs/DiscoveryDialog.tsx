import { GitBranch, Search } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { AppDialog } from "../components/Dialog";
import { primaryButton, secondaryButton } from "../components/buttons";
import { AppSelect } from "../components/Select";
import { toast } from "../components/toast";
import { categoryDisplayName } from "../i18n/translate";
import { useTranslator } from "../i18n/useTranslator";
import { listen } from "../shell";
import { useApp } from "../state/appContext";
import { cancelDiscovery, discoverProjects } from "../state/commands";
import { errorText } from "../state/errors";
import type { DiscoveredRepository, DiscoveryProgress } from "../state/types";
import { foundRepositories, initiallyChecked, withFoundProjects, type FoundRepository } from "./discoveryModel";

export const discoverProgressEvent = "velto-discover-progress";
// A scan this quick shows no progress at all, so the list does not flicker in.
const progressDelay = 400;
const noCategory = "__none__";

type ScanState =
  | { phase: "scanning"; folders: number; repositories: number; showProgress: boolean }
  | { phase: "done"; found: FoundRepository[]; truncated: boolean }
  | { phase: "failed"; error: string };

/** A folder already scanned (a folder drop scans what it was given before it opens the dialog). */
export interface FolderScan {
  folder: string;
  repositories: DiscoveredRepository[];
  truncated: boolean;
}

export interface DiscoveryDialogProps {
  /** The folders to scan, one after the other; their repositories make one list. */
  folders: readonly string[];
  /** Scans already made of those folders: shown as they are, nothing scanned again. */
  scans?: readonly FolderScan[] | undefined;
  /** The category the new cards go to at first (the board's selected one). */
  categoryId: string | undefined;
  onClose(): void;
}

/** Scans folders for Git repositories and adds the chosen ones as cards in one save. */
export default function DiscoveryDialog({ folders, scans, categoryId, onClose }: DiscoveryDialogProps) {
  const { config, held, updateConfig } = useApp();
  const { t, language } = useTranslator();
  const [scan, setScan] = useState<ScanState>({ phase: "scanning", folders: 0, repositories: 0, showProgress: false });
  const [checked, setChecked] = useState<ReadonlySet<string>>(new Set());
  const [category, setCategory] = useState(categoryId ?? noCategory);
  const [saving, setSaving] = useState(false);
  const running = useRef<string | null>(null);
  const stopped = useRef(false);
  // The latest held document, for the scan's end and the save, which run after the render that began them.
  const heldRef = useRef(held);
  heldRef.current = held;

  useEffect(() => {
    if (scans === undefined) return;
    const found = foundRepositories(scans, heldRef.current.config.projects);
    setChecked(initiallyChecked(found));
    setScan({ phase: "done", found, truncated: scans.some((entry) => entry.truncated) });
  }, [scans]);

  useEffect(() => {
    if (scans !== undefined) return;
    let live = true;
    const done: { folder: string; repositories: DiscoveredRepository[] }[] = [];
    let truncated = false;
    let before = { folders: 0, repositories: 0 };
    const stopListening = listen(discoverProgressEvent, (payload) => {
      const progress = payload as DiscoveryProgress;
      if (!live || progress.scanId !== running.current) return;
      setScan((shown) =>
        shown.phase === "scanning"
          ? { ...shown, folders: before.folders + progress.folders, repositories: before.repositories + progress.repositories }
          : shown,
      );
    });
    const reveal = window.setTimeout(() => {
      setScan((shown) => (shown.phase === "scanning" ? { ...shown, showProgress: true } : shown));
    }, progressDelay);
    void (async () => {
      try {
        for (const folder of folders) {
          const scanId = crypto.randomUUID();
          running.current = scanId;
          const answer = await discoverProjects(folder, scanId);
          if (!live) return;
          done.push({ folder, repositories: answer.repositories });
          truncated ||= answer.truncated;
          before = { folders: before.folders, repositories: before.repositories + answer.repositories.length };
          // A stopped scan ends the whole search: the folders after it are not looked at.
          if (answer.truncated && stopped.current) break;
        }
        running.current = null;
        const found = foundRepositories(done, heldRef.current.config.projects);
        setChecked(initiallyChecked(found));
        setScan({ phase: "done", found, truncated });
      } catch (error) {
        running.current = null;
        if (live) setScan({ phase: "failed", error: errorText(error) });
      } finally {
        window.clearTimeout(reveal);
      }
    })();
    return () => {
      live = false;
      stopListening();
      window.clearTimeout(reveal);
      if (running.current !== null) void cancelDiscovery(running.current).catch(() => undefined);
    };
  }, [folders, scans]);

  const stop = () => {
    stopped.current = true;
    if (running.current !== null) void cancelDiscovery(running.current).catch(() => undefined);
  };

  const addable = scan.phase === "done" ? scan.found.filter((entry) => !entry.onBoard) : [];
  const count = addable.filter((entry) => checked.has(entry.path)).length;

  const add = async () => {
    if (scan.phase !== "done" || count === 0 || saving) return;
    const startedFrom = heldRef.current;
    const { config: next, added } = withFoundProjects(
      startedFrom.config,
      scan.found,
      checked,
      category === noCategory ? undefined : category,
    );
    setSaving(true);
    try {
      await updateConfig(next, startedFrom, { silent: true });
    } catch {
      setSaving(false);
      return;
    }
    toast.success(t("discoverAdded", { count: added }));
    onClose();
  };

  const categoryOptions = useMemo(
    () => [
      { value: noCategory, label: t("uncategorized") },
      ...config.categories.map((entry) => ({ value: entry.id, label: categoryDisplayName(language, entry) })),
    ],
    [config.categories, language, t],
  );

  const toggle = (path: string) =>
    setChecked((shown) => {
      const next = new Set(shown);
      if (!next.delete(path)) next.add(path);
      return next;
    });
  const allChecked = addable.length > 0 && addable.every((entry) => checked.has(entry.path));

  const footer = (
    <>
      {scan.phase === "done" && addable.length > 0 && (
        <div className="mr-auto w-48">
          <AppSelect value={category} options={categoryOptions} onValueChange={setCategory} label={t("projectCategory")} />
        </div>
      )}
      <button type="button" className={`${secondaryButton} ${scan.phase === "done" && addable.length > 0 ? "" : "ml-auto"}`} onClick={onClose}>
        {t("cancel")}
      </button>
      <button type="button" className={primaryButton} disabled={scan.phase !== "done" || count === 0 || saving} onClick={() => void add()}>
        {t("discoverAdd", { count })}
      </button>
    </>
  );

  return (
    <AppDialog
      open
      onClose={onClose}
      width="40rem"
      title={t("discoverTitle")}
      closeLabel={t("cancel")}
      footer={footer}
      testId="discovery-dialog"
    >
      <p className="mb-3 truncate text-xs text-muted-foreground" title={folders.join("\n")}>
        {folders.join(", ")}
      </p>
      {scan.phase === "scanning" && (
        <div className="flex min-h-32 flex-col items-center justify-center gap-3 text-sm text-muted-foreground" data-testid="discovery-progress">
          {scan.showProgress && (
            <>
              <Search className="size-6 animate-pulse text-app-accent" aria-hidden />
              <p role="status">{t("discoverScanning", { folders: scan.folders, repositories: scan.repositories })}</p>
              <button type="button" className={secondaryButton} onClick={stop}>
                {t("discoverStop")}
              </button>
            </>
          )}
        </div>
      )}
      {scan.phase === "failed" && (
        <p role="alert" className="py-6 text-sm text-destructive">
          {t("discoverFailed", { error: scan.error })}
        </p>
      )}
      {scan.phase === "done" && (
        <>
          {scan.truncated && (
            <p role="status" className="mb-3 rounded-lg bg-amber-500/10 px-3 py-2 text-sm text-amber-800 dark:text-amber-300" data-testid="discovery-truncated">
              {t("discoverTruncated")}
            </p>
          )}
          {scan.found.length === 0 ? (
            <p className="py-6 text-center text-sm text-muted-foreground">{t("discoverNone")}</p>
          ) : (
            <div className="rounded-xl border">
              {addable.length > 1 && (
                <label className="flex items-center gap-3 border-b px-3 py-2 text-sm font-medium">
                  <input
                    type="checkbox"
                    className="size-4 accent-[var(--app-accent)]"
                    checked={allChecked}
                    onChange={() => setChecked(allChecked ? new Set() : new Set(addable.map((entry) => entry.path)))}
                  />
                  {t("discoverSelectAll")}
                </label>
              )}
              <ul className="max-h-[22rem] overflow-y-auto" data-testid="discovery-list">
                {scan.found.map((entry) => (
                  <li key={entry.path} className="border-b last:border-b-0">
                    <label
                      className={`flex items-center gap-3 px-3 py-2 ${entry.onBoard ? "opacity-60" : "cursor-pointer hover:bg-black/[0.03] dark:hover:bg-white/[0.04]"}`}
                      data-testid="discovery-item"
                      data-on-board={entry.onBoard}
                    >
                      <input
                        type="checkbox"
                        className="size-4 shrink-0 accent-[var(--app-accent)]"
                        disabled={entry.onBoard}
                        checked={entry.onBoard || checked.has(entry.path)}
                        onChange={() => toggle(entry.path)}
                        aria-label={entry.name}
                      />
                      <span className="min-w-0 flex-1">
                        <span className="block truncate text-sm font-medium">{entry.name}</span>
                        <span className="block truncate text-xs text-muted-foreground" title={entry.path}>
                          {entry.relativePath}
                        </span>
                      </span>
                      {entry.onBoard ? (
                        <span className="shrink-0 text-xs text-muted-foreground">{t("discoverAlreadyAdded")}</span>
                      ) : (
                        <span className="inline-flex max-w-[10rem] shrink-0 items-center gap-1 text-xs text-muted-foreground">
                          <GitBranch className="size-3.5 shrink-0" aria-hidden />
                          <span className="truncate">{entry.branch ?? t("discoverNoBranch")}</span>
                        </span>
                      )}
                    </label>
                  </li>
                ))}
              </ul>
            </div>
          )}
        </>
      )}
    </AppDialog>
  );
}
