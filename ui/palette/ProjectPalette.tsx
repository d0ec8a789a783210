import { ChevronLeft, ChevronRight, Play, Search } from "lucide-react";
import { Dialog as RadixDialog, VisuallyHidden } from "radix-ui";
import { useId, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { ProjectIconTile } from "../board/ProjectIconTile";
import { useBoardActions } from "../board/boardActions";
import { useTranslator } from "../i18n/useTranslator";
import { useApp } from "../state/appContext";
import type { LaunchPreset, Project } from "../state/types";
import { isMacOS } from "../state/platform";
import { categoryNames, matchPresets, matchProjects, paletteKeyAction, type PaletteAction } from "./paletteModel";

const mac = isMacOS();
const commandKey = mac ? "⌘" : "Ctrl";
const altKey = mac ? "⌥" : "Alt";

function Keys({ children }: { children: ReactNode }) {
  return (
    <kbd className="inline-flex h-5 min-w-5 items-center justify-center rounded border bg-black/[0.03] px-1 font-sans text-[0.6875rem] leading-none text-muted-foreground dark:bg-white/[0.06]">
      {children}
    </kbd>
  );
}

function Hint({ keys, label }: { keys: string; label: string }) {
  return (
    <span className="inline-flex items-center gap-1 whitespace-nowrap">
      <Keys>{keys}</Keys>
      <span>{label}</span>
    </span>
  );
}

interface PaletteProps {
  open: boolean;
  onClose(): void;
}

/** Where the palette is: the cards, or one card's presets to pick from. */
type PaletteView = { mode: "projects" } | { mode: "presets"; project: Project };

/**
 * The launch palette: a combobox over the cards, ranked as the desktop's search ranks them. Its
 * launches go through the board's own card actions, so they stamp, toast and fail as a card does.
 */
export default function ProjectPalette({ open, onClose }: PaletteProps) {
  const { config } = useApp();
  const { language, t } = useTranslator();
  const actions = useBoardActions();
  const [query, setQuery] = useState("");
  const [presetQuery, setPresetQuery] = useState("");
  const [view, setView] = useState<PaletteView>({ mode: "projects" });
  const [active, setActive] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  const optionId = (index: number) => `${listId}-option-${index}`;

  const names = useMemo(() => categoryNames(language, config.categories), [language, config.categories]);
  const matches = useMemo(() => matchProjects(config.projects, names, query), [config.projects, names, query]);
  // The card whose presets are listed, as the held document has it now.
  const presetProject =
    view.mode === "presets" ? (config.projects.find((project) => project.id === view.project.id) ?? view.project) : null;
  const presets = useMemo(() => (presetProject ? matchPresets(presetProject.presets, presetQuery) : []), [presetProject, presetQuery]);
  const count = view.mode === "projects" ? matches.projects.length : presets.length;
  const activeIndex = Math.min(active, Math.max(count - 1, 0));

  // The first row is chosen again whenever the list changes under the typing.
  useLayoutEffect(() => setActive(0), [query, presetQuery, view]);
  useLayoutEffect(() => {
    listRef.current?.querySelector(`[data-index="${activeIndex}"]`)?.scrollIntoView({ block: "nearest" });
  }, [activeIndex, view]);

  const close = () => {
    onClose();
    setView({ mode: "projects" });
    setQuery("");
    setPresetQuery("");
  };

  const showPresets = (project: Project) => {
    setPresetQuery("");
    setView({ mode: "presets", project });
  };

  const runProject = (project: Project, presetId?: string) => {
    close();
    actions.runLaunchPreset(project, presetId);
  };

  const perform = (action: PaletteAction) => {
    const project = view.mode === "projects" ? matches.projects[activeIndex] : undefined;
    switch (action) {
      case "next":
        setActive(count === 0 ? 0 : (activeIndex + 1) % count);
        return;
      case "previous":
        setActive(count === 0 ? 0 : (activeIndex - 1 + count) % count);
        return;
      case "first":
        setActive(0);
        return;
      case "last":
        setActive(Math.max(count - 1, 0));
        return;
      case "close":
        close();
        return;
      case "back":
        setView({ mode: "projects" });
        return;
      case "presets":
        if (project) showPresets(project);
        return;
      case "run":
        if (presetProject) {
          const preset = presets[activeIndex];
          if (preset) runProject(presetProject, preset.id);
        } else if (project) runProject(project);
        return;
      case "editor":
        if (!project) return;
        close();
        actions.openProjectInEditor(project);
        return;
      case "copy": {
        const target = presetProject ?? project;
        if (!target) return;
        // Within the key press itself: WebKit allows the clipboard only during the user's gesture.
        actions.copyProjectPathToClipboard(target);
        close();
        return;
      }
    }
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Keys that finish an input method's composition belong to it.
    if (event.nativeEvent.isComposing) return;
    const field = event.currentTarget;
    const action = paletteKeyAction(
      {
        key: event.key,
        code: event.code,
        ctrlKey: event.ctrlKey,
        metaKey: event.metaKey,
        altKey: event.altKey,
        shiftKey: event.shiftKey,
        caretAtEnd: field.selectionStart === field.value.length && field.selectionEnd === field.value.length,
        caretAtStart: field.selectionStart === 0 && field.selectionEnd === 0,
        queryEmpty: field.value === "",
      },
      view.mode,
    );
    if (action === null) return;
    event.preventDefault();
    event.stopPropagation();
    perform(action);
  };

  const rows: ReactNode[] =
    view.mode === "projects"
      ? matches.projects.map((project, index) => (
          // Keyed by place: rows hold no state of their own, and a keystroke then updates the
          // rows on screen instead of replacing them all.
          <ProjectRow
            key={index}
            id={optionId(index)}
            index={index}
            project={project}
            category={(project.categoryId && names.get(project.categoryId)) || t("uncategorized")}
            selected={index === activeIndex}
            onPoint={() => setActive(index)}
            onRun={() => runProject(project)}
            onPresets={() => {
              showPresets(project);
              inputRef.current?.focus();
            }}
          />
        ))
      : presets.map((preset, index) => (
          <PresetRow
            key={preset.id}
            id={optionId(index)}
            index={index}
            preset={preset}
            isDefault={preset.id === presetProject?.defaultPresetId}
            selected={index === activeIndex}
            onPoint={() => setActive(index)}
            onRun={() => presetProject && runProject(presetProject, preset.id)}
          />
        ));

  let empty: string | null = null;
  if (count === 0) {
    if (view.mode === "presets") empty = t("paletteNoPresets");
    else empty = config.projects.length === 0 ? t("paletteNoProjects") : t("paletteNoMatches");
  }
  const listLabel = presetProject ? t("palettePresetsOf", { title: presetProject.title }) : t("paletteProjects");
  const fieldValue = view.mode === "projects" ? query : presetQuery;

  return (
    // Not modal: a modal dialog restyles the whole page as it opens (scroll lock, the rest hidden
    // from assistive technology, pointer events off), which cost the opening most of its time on
    // a large board. The field keeps the focus and a click outside closes the palette instead.
    <RadixDialog.Root open={open} modal={false} onOpenChange={(next) => !next && close()}>
      <RadixDialog.Portal>
        <div aria-hidden className="velto-fade-in fixed inset-0 z-40 window-overlay" />
        <RadixDialog.Content
          data-testid="project-palette"
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            inputRef.current?.focus();
          }}
          // Escape is the field's (in the presets it goes back rather than closing); from anywhere
          // else in the palette it closes.
          onEscapeKeyDown={(event) => {
            event.preventDefault();
            if (document.activeElement !== inputRef.current) close();
          }}
          className="velto-dialog-in fixed top-[12vh] left-1/2 z-50 flex max-h-[min(34rem,calc(100%-16vh))] w-[min(calc(100%-3rem),40rem)] -translate-x-1/2 flex-col overflow-hidden rounded-2xl border bg-popover text-popover-foreground shadow-[0_24px_64px_-16px_rgba(15,23,42,0.32)] outline-none"
        >
          <VisuallyHidden.Root>
            <RadixDialog.Title>{t("openPalette")}</RadixDialog.Title>
            <RadixDialog.Description>{t("paletteHelp")}</RadixDialog.Description>
          </VisuallyHidden.Root>
          <div className="flex h-13 shrink-0 items-center gap-2 border-b px-4">
            {presetProject ? (
              <button
                type="button"
                tabIndex={-1}
                aria-label={t("paletteBack")}
                title={`${t("paletteBack")} (Esc)`}
                onClick={() => {
                  setView({ mode: "projects" });
                  inputRef.current?.focus();
                }}
                className="-ml-1.5 inline-flex h-7 max-w-[40%] shrink-0 items-center gap-1 rounded-md bg-app-accent-soft pr-2 pl-1 text-xs font-medium text-app-accent"
              >
                <ChevronLeft className="size-3.5 shrink-0" aria-hidden />
                <span className="truncate">{presetProject.title}</span>
              </button>
            ) : (
              <Search className="size-4 shrink-0 text-muted-foreground" aria-hidden />
            )}
            <input
              ref={inputRef}
              role="combobox"
              aria-expanded
              aria-controls={listId}
              aria-autocomplete="list"
              aria-activedescendant={count > 0 ? optionId(activeIndex) : undefined}
              aria-label={presetProject ? t("palettePresetSearch", { title: presetProject.title }) : t("paletteSearch")}
              placeholder={presetProject ? t("palettePresetSearch", { title: presetProject.title }) : t("paletteSearch")}
              spellCheck={false}
              autoComplete="off"
              value={fieldValue}
              onChange={(event) => (view.mode === "projects" ? setQuery(event.target.value) : setPresetQuery(event.target.value))}
              onKeyDown={onKeyDown}
              className="h-full min-w-0 flex-1 bg-transparent text-[0.9375rem] outline-none placeholder:text-muted-foreground/80"
            />
          </div>
          <div ref={listRef} id={listId} role="listbox" aria-label={listLabel} className="min-h-0 flex-1 overflow-y-auto p-1.5">
            {rows}
            {empty !== null && (
              <div role="presentation" className="px-3 py-8 text-center text-sm text-muted-foreground" data-testid="palette-empty">
                {empty}
              </div>
            )}
          </div>
          {view.mode === "projects" && matches.total > matches.projects.length && (
            <div className="shrink-0 border-t px-4 py-1.5 text-xs text-muted-foreground" data-testid="palette-more">
              {t("paletteMore", { total: matches.total, shown: matches.projects.length })}
            </div>
          )}
          <div aria-hidden className="flex shrink-0 flex-wrap items-center gap-x-3 gap-y-1 border-t bg-black/[0.015] px-4 py-2 text-xs text-muted-foreground dark:bg-white/[0.02]">
            <Hint keys="↵" label={t("paletteRun")} />
            {view.mode === "projects" && <Hint keys={`${commandKey}+↵`} label={t("paletteEditor")} />}
            {view.mode === "projects" && <Hint keys="Tab" label={t("palettePresets")} />}
            <Hint keys={`${altKey}+C`} label={t("paletteCopyPath")} />
            <Hint keys="Esc" label={view.mode === "projects" ? t("paletteClose") : t("paletteBack")} />
          </div>
        </RadixDialog.Content>
      </RadixDialog.Portal>
    </RadixDialog.Root>
  );
}

interface RowProps {
  id: string;
  index: number;
  selected: boolean;
  onPoint(): void;
  onRun(): void;
}

/** One option of the list: chosen by pointing, run by a click, never taking the focus. */
function PaletteOption({ id, index, selected, onPoint, onRun, data, children }: RowProps & {
  /** What the tests and the list's own lookups find the row by. */
  data: Record<`data-${string}`, string>;
  children: ReactNode;
}) {
  return (
    <div
      id={id}
      role="option"
      aria-selected={selected}
      data-selected={selected}
      data-index={index}
      {...data}
      className="group flex h-12 cursor-default items-center gap-3 rounded-lg px-2.5 text-sm select-none data-[selected=true]:bg-app-accent-soft"
      onPointerMove={selected ? undefined : onPoint}
      // The field keeps the focus, so the keys go on working after a click.
      onMouseDown={(event) => event.preventDefault()}
      onClick={onRun}
    >
      {children}
    </div>
  );
}

function ProjectRow({ project, category, onPresets, ...row }: RowProps & {
  project: Project;
  category: string;
  onPresets(): void;
}) {
  const { t } = useTranslator();
  return (
    <PaletteOption {...row} data={{ "data-project-id": project.id }}>
      <ProjectIconTile project={project} size="palette" />
      <div className="min-w-0 flex-1">
        <div className="truncate font-medium">{project.title}</div>
        <div className="truncate text-xs text-muted-foreground">{category}</div>
      </div>
      {row.selected && (
        <div aria-hidden className="flex shrink-0 items-center gap-2 text-xs text-muted-foreground">
          <Keys>↵</Keys>
          <Keys>Tab</Keys>
        </div>
      )}
      <button
        type="button"
        tabIndex={-1}
        aria-label={t("palettePresets")}
        title={`${t("palettePresets")} (Tab)`}
        onClick={(event) => {
          event.stopPropagation();
          onPresets();
        }}
        className={`inline-flex size-7 shrink-0 items-center justify-center rounded-md text-muted-foreground hover:bg-black/[0.06] hover:text-foreground group-hover:opacity-100 dark:hover:bg-white/[0.1] ${row.selected ? "" : "opacity-0"}`}
      >
        <ChevronRight className="size-4" aria-hidden />
      </button>
    </PaletteOption>
  );
}

function PresetRow({ preset, isDefault, ...row }: RowProps & { preset: LaunchPreset; isDefault: boolean }) {
  const { t } = useTranslator();
  return (
    <PaletteOption {...row} data={{ "data-preset-id": preset.id }}>
      <div className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-black/[0.04] text-muted-foreground dark:bg-white/[0.06]">
        <Play className="size-4" aria-hidden />
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <span className="truncate font-medium">{preset.name}</span>
          {isDefault && (
            <span className="shrink-0 rounded bg-app-accent-soft px-1.5 text-[0.6875rem] font-medium text-app-accent">
              {t("paletteDefaultPreset")}
            </span>
          )}
        </div>
        <div className="truncate font-mono text-xs text-muted-foreground">{preset.command}</div>
      </div>
      {row.selected && (
        <div aria-hidden className="shrink-0 text-xs text-muted-foreground">
          <Keys>↵</Keys>
        </div>
      )}
    </PaletteOption>
  );
}
