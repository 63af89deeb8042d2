/*
 * Hands listings and chosen names to the dialog and returns its results unchanged.
 */
#include "files/FileList.h"

#include "files/FileDialog.h"

int FileList::setPath(const char* pathOrPattern) { return dialog.listPath(pathOrPattern); }

int FileList::fileChosen(const char* name) { return dialog.choose(name); }
