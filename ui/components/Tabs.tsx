import { Tabs as RadixTabs } from "radix-ui";
import type { ComponentProps } from "react";

// Tabs appear only inside dialogs, whose chunk already carries Radix, so this is imported
// directly by dialog code and never by the board's first screen.

export const Tabs = RadixTabs.Root;

/** The bar of tabs, framed like the board's view switch. */
export function TabsList({ className = "", ...props }: ComponentProps<typeof RadixTabs.List>) {
  return (
    <RadixTabs.List
      className={`flex items-center gap-0.5 rounded-lg border bg-card p-0.5 shadow-xs dark:bg-white/[0.04] ${className}`}
      {...props}
    />
  );
}

/** One tab: the selected one tinted in the accent, the others muted until hovered. */
export function TabsTrigger({ className = "", ...props }: ComponentProps<typeof RadixTabs.Trigger>) {
  return (
    <RadixTabs.Trigger
      className={`inline-flex h-8 min-w-0 items-center justify-center truncate rounded-md px-2 text-sm font-medium text-muted-foreground outline-none transition-colors hover:bg-black/[0.05] hover:text-foreground focus-visible:ring-2 focus-visible:ring-ring/60 data-[state=active]:bg-app-accent-soft data-[state=active]:text-app-accent dark:hover:bg-white/[0.08] ${className}`}
      {...props}
    />
  );
}

export function TabsContent({ className = "", ...props }: ComponentProps<typeof RadixTabs.Content>) {
  return <RadixTabs.Content className={`outline-none ${className}`} {...props} />;
}
