/*
 * Holds the key tables of the help and lays them out as lines of text. helpTables picks the tables
 * for a context; layOutHelp walks them, builds each line in one shared buffer and hands it to the
 * callback before building the next. The tables are constants with static storage, so pointers to
 * them stay valid for the whole run.
 */
#include "windows/KeyHelp.h"

#include <cstdio>
#include <cstring>

#include "windows/StatusLine.h"

namespace {

constexpr KeyRow kAnywhereRows[] = {
    {"F1", "help: the keys of the place you are in"},
    {"F10", "the menu"},
    {"Alt-X", "exit"},
    {"F2, F3", "save, open"},
    {"F5, F6, Alt-F6", "zoom, next window, previous window"},
    {"Alt-F3", "close the window or dialog"},
    {"Alt-F5", "the user screen"},
};

constexpr KeyRow kMenuRows[] = {
    {"F10, Esc", "enter, leave the menu"},     {"Alt-F, Alt-E, Alt-W", "open a menu directly"},
    {"Left, Right", "the menu beside"},        {"Up, Down", "the item above, below"},
    {"Enter, the highlighted letter", "pick"},
};

// A hex escape takes in every hex digit after it. \xB3 ends where it should because '>' is not
// one; a letter from A to F there would join the number.
constexpr KeyRow kMenuItemRows[] = {
    // The first menu's title as the PC character set writes it.
    {"\xB3><\xB3", "About, Date & time (clock in the menu bar), Shell command, Exit (Alt-X)"},
    {"File", "New, Open (F3), Save (F2), Save as"},
    {"Edit", "Cut (Ctrl-B K), Extract (Ctrl-B T), Paste (Ctrl-B G), Clipboard, Undo (Ctrl-Z), Redo (Ctrl-Y)"},
    {"Window", "Close (Alt-F3), Zoom (F5), Next (F6), Previous (Alt-F6), User screen (Alt-F5)"},
};

constexpr KeyRow kEditingRows[] = {
    {"arrows, Home, End, PgUp, PgDn", "move"},
    {"Ctrl-Left, Ctrl-Right", "a word left, right"},
    {"Ctrl-Home, Ctrl-End", "the start, the end of the text"},
    {"Shift with a move", "mark the block from where the move began"},
    {"Enter", "split the line"},
    {"Backspace, Del", "delete left of / at the cursor"},
    {"Tab", "a tab character"},
    {"Ins", "insert or typeover"},
    {"Ctrl-K", "delete the line"},
    {"Ctrl-U", "restore the last deleted line"},
    {"Ctrl-Z, Ctrl-Y", "undo the last change, redo it"},
};

// The rows give only the second key; the prefix stands in the heading of kBlockKeys.
constexpr KeyRow kBlockRows[] = {
    {"B, E", "mark the begin, the end"},
    {"H", "hide the block"},
    {"C, V, D", "copy here, move here, delete"},
    {"I, U", "indent, unindent"},
    {"K, T", "cut, extract (copy) to the clipboard"},
    {"G", "paste the clipboard's block"},
};

constexpr KeyRow kViewRows[] = {
    {"F, R", "find, find and replace"},       {"T, B", "top, bottom of the text"},
    {"L", "go to a line (its number)"},       {"D", "position display on or off"},
    {"I", "include a file at the cursor"},    {"K", "insert or typeover"},
    {"G", "half-window scrolling on or off"}, {"A", "auto-indent on or off"},
    {"N", "line numbers on or off"},
    {"H", "syntax colour on or off"},
};

// The first column names a place or topic, not a key. Neighbouring literals join into one text, so
// line breaks in the source do not show in the help.
constexpr KeyRow kDialogRows[] = {
    {"question box", "Y, N, C (Yes, No, Cancel)"},
    {"message box", "Enter, o or Esc"},
    {"file dialog",
     "type a path or pattern, Enter lists it; Tab, Ctrl-F: the list (Up, Down, Enter opens); Ctrl-T: the "
     "path "
     "field; Esc closes"},
    {"find / replace",
     "Tab between text and options, Space toggles an option, Enter starts; at a match Y goes on, N skips, C "
     "stops"},
    {"regular expressions",
     "Perl's syntax; \\1 to \\9 in the replacement put in the groups, \\0 the whole match"},
    {"any dialog", "Esc, Alt-F3 or the close box closes it without an answer"},
};

// N is deduced from the array, so an added row is counted without further change.
template <int N>
constexpr KeyTable table(const char* keys, const char* does, const KeyRow (&rows)[N]) {
  return {keys, does, rows, N};
}

// The texts are in the PC character set: one column a byte.
int columnsOf(const char* text) { return static_cast<int>(std::strlen(text)); }

// The bytes of text that fit in columns, cut at the last space that lets
// them fit; the whole rest when it fits, at least one byte otherwise.
int wrapPoint(const char* text, int columns) {
  int length = columnsOf(text);
  // An exhausted text gives 0 here, which leaves its column blank while the other one goes on.
  if (length <= columns) return length;
  // Starts at columns itself, since a space just past the last byte that fits is a good cut too.
  // "save, open" in 6 columns is cut at index 5, giving "save,"; the caller skips the space.
  for (int i = columns; i > 0; --i) {
    if (text[i] == ' ') return i;
  }
  // A word longer than the column is cut inside. The minimum of 1 keeps the caller's loop
  // advancing.
  return columns > 0 ? columns : 1;
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern first, so these
// definitions rely on the declarations in KeyHelp.h.
const KeyTable kAnywhereKeys = table("Key", "Anywhere", kAnywhereRows);
const KeyTable kMenuKeys = table("Key", "In the menu", kMenuRows);
const KeyTable kMenuItems = table("Menu", "Items (shortcut)", kMenuItemRows);
const KeyTable kEditingKeys = table("Key", "Does", kEditingRows);
const KeyTable kBlockKeys = table("Ctrl-B, then", "Block", kBlockRows);
const KeyTable kViewKeys = table("Ctrl-T, then", "Does", kViewRows);
const KeyTable kDialogKeys = table("Where", "Keys", kDialogRows);

// The editor fills the most slots, 4 of kMaxHelpTables; raise that constant before a context lists
// more than 5.
int helpTables(HelpContext context, const KeyTable* tables[kMaxHelpTables]) {
  int n = 0;
  switch (context) {
    case kHelpMenu:
      tables[n++] = &kMenuKeys;
      tables[n++] = &kMenuItems;
      break;
    case kHelpEditor:
      tables[n++] = &kEditingKeys;
      tables[n++] = &kBlockKeys;
      tables[n++] = &kViewKeys;
      break;
    case kHelpDialog:
      tables[n++] = &kDialogKeys;
      break;
    case kHelpDesktop:
      break;
  }
  // Added after the switch, so the count is at least 1, and for the desktop this is the only
  // table.
  tables[n++] = &kAnywhereKeys;
  return n;
}

bool layOutHelp(HelpContext context, const char* hint, int width, bool (*line)(void* data, const char* text),
                void* data) {
  char text[256];
  // Keeps a byte for the terminating zero: the hint loop below is bounded by width alone.
  if (width > static_cast<int>(sizeof text) - 1) width = static_cast<int>(sizeof text) - 1;
  if (hint != nullptr && hint[0] != 0) {
    // The hint without its highlight markers; a hint wider than the window
    // ends after its last key and label that fit whole (a key begins at
    // every other '|'). The wide screen's extra keys after a tab are not
    // part of it.
    int length = 0;
    int whole = 0;
    int bars = 0;
    for (const char* p = hint; *p != 0 && *p != kWideKeys && length < width; ++p) {
      // Odd bars open a key and even ones close it, so whole is the length of the text before the
      // latest key.
      if (*p == '|' && bars++ % 2 == 0) whole = length;
      if (*p != '|' && *p != '~' && *p != '&') text[length++] = *p;
    }
    int shown = 0;
    // Counts the full hint, because the loop above stops at width and cannot tell whether more
    // followed.
    for (const char* p = hint; *p != 0 && *p != kWideKeys; ++p) {
      if (*p != '|' && *p != '~' && *p != '&') ++shown;
    }
    bool cut = shown > width;
    // "|F1| Help |F10| Menu" at width 12 shows 16 characters, so it falls back to whole, 8, and
    // the trim leaves "F1 Help". With whole still 0 the text stays cut at width.
    if (cut && whole > 0) length = whole;
    while (length > 0 && text[length - 1] == ' ') --length;
    text[length] = 0;
    if (!line(data, text) || !line(data, "")) return false;
  }
  const KeyTable* tables[kMaxHelpTables];
  int count = helpTables(context, tables);
  for (int t = 0; t < count; ++t) {
    const KeyTable& table = *tables[t];
    int keysWidth = columnsOf(table.keysHeading);
    // Measured for each table separately, heading included, so the second column may start
    // elsewhere in the next table.
    for (int r = 0; r < table.count; ++r) {
      int columns = columnsOf(table.rows[r].keys);
      if (columns > keysWidth) keysWidth = columns;
    }
    // Keys too wide for half the window wrap like the rest.
    if (keysWidth > width / 2) keysWidth = width / 2;
    // The 4 are the two blanks before the keys and the two between the columns. For kBlockKeys at
    // width 60, keysWidth is 12 and doesWidth 44.
    int doesWidth = width - keysWidth - 4;
    std::snprintf(text, sizeof text, "%s: %s", table.keysHeading, table.doesHeading);
    if (!line(data, text)) return false;
    for (int r = 0; r < table.count; ++r) {
      const char* keys = table.rows[r].keys;
      const char* does = table.rows[r].does;
      // Both texts advance on their own, and the row ends when the longer one is used up.
      while (*keys != 0 || *does != 0) {
        int keysCut = wrapPoint(keys, keysWidth);
        int doesCut = wrapPoint(does, doesWidth);
        // Blanks that fill the keys column, so the second column lines up even beside an empty key
        // text.
        int pad = keysWidth - keysCut;
        std::snprintf(text, sizeof text, "  %.*s%*s  %.*s", keysCut, keys, pad, "", doesCut, does);
        // No blanks at the end of a line.
        for (size_t end = std::strlen(text); end > 0 && text[end - 1] == ' '; --end) text[end - 1] = 0;
        if (!line(data, text)) return false;
        keys += keysCut;
        does += doesCut;
        while (*keys == ' ') ++keys;
        while (*does == ' ') ++does;
      }
    }
    // A blank line separates topics; none follows the last.
    if (t + 1 < count && !line(data, "")) return false;
  }
  return true;
}
