/*
 * Asks the editorconfig library which properties apply to a file and turns those the editor takes
 * into an EditorConfig. readEditorConfig makes the path absolute, has the library parse for it,
 * and hands each name and value pair to take, which uses widthOf for the numbers. Settings are
 * filled only after a parse that succeeded, so a failure leaves them unset.
 */
#include "files/EditorConfig.h"

#include <editorconfig/editorconfig.h>

#include <cstdlib>
#include <cstring>

#include "files/FileServices.h"
#include "files/Paths.h"

namespace {

// A width of the format: a whole number from 1 to kMaxEditorConfigWidth;
// 0 for anything else.
int32_t widthOf(const char* value) {
  // Turns away signs, leading blanks and zeros, "tab" and the empty string before strtol, which
  // skips blanks and accepts signs.
  if (value[0] < '1' || value[0] > '9') return 0;
  char* end = nullptr;
  long width = std::strtol(value, &end, 10);
  // Text after the digits fails too: "4" gives 4, "4x" and "33" give 0. A number too big for long
  // comes back as LONG_MAX, so the limit catches it.
  if (*end != 0 || width > kMaxEditorConfigWidth) return 0;
  return static_cast<int32_t>(width);
}

// The library lowercases the values of the properties it knows.
void take(EditorConfig& settings, const char* name, const char* value, bool& indentIsTab) {
  if (std::strcmp(name, "indent_style") == 0) {
    if (std::strcmp(value, "tab") == 0) settings.indentStyle = EditorConfig::IndentStyle::kTabs;
    if (std::strcmp(value, "space") == 0) settings.indentStyle = EditorConfig::IndentStyle::kSpaces;
  } else if (std::strcmp(name, "indent_size") == 0) {
    indentIsTab = std::strcmp(value, "tab") == 0;
    settings.indentSize = widthOf(value);
  } else if (std::strcmp(name, "tab_width") == 0) {
    settings.tabWidth = widthOf(value);
  } else if (std::strcmp(name, "end_of_line") == 0) {
    if (std::strcmp(value, "lf") == 0) settings.endOfLine = EditorConfig::EndOfLine::kLf;
    if (std::strcmp(value, "crlf") == 0) settings.endOfLine = EditorConfig::EndOfLine::kCrLf;
  } else if (std::strcmp(name, "insert_final_newline") == 0) {
    settings.insertFinalNewline = std::strcmp(value, "true") == 0;
  } else if (std::strcmp(name, "trim_trailing_whitespace") == 0) {
    settings.trimTrailingWhitespace = std::strcmp(value, "true") == 0;
  } else if (std::strcmp(name, "charset") == 0) {
    settings.charsetUtf8 = std::strcmp(value, "utf-8") == 0;
  }
}

}  // namespace

EditorConfigRead readEditorConfig(const char* path, EditorConfig& settings, int& brokenLine) {
  settings = EditorConfig{};
  brokenLine = 0;
  char full[kPathSize];
  if (isAbsolutePath(path)) {
    if (std::strlen(path) >= sizeof full) return EditorConfigRead::kNotRead;
    std::strcpy(full, path);
  } else {
    if (!currentDirectory(full) || !joinPath(full, path)) return EditorConfigRead::kNotRead;
  }
  tidyPath(full);
  editorconfig_handle handle = editorconfig_handle_init();
  if (handle == nullptr) return EditorConfigRead::kNotRead;
  int result = editorconfig_parse(full, handle);
  if (result == 0) {
    bool indentIsTab = false;
    int count = editorconfig_handle_get_name_value_count(handle);
    for (int i = 0; i < count; ++i) {
      const char* name = nullptr;
      const char* value = nullptr;
      editorconfig_handle_get_name_value(handle, i, &name, &value);
      if (name != nullptr && value != nullptr) take(settings, name, value, indentIsTab);
    }
    // Waits for the end of the loop so that the order of the properties does not matter: for
    // indent_size "tab" widthOf gave 0, and a tab_width of "8" makes it 8 here.
    if (indentIsTab) settings.indentSize = settings.tabWidth;
  }
  editorconfig_handle_destroy(handle);
  if (result > 0 || result == EDITORCONFIG_PARSE_VERSION_TOO_NEW) {
    brokenLine = result > 0 ? result : 0;
    return EditorConfigRead::kBroken;
  }
  return result == 0 ? EditorConfigRead::kRead : EditorConfigRead::kNotRead;
}
