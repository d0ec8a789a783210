// The benchmark's configuration document and the list_projects summary both servers answer.

export interface Project {
  id: string;
  title: string;
  description: string;
  path: string;
  url: string;
  icon: string | null;
  iconColor: string | null;
  editorId: string | null;
  categoryId: string | null;
  presets: Array<{ id: string; name: string; command: string }>;
  defaultPresetId: string | null;
}

export interface Document {
  projects: Project[];
  categories: Array<{ id: string; name: string }>;
  editors: Array<{ id: string; name: string; command: string; args: string[] }>;
  defaultEditorId: string | null;
  [other: string]: unknown;
}

// A document like a busy user's: projects spread over categories, some with their own editor.
export function benchmarkDocument(projectCount: number): Document {
  const categories = Array.from({ length: 6 }, (_, i) => ({ id: `category-${i + 1}`, name: `分类 ${i + 1}` }));
  const editors = [
    { id: "code", name: "VS Code", command: "code", args: ["{path}"] },
    { id: "zed", name: "Zed", command: "zed", args: ["{path}"] },
    { id: "idea", name: "IntelliJ IDEA", command: "idea", args: ["--wait", "{path}"] },
  ];
  const projects = Array.from({ length: projectCount }, (_, i): Project => ({
    id: `project-${i + 1}`,
    title: `Project ${i + 1}`,
    description: `A description of project ${i + 1} that runs to a sentence or two, as users write them.`,
    path: `/home/user/code/project-${i + 1}`,
    url: "",
    icon: i % 3 === 0 ? "rocket" : null,
    iconColor: i % 3 === 0 ? "#3b82f6" : null,
    editorId: i % 4 === 0 ? "zed" : null,
    categoryId: i % 7 === 0 ? null : `category-${(i % 6) + 1}`,
    presets: [
      { id: `preset-${i + 1}-1`, name: "Start", command: "npm run dev" },
      { id: `preset-${i + 1}-2`, name: "Test", command: "npm test -- --watch" },
    ],
    defaultPresetId: `preset-${i + 1}-1`,
  }));
  return {
    projects,
    categories,
    editors,
    defaultEditorId: "code",
    terminals: [
      { id: "cmd", name: "Command Prompt", kind: "cmd", command: "cmd.exe" },
      { id: "powershell", name: "PowerShell", kind: "powershell", command: "powershell.exe" },
    ],
    defaultTerminalId: "cmd",
    terminal: { kind: "cmd", command: "cmd.exe" },
    appearance: { themeColor: "blue", interfaceFont: "geist", colorMode: "light", language: "zh-CN" },
  };
}

function editorValue(editor: Document["editors"][number]) {
  return { args: editor.args, command: editor.command, id: editor.id, name: editor.name };
}

export function projectSummary(document: Document, project: Project) {
  const category = document.categories.find((entry) => entry.id === project.categoryId);
  const editor =
    document.editors.find((entry) => entry.id === project.editorId) ??
    document.editors.find((entry) => entry.id === document.defaultEditorId);
  return {
    category: category ? { id: category.id, name: category.name } : { id: null, name: "未分类" },
    commands: project.presets.map((preset) => ({ command: preset.command, name: preset.name })),
    editor: editor ? editorValue(editor) : null,
    id: project.id,
    name: project.title,
    path: project.path,
  };
}
