#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/document.hpp"
#include "host.hpp"
#include "support/result.hpp"

// The document as resources agents can read and follow: the card list, each card, and the
// categories, each with the same value the matching tool answers with. Nothing here knows how
// messages travel; the transports deliver what ResourceChanges finds.
namespace velto::mcp {

inline constexpr std::string_view kProjectsUri = "velto://projects";
inline constexpr std::string_view kCategoriesUri = "velto://categories";
inline constexpr std::string_view kProjectUriTemplate = "velto://projects/{id}";

// "velto://projects/" and the card's id, with every byte outside the URI's unreserved set
// percent-encoded.
std::string project_uri(std::string_view id);

// The answers to resources/list, resources/templates/list and resources/read (its result, or a
// JSON-RPC error object when the URI names nothing).
nlohmann::json resource_list(const AppConfig& document);
nlohmann::json resource_templates();
Result<std::string> read_resource(const AppConfig& document, std::string_view uri);
// Whether the URI has one of the resources' forms; a card's URI need not name an existing card.
bool is_resource_uri(std::string_view uri);

// Every resource's current value, by URI.
using ResourceTexts = std::map<std::string, std::string, std::less<>>;
ResourceTexts resource_texts(const AppConfig& document);

// What changed between two looks at the document.
struct ResourceChange {
  std::set<std::string> updated;  // URIs whose value changed, came or went
  bool list_changed = false;      // cards came or went
  bool empty() const { return updated.empty() && !list_changed; }
};
ResourceChange compare_resources(const ResourceTexts& before, const ResourceTexts& after);

// How much one client may follow. Each card's URI is a few dozen bytes (its id, escaped), and a
// board of a thousand cards is already a very large one; a client that wants every card follows
// the list instead. Beyond these, a client could grow the server without end.
inline constexpr std::size_t kMostSubscriptions = 1024;
inline constexpr std::size_t kLongestSubscribedUri = 512;

// What one client follows: the URIs it subscribed to, and whether it has asked for the list (a
// client that never did is not told the list changed).
struct ResourceInterest {
  std::set<std::string, std::less<>> subscriptions;
  bool follows_list = false;
};

// The notifications one client gets for a change, as compact JSON-RPC messages.
std::vector<std::string> notifications_for(const ResourceInterest& interest,
                                           const ResourceChange& change);

}  // namespace velto::mcp
