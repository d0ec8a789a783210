/*
 * Presents the configuration document as MCP resources, taking each value from the matching read
 * tool so that a resource and its tool cannot disagree. Card ids travel inside URIs: project_uri
 * escapes them and project_id takes them back out. To follow changes, a caller keeps the map
 * resource_texts makes, hands it with a later one to compare_resources, and passes the result to
 * notifications_for once for each client. The functions keep no state between calls; the document,
 * the maps and a client's interest all come in as arguments.
 */
#include "mcp/resources.hpp"

#include "json/writer.hpp"
#include "mcp/tool_table.hpp"

namespace velto::mcp {
namespace {

using nlohmann::json;

constexpr std::string_view kProjectPrefix = "velto://projects/";
constexpr std::string_view kJsonType = "application/json";

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Both letter cases are read, though project_uri writes upper case: clients may escape either way.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The card id a card's URI names, or none when the URI is not one.
std::optional<std::string> project_id(std::string_view uri) {
  // The prefix ends in a slash, so the list's own URI, which has none, is not mistaken for a card.
  if (!uri.starts_with(kProjectPrefix)) return std::nullopt;
  const std::string_view encoded = uri.substr(kProjectPrefix.size());
  if (encoded.empty()) return std::nullopt;
  std::string id;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      // Two digits must follow the percent sign: "%4" has size 2 and is refused at i = 0, while
      // "%41" has size 3 and passes.
      if (i + 2 >= encoded.size()) return std::nullopt;
      const int high = hex_value(encoded[i + 1]);
      const int low = hex_value(encoded[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%C3" gives 12 * 16 + 3 = 195, one byte of the id; a character of several bytes comes back
      // one escape at a time.
      id.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (is_unreserved(static_cast<unsigned char>(c))) {
      id.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  return id;
}

// The same text the matching tool answers with, compact.
std::string tool_text(const AppConfig& document, std::string_view tool, const json& arguments) {
  // Neither the lookup nor the result is checked: the tool must exist, have a read function and
  // succeed with these arguments.
  return find_agent_tool(tool)->read(document, arguments).value();
}

// The card is looked for first, because tool_text may only be asked for one that exists.
std::optional<std::string> project_text(const AppConfig& document, const std::string& id) {
  for (const Project& project : document.projects) {
    if (project.id == id) return tool_text(document, "get_project", json{{"projectId", id}});
  }
  return std::nullopt;
}

json resource(std::string uri, std::string_view name, std::string_view title,
              std::string_view description) {
  return json{{"uri", std::move(uri)},
              {"name", name},
              {"title", title},
              {"description", description},
              {"mimeType", kJsonType}};
}

}  // namespace

// An id "a b/é" in UTF-8 becomes "a%20b%2F%C3%A9" after the prefix. The escaped slash keeps the id
// a single path segment.
std::string project_uri(std::string_view id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri(kProjectPrefix);
  for (const char c : id) {
    // Where char is signed, a byte above 127 would be negative and the shift below would index
    // outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      uri.push_back(c);
    } else {
      uri.push_back('%');
      uri.push_back(kHex[byte >> 4]);
      uri.push_back(kHex[byte & 15]);
    }
  }
  return uri;
}

json resource_list(const AppConfig& document) {
  json resources = json::array();
  resources.push_back(resource(std::string(kProjectsUri), "projects", "Projects",
                               "Every Velto project card, as list_projects gives it."));
  resources.push_back(resource(std::string(kCategoriesUri), "categories", "Categories",
                               "The Velto project categories with their project counts, as "
                               "list_categories gives them."));
  for (const Project& project : document.projects) {
    resources.push_back(resource(project_uri(project.id), project.title, project.title,
                                 "One Velto project card, as get_project gives it."));
  }
  return json{{"resources", std::move(resources)}};
}

json resource_templates() {
  json project = json{{"uriTemplate", kProjectUriTemplate},
                      {"name", "project"},
                      {"title", "Project"},
                      {"description", "One Velto project card by its id, as get_project gives it."},
                      {"mimeType", kJsonType}};
  return json{{"resourceTemplates", json::array({std::move(project)})}};
}

bool is_resource_uri(std::string_view uri) {
  return uri == kProjectsUri || uri == kCategoriesUri || project_id(uri).has_value();
}

Result<std::string> read_resource(const AppConfig& document, std::string_view uri) {
  std::optional<std::string> text;
  if (uri == kProjectsUri) {
    text = tool_text(document, "list_projects", json::object());
  } else if (uri == kCategoriesUri) {
    text = tool_text(document, "list_categories", json::object());
  } else if (const auto id = project_id(uri)) {
    text = project_text(document, *id);
  }
  // A URI of no known form and a well-formed one naming no card both end here.
  if (!text) return fail("Resource not found");
  velto::json::Writer out(velto::json::Writer::Layout::Compact);
  out.begin_object();
  out.key("contents");
  out.begin_array();
  out.begin_object();
  out.key("mimeType");
  out.string(kJsonType);
  out.key("text");
  out.indented_string(*text);
  out.key("uri");
  // The URI goes back as the client spelled it, not escaped anew.
  out.string(uri);
  out.end_object();
  out.end_array();
  out.end_object();
  return out.take();
}

ResourceTexts resource_texts(const AppConfig& document) {
  ResourceTexts texts;
  texts.emplace(kProjectsUri, tool_text(document, "list_projects", json::object()));
  texts.emplace(kCategoriesUri, tool_text(document, "list_categories", json::object()));
  // project_text finds a card each time, as the id comes from this same list, so its result is
  // dereferenced unchecked.
  for (const Project& project : document.projects) {
    // A card listed twice under one id reads as the first, as get_project finds it.
    texts.emplace(project_uri(project.id), *project_text(document, project.id));
  }
  return texts;
}

// With before {A:1, B:2} and after {A:1, B:3, C:4}, updated is {B, C} and list_changed is true
// because C is new; had only B differed, list_changed would stay false.
ResourceChange compare_resources(const ResourceTexts& before, const ResourceTexts& after) {
  ResourceChange change;
  for (const auto& [uri, text] : after) {
    const auto old = before.find(uri);
    if (old == before.end()) {
      change.updated.insert(uri);
      change.list_changed = true;
    } else if (old->second != text) {
      change.updated.insert(uri);
    }
  }
  // The first pass cannot see URIs that are gone, so a second one goes through the old map.
  for (const auto& [uri, text] : before) {
    if (!after.contains(uri)) {
      change.updated.insert(uri);
      change.list_changed = true;
    }
  }
  return change;
}

std::vector<std::string> notifications_for(const ResourceInterest& interest,
                                           const ResourceChange& change) {
  std::vector<std::string> messages;
  if (change.list_changed && interest.follows_list) {
    messages.push_back(R"({"jsonrpc":"2.0","method":"notifications/resources/list_changed"})");
  }
  for (const std::string& uri : change.updated) {
    // Subscriptions are matched byte for byte against the URIs resource_texts used as keys.
    if (!interest.subscriptions.contains(uri)) continue;
    messages.push_back(
        velto::json::write_compact(json{{"jsonrpc", "2.0"},
                                        {"method", "notifications/resources/updated"},
                                        {"params", {{"uri", uri}}}}));
  }
  return messages;
}

}  // namespace velto::mcp
