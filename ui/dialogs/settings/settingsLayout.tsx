import type { ReactNode } from "react";

/** A section's title with an optional control at the right, above the section's content. */
export function SectionHeader({ title, action }: { title: string; action?: ReactNode }) {
  return (
    <div className="mb-3 flex min-h-9 items-center justify-between gap-3">
      <h3 className="text-sm font-semibold">{title}</h3>
      {action}
    </div>
  );
}

/** A labelled row: the label in a column of its own, the control filling the rest. */
export function SettingRow({ label, labelId, htmlFor, children }: { label: string; labelId?: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="grid min-h-9 grid-cols-[5rem_minmax(0,1fr)] items-center gap-3">
      <label id={labelId} htmlFor={htmlFor} className="text-sm text-muted-foreground">
        {label}
      </label>
      {children}
    </div>
  );
}
