#pragma once
// Texts kept as files of their own beside the code and compiled into the program
// (see cmake/EmbedTexts.cmake): each is named by its path without the extension.
#include <span>
#include <string_view>

namespace dbc {

struct EmbeddedText {
  std::string_view name;  // "postgres/tables"
  std::string_view text;
};

// The catalog statements under catalog/, sorted by name.
std::span<const EmbeddedText> catalog_texts();

}  // namespace dbc
