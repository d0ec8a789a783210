import { useState } from "react";
import { useTranslator } from "../../i18n/useTranslator";
import type { TerminalPreset } from "../../state/types";
import { chooseExecutable } from "./chooseExecutable";
import { AddButton, AddExecutableRow, ExecutableList, ExecutableRow } from "./ExecutableList";
import type { CopyTabProps } from "./settingsCopyProps";
import { SectionHeader } from "./settingsLayout";
import {
  addTerminal,
  chooseTerminalExecutable,
  deleteTerminal,
  platformTerminalName,
  setDefaultTerminal,
  terminalName,
} from "./settingsModel";

/**
 * The terminals launch presets run in, one of them the default. On Windows only the two
 * built-in terminals exist, so there only the default can be chosen.
 */
export function TerminalTab({ copy, platform, onChange }: CopyTabProps) {
  const { t } = useTranslator();
  const [adding, setAdding] = useState(false);
  const customTerminals = platform !== "windows";

  const add = async () => {
    const path = await chooseExecutable(t);
    if (path === null) return;
    onChange((latest) => addTerminal(latest, path));
    setAdding(false);
  };

  const choose = async (terminalId: string) => {
    const path = await chooseExecutable(t);
    if (path !== null) onChange((latest) => chooseTerminalExecutable(latest, terminalId, path));
  };

  const shownName = (terminal: TerminalPreset) => {
    const name = terminalName(terminal);
    return "key" in name ? t(name.key) : name.text;
  };

  return (
    <section>
      <SectionHeader title={t("terminalList")} action={customTerminals && <AddButton onClick={() => setAdding(true)} />} />
      <ExecutableList>
        {customTerminals && adding && (
          <AddExecutableRow placeholder={t("chooseTerminalExecutable")} onChoose={() => void add()} onCancel={() => setAdding(false)} />
        )}
        {copy.terminals.map((terminal) => {
          const custom = terminal.kind === "custom";
          return (
            <ExecutableRow
              key={terminal.id}
              testId="terminal-row"
              name={shownName(terminal)}
              location={custom ? terminal.command : platformTerminalName(platform)}
              isDefault={terminal.id === copy.defaultTerminalId}
              starLabel={t("setDefaultTerminal")}
              onStar={() => onChange((latest) => setDefaultTerminal(latest, terminal.id))}
              onChoose={custom ? () => void choose(terminal.id) : undefined}
              onDelete={custom ? () => onChange((latest) => deleteTerminal(latest, terminal.id)) : undefined}
              deleteLabel={t("deleteTerminal")}
            />
          );
        })}
      </ExecutableList>
    </section>
  );
}
