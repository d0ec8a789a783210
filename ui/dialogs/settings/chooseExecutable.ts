import { toast } from "../../components/toast";
import type { Translator } from "../../i18n/useTranslator";
import { openDialog } from "../../shell";
import { errorText } from "../../state/errors";

/**
 * One file picked in the shell's open dialog, or null when the user cancels; a dialog that
 * cannot be shown is reported and counts as a cancel, so the list stays as it was.
 */
export async function chooseExecutable(t: Translator["t"]): Promise<string | null> {
  try {
    return await openDialog({});
  } catch (error) {
    toast.error(t("selectExecutableFailed", { error: errorText(error) }));
    return null;
  }
}
