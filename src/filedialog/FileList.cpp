/*
 * Sends the list's own listings to the dialog, whose listPath comes back through listOnly, so
 * setPath does not call itself.
 */
#include "filedialog/FileList.h"

#include "filedialog/FileDialog.h"
#include "windows/StatusLine.h"

int FileList::setPath(const char* pathOrPattern) { return dialog.listPath(pathOrPattern); }

int FileList::fileChosen(const char* name) { return dialog.choose(name); }

int FileList::showHint(const char* hint) { return pushStatus(hint); }

void FileList::hideHint() { popStatus(); }
