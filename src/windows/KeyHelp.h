#pragma once

// The keys of each place in the program, as the help window (F1) lists them
// and as the user guide's tables write them: one table per topic, each row
// the keys and what they do. The guide's tables are checked against these,
// so the help, the guide and the program say the same.

struct KeyRow {
  const char* keys;
  const char* does;
};

struct KeyTable {
  const char* keysHeading;  // the heading of the table's first column
  const char* doesHeading;  // and of its second
  const KeyRow* rows;
  int count;
};

// The topics.
extern const KeyTable kAnywhereKeys;
extern const KeyTable kMenuKeys;
extern const KeyTable kMenuItems;
extern const KeyTable kEditingKeys;
extern const KeyTable kBlockKeys;
extern const KeyTable kViewKeys;
extern const KeyTable kDialogKeys;

// Where F1 was pressed; each place lists its own topics.
enum HelpContext {
  kHelpDesktop,
  kHelpMenu,
  kHelpEditor,
  kHelpDialog,
};

constexpr int kMaxHelpTables = 5;

// The topics of a place, most particular first; returns how many.
int helpTables(HelpContext context, const KeyTable* tables[kMaxHelpTables]);

// Lays out the help of a place as lines of at most width columns: the status
// line's hint (its markers left out), then each topic's rows, the keys in a
// column of their own and what they do wrapped beside them. Calls line for
// each line in order, with a text that lives until the next call; stops and
// returns false as soon as line does.
bool layOutHelp(HelpContext context, const char* hint, int width, bool (*line)(void* data, const char* text),
                void* data);
