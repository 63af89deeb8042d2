#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "syntax/Syntax.h"

// Every syntax read from rule files (nanorc's syntax language), in the
// order read: where two syntaxes would take the same file, the one read
// first wins. Rules are translated when read, and compiled for a syntax
// when it is first prepared.
//
// A rule or command that cannot be used is left out, and the rest of its
// file kept; each such failure is noted once as "file:line: message", for
// the status line to show (takeFailure) and for tests to list (failure);
// the first hundred are kept.
// Running out of memory while reading leaves what was read so far, and is
// noted as a failure too.
//
// Not for use from more than one thread: a syntax shares one match buffer.
class SyntaxSet {
 public:
  SyntaxSet();
  ~SyntaxSet();
  SyntaxSet(const SyntaxSet&) = delete;
  SyntaxSet& operator=(const SyntaxSet&) = delete;

  // Reads the places syntaxDirectories names for this process, from the
  // environment and the program's own path.
  void loadStandardPlaces();
  // Reads every *.nanorc file of each directory in turn, in the order of
  // their names; a directory that does not exist is passed over quietly.
  void loadDirectories(const std::vector<std::string>& directories);
  // Reads one rule file; false (and a failure noted) when it cannot be read.
  bool loadFile(const char* path);
  // Reads rules from memory as if from a file of that name. Includes are
  // read relative to the working directory.
  void loadText(const char* name, const char* text, size_t length);
  // Whether `include` reads files (on by default); off, it is passed over.
  void allowIncludes(bool allowed) { includes = allowed; }

  int syntaxCount() const { return static_cast<int>(syntaxes.size()); }
  Syntax& syntax(int index) { return *syntaxes[static_cast<size_t>(index)]; }
  const Syntax& syntax(int index) const { return *syntaxes[static_cast<size_t>(index)]; }
  // The first syntax of that name; null when there is none.
  Syntax* find(const char* name);

  // The syntax of a file: the first whose file name expressions match path,
  // else the first whose header expressions match its first line; null
  // when none does. The syntaxes named "default" and "none" are never
  // chosen this way, so a file of no known type stays plain.
  Syntax* choose(const char* path, const char* firstLine, int firstLineLength);
  // Compiles the syntax's expressions for bytes or for UTF-8, once; the
  // rules that do not compile are noted and left out. false when memory ran
  // out (the syntax then colours nothing in that mode).
  bool prepare(Syntax& syntax, bool utf8);

  int failureCount() const { return static_cast<int>(failures.size()) + (outOfMemory ? 1 : 0); }
  // Failure index as "file:line: message" (the file as it was read).
  const char* failure(int index) const;
  // The oldest failure not yet taken; null when all have been.
  const char* takeFailure();

 private:
  struct Extension {
    std::string name;
    std::string command;
    int file;
    int line;
  };

  bool readFile(const char* path, int depth);
  void readText(int file, const char* text, size_t length, int depth);
  void readLine(int file, int line, const char* p, const char* end, Syntax*& current, int depth,
                bool extending);
  void include(int file, int line, const std::string& pattern, int depth);
  void applyExtensions();
  bool compile(const std::string& pattern, bool caseless, bool utf8, int file, int line, CompiledRegex& out);
  bool recognise(Syntax& syntax);
  bool matches(const std::vector<CompiledRegex>& codes, const char* text, size_t length);
  int fileNumber(const char* path);
  void fail(int file, int line, const char* message);
  // Notes a failure that is not a rule's ("path: message").
  void failText(const std::string& text);
  void noteOutOfMemory() { outOfMemory = true; }

  std::vector<std::unique_ptr<Syntax>> syntaxes;
  std::vector<std::string> files;  // the files read, by number
  std::vector<std::string> failures;
  std::vector<Extension> extensions;  // extendsyntax lines waiting for their syntax
  size_t taken = 0;                   // failures taken so far
  bool outOfMemory = false;
  bool outOfMemoryTaken = false;
  bool includes = true;
  void* matchData = nullptr;  // pcre2_match_data_8 of one pair, for choose
};

// The directories rule files are read from, first the one whose syntaxes
// win: the user's own (configHome/tiva/syntax, or home/.config/tiva/syntax
// when configHome is unset, empty or relative); TIVA's own, which is the
// source tree's syntax folder for a program in this build tree and
// PREFIX/share/tiva/syntax for one installed as PREFIX/bin/tiva; and
// /usr/share/nano, where nano keeps its own.
std::vector<std::string> syntaxDirectories(const char* configHome, const char* home, const char* executable);
