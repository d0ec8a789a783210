// Class lists of text fields, shared so every dialog's fields look and focus alike.

export const textField =
  "w-full rounded-lg border bg-background px-3 text-sm shadow-xs outline-none transition-[border-color,box-shadow] placeholder:text-muted-foreground/70 focus:border-app-accent focus:ring-3 focus:ring-app-accent-soft dark:bg-white/[0.04]";

export const textInput = `${textField} h-9`;
