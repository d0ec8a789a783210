// A stored document with a dozen projects of every kind the board draws differently.

const samples: [string, string, string, string, string][] = [
  ["Website", "Marketing site built with Astro and deployed on every merge.", "/Users/ada/code/website", "globe", "blue"],
  ["Payments API", "Go service handling invoices, refunds and webhooks.", "/home/ada/work/payments-api", "credit-card", "green"],
  ["Design System", "", "/home/ada/work/design-system", "palette", "violet"],
  ["Mobile App", "React Native client for iOS and Android with offline sync and push notifications for every platform.", "/home/ada/work/mobile", "smartphone", "pink"],
  ["Data Pipeline", "Nightly ETL jobs in Python.", "/srv/pipelines/nightly", "database", "amber"],
  ["Docs", "Handbook and API reference.", "/home/ada/docs", "book-open", "teal"],
  ["ML Notebook", "Experiments with embeddings.", "/home/ada/research/notebooks", "brain", "orange"],
  ["CLI Tools", "Small helpers for the team.", "/home/ada/tools/cli", "terminal", "bg-slate-900"],
  ["Game Jam", "Weekend prototype in Godot.", "/home/ada/fun/gamejam", "gamepad-2", "red"],
  ["Homelab", "Ansible playbooks for the home servers.", "/home/ada/infra/homelab", "server", "lime"],
  ["Blog", "", "/home/ada/blog", "", ""],
  ["Firmware", "Keyboard firmware with a custom layout.", "/home/ada/hw/firmware", "cpu", "#334155"],
];

export function boardDocument(overrides: Record<string, unknown> = {}) {
  return {
    projects: samples.map(([title, description, path, icon, iconColor], index) => {
      const presets =
        index % 3 === 0
          ? [
              { id: `s${index}`, name: "Start", command: "./start.sh" },
              { id: `t${index}`, name: "Test", command: "npm test" },
            ]
          : index % 3 === 1
            ? [{ id: `s${index}`, name: "Dev server", command: "npm run dev" }]
            : [{ id: `s${index}`, name: "Start", command: "" }];
      return {
        id: `p${index + 1}`,
        title,
        description,
        path,
        url: index === 0 ? "https://example.com" : "",
        icon,
        iconColor,
        categoryId: index < 5 ? "work" : index < 8 ? "category-1" : undefined,
        presets,
        defaultPresetId: presets[0]!.id,
      };
    }),
    categories: [
      { id: "category-1", name: "分类 1" },
      { id: "work", name: "Work" },
      { id: "category-2", name: "分类 2" },
    ],
    editors: [],
    terminals: [{ id: "system", name: "系统默认终端", kind: "system", command: "" }],
    defaultTerminalId: "system",
    terminal: { kind: "system", command: "" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "en-US" },
    ...overrides,
  };
}
