import { logoMarkupFor } from "../../assets/logo";
import { useTranslator } from "../../i18n/useTranslator";

/** The logo, the version and what Velto and its agent server are for. */
export function AboutTab({ version, colorMode }: { version: string; colorMode: string }) {
  const { t } = useTranslator();
  return (
    <section className="flex flex-col items-center gap-3 pt-4 text-center">
      <div
        data-testid="about-logo"
        className="size-20 overflow-hidden rounded-2xl [&>svg]:size-full"
        aria-hidden
        dangerouslySetInnerHTML={{ __html: logoMarkupFor(colorMode) }}
      />
      <div className="text-base font-semibold">Velto {t("aboutVersion", { version })}</div>
      <p className="text-sm leading-6 text-muted-foreground">{t("aboutText")}</p>
      <p className="text-sm leading-6 text-muted-foreground">{t("aboutMcpText")}</p>
    </section>
  );
}
