import { CircleAlert, RotateCw } from "lucide-react";
import { Component, type ReactNode } from "react";
import { translate } from "../i18n/translate";
import { errorText } from "../state/errors";
import { primaryButton } from "./buttons";

/**
 * What the window shows instead of the interface once rendering has failed. It reads nothing
 * from the state holder, which may be what failed; the language comes from its caller.
 */
export function CrashPanel({ error, language }: { error: unknown; language: unknown }) {
  return (
    <div className="flex min-h-screen items-center justify-center bg-background p-6 text-foreground">
      <div role="alert" data-testid="crash-panel" className="w-[min(36rem,100%)] rounded-xl border bg-card p-5 shadow-sm">
        <div className="flex items-center gap-2 text-base font-semibold">
          <CircleAlert className="size-5 shrink-0 text-destructive" aria-hidden />
          {translate(language, "appCrashed")}
        </div>
        <p className="mt-2 text-sm text-muted-foreground">{translate(language, "appCrashedHint")}</p>
        <pre className="mt-3 max-h-60 overflow-auto rounded-lg border bg-muted p-3 text-xs whitespace-pre-wrap break-all">
          {errorText(error)}
        </pre>
        <div className="mt-4 flex justify-end">
          <button type="button" className={primaryButton} onClick={() => location.reload()}>
            <RotateCw className="size-4" aria-hidden />
            {translate(language, "reload")}
          </button>
        </div>
      </div>
    </div>
  );
}

interface AppErrorBoundaryProps {
  children: ReactNode;
}

interface AppErrorBoundaryState {
  // Wrapped, because anything can be thrown, undefined and null included.
  failure: { error: unknown } | null;
}

/** Keeps a failure while rendering from leaving the window blank. */
export class AppErrorBoundary extends Component<AppErrorBoundaryProps, AppErrorBoundaryState> {
  override state: AppErrorBoundaryState = { failure: null };

  static getDerivedStateFromError(error: unknown): AppErrorBoundaryState {
    return { failure: { error } };
  }

  override render() {
    const { failure } = this.state;
    if (failure === null) return this.props.children;
    // The appearance keeps the page's language attribute equal to the document's language, so
    // it holds the document's language even when the state holder itself failed; before the
    // first appearance is applied it is the page's own, which the lookup reads as Chinese.
    return <CrashPanel error={failure.error} language={document.documentElement.lang} />;
  }
}
