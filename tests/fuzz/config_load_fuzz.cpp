// The configuration load path on arbitrary bytes: the plain value reader (which checks strings
// for UTF-8 itself), then, for bytes that pass the UTF-8 check as a loaded file must, the record
// reader. Errors are fine; a document that loads must come back the same after a save.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/document.hpp"
#include "fuzz_check.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
#include "support/utf8.hpp"

using velto::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  if (const auto value = velto::json::parse_value(bytes)) {
    // Agents get their ids back through this writer and reader: a value must survive the trip.
    const std::string written = velto::json::write_compact(value.value());
    const auto again = velto::json::parse_value(written);
    require(again.ok(), "a written value reads again");
    require(again.value() == value.value(), "a written value reads as the same value");
  }

  if (!velto::is_valid_utf8(bytes)) return 0;
  const auto document = velto::parse_document(bytes);
  if (!document) return 0;
  const std::string saved = velto::document_file_text(document.value());
  const auto reloaded = velto::parse_document(saved);
  require(reloaded.ok(), "a saved document loads again");
  require(reloaded.value() == document.value(), "a saved document loads as the same document");
  require(velto::document_file_text(reloaded.value()) == saved,
          "a reloaded document saves as the same text");
  return 0;
}
