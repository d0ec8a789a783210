import type { Platform } from "../../state/types";
import type { SettingsCopy } from "./settingsModel";

/** What a tab that edits the private copy is given. */
export interface CopyTabProps {
  copy: SettingsCopy;
  platform: Platform;
  /** Applies a change to the copy as it is when the change lands (a file dialog may be slow). */
  onChange(update: (copy: SettingsCopy) => SettingsCopy): void;
}
