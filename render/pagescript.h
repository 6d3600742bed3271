#pragma once

#include <string_view>

namespace lumetra::render {

// The script a ruby page ends with: corrections on the page
// (render/corrections.js, which says what it does), generated into
// pagescript.cpp by the build.
extern const std::string_view kPageScript;

} // namespace lumetra::render
