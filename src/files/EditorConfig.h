#pragma once

#include <cstdint>

// What the .editorconfig files of a file's directory and those above it ask
// of that file, as far as the editor takes it. A field keeps its unset value
// (kUnset, 0, false) where no file gives it, or gives a value the editor
// does not take; insert_final_newline = false, charsets other than utf-8
// and end_of_line = cr (a lone CR is a character of its line here) ask
// nothing, so they stay unset too.
struct EditorConfig {
  enum class IndentStyle : uint8_t { kUnset, kTabs, kSpaces };
  enum class EndOfLine : uint8_t { kUnset, kLf, kCrLf };

  IndentStyle indentStyle = IndentStyle::kUnset;
  // Columns of an indent level ("tab" is the tab width); 0 unset.
  int32_t indentSize = 0;
  // Cells of a tab; 0 unset. The format's own default, indent_size where
  // only that is given, is already in it.
  int32_t tabWidth = 0;
  EndOfLine endOfLine = EndOfLine::kUnset;
  bool insertFinalNewline = false;
  bool trimTrailingWhitespace = false;
  bool charsetUtf8 = false;

  bool any() const {
    return indentStyle != IndentStyle::kUnset || indentSize != 0 || tabWidth != 0 ||
           endOfLine != EndOfLine::kUnset || insertFinalNewline || trimTrailingWhitespace || charsetUtf8;
  }
};

// Widths above this are not taken (a tab or an indent as wide as a window
// is no layout anyone asks for).
constexpr int32_t kMaxEditorConfigWidth = 32;

enum class EditorConfigRead : uint8_t {
  kRead,      // settings holds what the files say (perhaps nothing)
  kBroken,    // an .editorconfig is not in the format: settings are unset
  kNotRead,   // memory ran out, or the path is too long: settings are unset
};

// Reads the settings for the file at path, named as it was opened: a
// relative path is taken under the current directory, "." and ".." are
// taken out by their text, and links are not followed, so a link's own
// directory decides. On kBroken, brokenLine is the line the broken file
// goes wrong in (0 where the format's version is the matter).
EditorConfigRead readEditorConfig(const char* path, EditorConfig& settings, int& brokenLine);
