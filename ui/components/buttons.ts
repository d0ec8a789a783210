// Class lists of the window's buttons, shared so every screen's controls look alike.

const base =
  "inline-flex shrink-0 items-center justify-center gap-2 rounded-lg text-sm font-medium whitespace-nowrap transition-colors outline-none focus-visible:ring-2 focus-visible:ring-ring/60 disabled:pointer-events-none disabled:opacity-50";

export const primaryButton = `${base} h-9 bg-app-accent px-3.5 text-white shadow-sm hover:bg-app-accent-hover`;

export const secondaryButton = `${base} h-9 border bg-card px-3.5 text-foreground shadow-xs hover:bg-black/[0.04] dark:bg-white/[0.04] dark:hover:bg-white/[0.08]`;

export const destructiveButton = `${base} h-9 bg-destructive px-3.5 text-white shadow-sm hover:bg-destructive/90`;

export const iconButton = `${base} size-9 border bg-card text-muted-foreground shadow-xs hover:bg-black/[0.04] hover:text-foreground dark:bg-white/[0.04] dark:hover:bg-white/[0.08]`;

export const ghostIconButton = `${base} size-8 text-muted-foreground hover:bg-black/[0.05] hover:text-foreground dark:hover:bg-white/[0.08]`;

export const menuPanel =
  "velto-menu-in z-50 min-w-[9rem] overflow-hidden rounded-xl border bg-popover p-1 text-sm text-popover-foreground shadow-[0_12px_32px_-8px_rgba(15,23,42,0.22)]";

export const menuItem =
  "flex h-8 cursor-default items-center gap-2 rounded-md px-2.5 outline-none select-none data-[highlighted]:bg-black/[0.05] hover:bg-black/[0.05] dark:data-[highlighted]:bg-white/[0.08] dark:hover:bg-white/[0.08] [&_svg]:size-4 [&_svg]:text-muted-foreground";
