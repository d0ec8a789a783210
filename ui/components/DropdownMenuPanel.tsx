import { DropdownMenu } from "radix-ui";
import { menuItem } from "./buttons";
import type { DropdownMenuFrame } from "./LazyDropdownMenu";

/** The menu itself, in a chunk of its own: the trigger and, while open, its items. */
export default function DropdownMenuPanel(props: DropdownMenuFrame & { open: boolean; onOpenChange(open: boolean): void }) {
  const { triggerClassName, triggerLabel, triggerTitle, disabled, trigger, align, sideOffset, contentClassName } = props;
  return (
    <DropdownMenu.Root modal={false} open={props.open} onOpenChange={props.onOpenChange}>
      <DropdownMenu.Trigger className={triggerClassName} aria-label={triggerLabel} title={triggerTitle} disabled={disabled}>
        {trigger}
      </DropdownMenu.Trigger>
      <DropdownMenu.Portal>
        <DropdownMenu.Content align={align} sideOffset={sideOffset} className={contentClassName}>
          {props.items.map((item) =>
            item.checked === undefined ? (
              <DropdownMenu.Item key={item.key} className={menuItem} onSelect={item.onSelect}>
                {item.icon}
                {item.label}
              </DropdownMenu.Item>
            ) : (
              <DropdownMenu.CheckboxItem key={item.key} className={menuItem} checked={item.checked} onSelect={item.onSelect}>
                {item.icon}
                {item.label}
              </DropdownMenu.CheckboxItem>
            ),
          )}
        </DropdownMenu.Content>
      </DropdownMenu.Portal>
    </DropdownMenu.Root>
  );
}
