#pragma once

#include <string>

namespace velto {

// The last component of a path as the platform splits it; empty when there is none (a root,
// or a path that ends in "..").
std::string last_component(const std::string& path);

}  // namespace velto
