import { Check, ChevronDown } from "lucide-react";
import { Select as RadixSelect } from "radix-ui";

export interface SelectOption {
  value: string;
  label: string;
}

export interface AppSelectProps {
  value: string;
  options: readonly SelectOption[];
  onValueChange(value: string): void;
  /** The accessible name of the trigger. */
  label: string;
  id?: string;
}

// Selects open only inside dialogs, whose chunk already carries Radix, so this is imported
// directly by dialog code and never by the board's first screen.

/** A select field in the look of the text fields, its list in the popover colours. */
export function AppSelect({ value, options, onValueChange, label, id }: AppSelectProps) {
  const shown = options.find((option) => option.value === value)?.label ?? "";
  return (
    <RadixSelect.Root value={value} onValueChange={onValueChange}>
      <RadixSelect.Trigger
        id={id}
        aria-label={label}
        className="flex h-9 w-full min-w-0 items-center justify-between gap-2 rounded-lg border bg-background px-3 text-left text-sm shadow-xs outline-none transition-[border-color,box-shadow] focus-visible:border-app-accent focus-visible:ring-3 focus-visible:ring-app-accent-soft data-[state=open]:border-app-accent dark:bg-white/[0.04]"
      >
        <RadixSelect.Value asChild>
          <span className="truncate">{shown}</span>
        </RadixSelect.Value>
        <RadixSelect.Icon>
          <ChevronDown className="size-4 shrink-0 text-muted-foreground" aria-hidden />
        </RadixSelect.Icon>
      </RadixSelect.Trigger>
      <RadixSelect.Portal>
        <RadixSelect.Content
          position="popper"
          sideOffset={4}
          collisionPadding={12}
          className="velto-menu-in z-[60] max-h-[var(--radix-select-content-available-height)] w-[var(--radix-select-trigger-width)] overflow-hidden rounded-xl border bg-popover p-1 text-sm text-popover-foreground shadow-[0_12px_32px_-8px_rgba(15,23,42,0.22)]"
        >
          <RadixSelect.Viewport>
            {options.map((option) => (
              <RadixSelect.Item
                key={option.value}
                value={option.value}
                className="relative flex h-8 cursor-default items-center rounded-md pr-8 pl-2.5 outline-none select-none data-[highlighted]:bg-black/[0.05] dark:data-[highlighted]:bg-white/[0.08]"
              >
                <RadixSelect.ItemText>
                  <span className="block truncate">{option.label}</span>
                </RadixSelect.ItemText>
                <RadixSelect.ItemIndicator className="absolute right-2.5 inline-flex">
                  <Check className="size-4 text-app-accent" aria-hidden />
                </RadixSelect.ItemIndicator>
              </RadixSelect.Item>
            ))}
          </RadixSelect.Viewport>
        </RadixSelect.Content>
      </RadixSelect.Portal>
    </RadixSelect.Root>
  );
}
