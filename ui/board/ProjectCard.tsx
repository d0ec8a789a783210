import { ArrowDown, ArrowUp, Code, Folder, GitBranch, GitCommitHorizontal, SlidersHorizontal, TriangleAlert } from "lucide-react";
import { memo } from "react";
import { ghostIconButton, iconButton } from "../components/buttons";
import { useTranslator } from "../i18n/useTranslator";
import type { Project, RepositoryState } from "../state/types";
import { useBoardActions } from "./boardActions";
import { shortenHomePath, type ViewMode } from "./boardModel";
import { LaunchButton } from "./LaunchButton";
import { ProjectActionsMenu } from "./ProjectActionsMenu";
import { ProjectIconTile } from "./ProjectIconTile";
import { changesLabel } from "./repositoryStates";

/** Grid and list share these column widths so rows line up under the header. */
export const listColumns = "grid grid-cols-[1.7fr_1.25fr_156px_32px] items-center gap-x-4";

function Description({ project, lines }: { project: Project; lines: 1 | 2 }) {
  const { t } = useTranslator();
  const empty = project.description === "";
  return (
    <p
      className={`text-[0.8125rem] leading-5 ${empty ? "text-muted-foreground/70" : "text-muted-foreground"} ${
        lines === 2 ? "line-clamp-2 min-h-10 break-words" : "truncate"
      }`}
    >
      {empty ? t("noDescription") : project.description}
    </p>
  );
}

/** Shown beside the title when the project's folder is not an existing folder. */
function FolderMissingMark() {
  const { t } = useTranslator();
  const label = t("folderMissing");
  return (
    <span role="img" aria-label={label} title={label} className="inline-flex shrink-0 text-amber-600 dark:text-amber-400">
      <TriangleAlert className="size-4" aria-hidden />
    </span>
  );
}

/** A repository's branch (or commit), its uncommitted changes and its distance to upstream. */
function RepositoryMark({ state }: { state: RepositoryState }) {
  const { t } = useTranslator();
  const branchLabel =
    state.branch === null ? null : state.detached ? t("repoDetached", { commit: state.branch }) : t("repoBranch", { branch: state.branch });
  const BranchIcon = state.detached ? GitCommitHorizontal : GitBranch;
  const changes = state.changed > 0 || state.changedCapped;
  const changesText = t(state.changedCapped ? "repoChangesCapped" : "repoChanges", { count: state.changed });
  const distance = (count: number | null, key: "repoAhead" | "repoBehind", Icon: typeof ArrowUp) =>
    count !== null && count > 0 ? (
      <span role="img" aria-label={t(key, { count })} title={t(key, { count })} className="inline-flex shrink-0 items-center tabular-nums">
        <Icon className="size-3" aria-hidden />
        {count}
      </span>
    ) : null;
  return (
    <span data-testid="repository-mark" className="inline-flex min-w-0 items-center gap-1.5 text-xs leading-5 text-muted-foreground">
      {branchLabel !== null && (
        <span data-testid="repository-branch" title={branchLabel} className="inline-flex min-w-0 shrink items-center gap-1">
          <BranchIcon className="size-3.5 shrink-0" aria-hidden />
          <span className="max-w-[8rem] truncate font-medium text-foreground/80">{state.branch}</span>
        </span>
      )}
      {changes && (
        <span
          data-testid="repository-changes"
          role="img"
          aria-label={changesText}
          title={changesText}
          className="inline-flex shrink-0 items-center gap-1 rounded-full bg-amber-500/12 px-1.5 font-medium text-amber-700 tabular-nums dark:bg-amber-400/15 dark:text-amber-300"
        >
          <span className="size-1.5 rounded-full bg-current" aria-hidden />
          {changesLabel(state)}
        </span>
      )}
      {distance(state.ahead, "repoAhead", ArrowUp)}
      {distance(state.behind, "repoBehind", ArrowDown)}
    </span>
  );
}

interface ProjectBodyProps {
  project: Project;
  /** Whether the desktop shell answered that the project's folder is not an existing folder. */
  folderMissing: boolean;
  /** The folder's Git state when it is a repository the shell could read. */
  repository?: RepositoryState | undefined;
}

function ProjectCardBody({ project, folderMissing, repository }: ProjectBodyProps) {
  const { t } = useTranslator();
  const actions = useBoardActions();
  return (
    <>
      <div className="flex items-start gap-3">
        <ProjectIconTile project={project} size="card" />
        <div className="min-w-0 flex-1 pt-0.5">
          <div className="flex min-w-0 items-center gap-1.5">
            <h3 className="truncate text-[0.9375rem] leading-6 font-semibold tracking-[-0.01em]">{project.title}</h3>
            {folderMissing && <FolderMissingMark />}
          </div>
          <div className="flex min-w-0 items-center gap-2">
            <p className="min-w-[35%] truncate text-xs leading-5 text-muted-foreground" title={project.path}>
              {shortenHomePath(project.path)}
            </p>
            {repository && <RepositoryMark state={repository} />}
          </div>
        </div>
        <div className="-mt-1 -mr-2">
          <ProjectActionsMenu project={project} withEdit />
        </div>
      </div>
      <div className="mt-3">
        <Description project={project} lines={2} />
      </div>
      <div className="mt-4 flex items-center gap-2">
        <button
          type="button"
          className={iconButton}
          aria-label={t("editProject")}
          title={t("editProject")}
          onClick={() => actions.openProjectEditor(project)}
        >
          <SlidersHorizontal className="size-4" aria-hidden />
        </button>
        <button
          type="button"
          className={iconButton}
          aria-label={t("openInEditor")}
          title={t("openInEditor")}
          onClick={() => actions.openProjectInEditor(project)}
        >
          <Code className="size-4" aria-hidden />
        </button>
        <LaunchButton project={project} size="card" />
      </div>
    </>
  );
}

function ProjectRowBody({ project, folderMissing, repository }: ProjectBodyProps) {
  const { t } = useTranslator();
  const actions = useBoardActions();
  return (
    <>
      <div className="flex min-w-0 items-center gap-3">
        <ProjectIconTile project={project} size="list" />
        <div className="min-w-0">
          <div className="flex min-w-0 items-center gap-1.5">
            <h3 className="truncate text-sm leading-5 font-semibold">{project.title}</h3>
            {folderMissing && <FolderMissingMark />}
          </div>
          <Description project={project} lines={1} />
        </div>
      </div>
      <div className="flex min-w-0 items-center gap-2">
        <button
          type="button"
          title={project.path}
          onClick={() => actions.revealProjectFolder(project)}
          className="flex h-8 min-w-0 items-center gap-2 justify-self-start rounded-md px-2 -ml-2 text-[0.8125rem] text-muted-foreground transition-colors hover:bg-black/[0.05] hover:text-foreground dark:hover:bg-white/[0.08] max-w-full"
        >
          <Folder className="size-4 shrink-0" aria-hidden />
          <span className="truncate">{shortenHomePath(project.path)}</span>
        </button>
        {repository && <RepositoryMark state={repository} />}
      </div>
      <div className="flex min-w-0 items-center gap-1.5">
        <LaunchButton project={project} size="list" />
        <button
          type="button"
          className={`${ghostIconButton} border`}
          aria-label={t("editProject")}
          title={t("editProject")}
          onClick={() => actions.openProjectEditor(project)}
        >
          <SlidersHorizontal className="size-4" aria-hidden />
        </button>
      </div>
      <ProjectActionsMenu project={project} withEdit={false} />
    </>
  );
}

export const cardFrame =
  "rounded-2xl border bg-card p-4 transition-[border-color,box-shadow] duration-150 hover:border-black/15 hover:shadow-[0_8px_24px_-12px_rgba(15,23,42,0.18)] dark:bg-white/[0.025] dark:hover:border-white/20 dark:hover:shadow-[0_8px_24px_-12px_rgba(0,0,0,0.6)]";

export const rowFrame = `${listColumns} min-h-[74px] px-4 py-3 transition-colors hover:bg-black/[0.025] dark:hover:bg-white/[0.035]`;

interface ProjectViewProps extends ProjectBodyProps {
  mode: ViewMode;
}

/**
 * The inside of a card or row, drawn again only when its project record, its folder's mark or
 * the mode changes: the frame around it follows every drag move, and documents hand unchanged
 * records over as they were.
 */
export const ProjectBody = memo(function ProjectBody({ mode, ...body }: ProjectViewProps) {
  return mode === "card" ? <ProjectCardBody {...body} /> : <ProjectRowBody {...body} />;
});

/** A project drawn by itself, as the drag preview shows it. */
export function ProjectCard({ mode, ...body }: ProjectViewProps) {
  return mode === "card" ? (
    <div className={`${cardFrame} bg-card dark:bg-[#262626]`}>
      <ProjectCardBody {...body} />
    </div>
  ) : (
    <div className={`${rowFrame} rounded-xl border bg-card dark:bg-[#262626]`}>
      <ProjectRowBody {...body} />
    </div>
  );
}
