/*
 * Reads rule files into Syntax objects, compiles their expressions when first needed and picks the
 * syntax for a text. Control runs from a load function through readFile and readText to readLine,
 * which adds to the current syntax and sets extendsyntax commands aside for applyExtensions at the
 * end of the load. choose compiles file name and header expressions through recognise; prepare
 * compiles the rules, for bytes or for UTF-8, before lines can be coloured. A bad line or
 * expression does not stop a load: it is noted in failures and reading goes on.
 */
#include "syntax/SyntaxSet.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <pcre2.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "syntax/RegexTranslation.h"

namespace {

// Rule files are small; anything larger is not one.
constexpr off_t kRuleFileMost = 4 << 20;
// Includes deeper than this are taken to be a loop.
constexpr int kIncludeDepthMost = 8;
// What a match may cost before it counts as none: a rule that backtracks
// without end must not stop the screen.
constexpr uint32_t kMatchLimit = 200000;
// The machine stack of compiled expressions grows as far as a line of
// kSyntaxLineLimit bytes needs, backtracking through every byte.
constexpr size_t kJitStackStart = 32 * 1024;
constexpr size_t kJitStackMost = 4 * 1024 * 1024;
// A constant, so that reporting the lack of memory needs no memory.
const char kOutOfMemory[] = "Not enough memory for the syntax rules";
// Failures noted at most: only the first is ever shown, and a file of bad
// lines must not fill memory (or take long to check each against the rest).
constexpr size_t kFailuresKept = 100;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

const char* skipBlanks(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  return p;
}

const char* wordEnd(const char* p, const char* end) {
  while (p < end && !isBlank(*p)) ++p;
  return p;
}

bool is(const char* p, const char* end, const char* word) {
  size_t length = std::strlen(word);
  return static_cast<size_t>(end - p) == length && std::memcmp(p, word, length) == 0;
}

bool startsWith(const char* p, const char* end, const char* word) {
  size_t length = std::strlen(word);
  return static_cast<size_t>(end - p) >= length && std::memcmp(p, word, length) == 0;
}

// A quoted string at p: it ends at the first quote that a blank or the
// line's end follows, so a quote inside needs no escape. false when p holds
// no quote or the string does not end.
bool quoted(const char*& p, const char* end, std::string& out) {
  // p moves only on success. From "a"b" "c" the first call takes a"b, since a b and not a blank
  // follows the middle quote, and leaves p at the blank before "c".
  if (p >= end || *p != '"') return false;
  for (const char* q = p + 1; q < end; ++q) {
    if (*q == '"' && (q + 1 == end || isBlank(q[1]))) {
      out.assign(p + 1, q);
      p = q + 1;
      return true;
    }
  }
  return false;
}

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // A bare name lies in the current directory, and /x lies in /, where cutting at the slash would
  // leave nothing.
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The installation prefix of a program installed as PREFIX/bin/NAME:
// empty for /bin/NAME.
std::string prefixOf(const char* executable) {
  // /usr/bin/NAME gives /usr/bin, then /usr. The root becomes empty so that adding /share does not
  // start with two slashes.
  std::string prefix = directoryOf(directoryOf(executable));
  return prefix == "/" ? "" : prefix;
}

}  // namespace

// The order decides between syntaxes: choose and find take the first that fits, so the user's own
// directory comes before the program's, and the system's comes last. A configHome that is not an
// absolute path is passed over in favour of home.
std::vector<std::string> syntaxDirectories(const char* configHome, const char* home, const char* executable) {
  std::vector<std::string> directories;
  if (configHome != nullptr && configHome[0] == '/')
    directories.push_back(std::string(configHome) + "/tiva/syntax");
  else if (home != nullptr && home[0] != 0)
    directories.push_back(std::string(home) + "/.config/tiva/syntax");
  if (executable != nullptr && executable[0] == '/') {
    // The slash at the end keeps a directory whose name merely begins like the build directory's
    // from matching.
    const char build[] = TIVA_BUILD_DIR "/";
    if (std::strncmp(executable, build, sizeof build - 1) == 0)
      directories.push_back(TIVA_SOURCE_SYNTAX_DIR);
    else
      directories.push_back(prefixOf(executable) + "/share/tiva/syntax");
  }
  directories.push_back("/usr/share/nano");
  return directories;
}

SyntaxSet::SyntaxSet() = default;

SyntaxSet::~SyntaxSet() { pcre2_match_data_free(static_cast<pcre2_match_data*>(matchData)); }

void SyntaxSet::loadStandardPlaces() {
  char executable[4096];
  // readlink writes no terminator, hence the byte held back. A failure leaves an empty string,
  // which syntaxDirectories skips because it does not begin with a slash.
  ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
  executable[length > 0 ? length : 0] = 0;
  try {
    loadDirectories(syntaxDirectories(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), executable));
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
  }
}

void SyntaxSet::loadDirectories(const std::vector<std::string>& directories) {
  try {
    for (const std::string& directory : directories) {
      DIR* dir = opendir(directory.c_str());
      // A directory that cannot be opened is passed over without a failure, since not all of the
      // places need exist.
      if (dir == nullptr) continue;
      std::vector<std::string> names;
      try {
        while (dirent* entry = readdir(dir)) {
          size_t length = std::strlen(entry->d_name);
          // .nanorc is 7 bytes, so a file with nothing before the suffix is left out.
          if (length > 7 && std::strcmp(entry->d_name + length - 7, ".nanorc") == 0)
            names.push_back(entry->d_name);
        }
      } catch (const std::bad_alloc&) {
        closedir(dir);
        throw;
      }
      closedir(dir);
      // readdir gives no fixed order. Sorting makes the order of the syntaxes, and so the choice
      // between two that fit, the same on each run.
      std::sort(names.begin(), names.end());
      for (const std::string& name : names) readFile((directory + "/" + name).c_str(), 0);
    }
    // Done after the last directory, so that an extendsyntax may name a syntax read later than
    // itself.
    applyExtensions();
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
  }
}

// The result tells whether the file could be read, not whether its rules were valid; bad rules are
// found in the failures.
bool SyntaxSet::loadFile(const char* path) {
  try {
    bool read = readFile(path, 0);
    applyExtensions();
    return read;
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
    return false;
  }
}

void SyntaxSet::loadText(const char* name, const char* text, size_t length) {
  try {
    // The name stands in messages, and if it holds a slash its directory is the base for relative
    // includes.
    readText(fileNumber(name), text, length, 0);
    applyExtensions();
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
  }
}

int SyntaxSet::fileNumber(const char* path) {
  files.push_back(path);
  return static_cast<int>(files.size()) - 1;
}

bool SyntaxSet::readFile(const char* path, int depth) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the test for a regular
  // file then turns it away.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kRuleFileMost) {
    // Saved before close, which may change errno.
    int error = errno;
    bool regular = fd >= 0 && S_ISREG(status.st_mode);
    if (fd >= 0) close(fd);
    failText(std::string(path) + ": " +
             (fd < 0    ? std::strerror(error)
              : regular ? "too large for a rule file"
                        : "not a regular file"));
    return false;
  }
  std::string bytes;
  try {
    bytes.resize(static_cast<size_t>(status.st_size));
  } catch (const std::bad_alloc&) {
    close(fd);
    throw;
  }
  size_t have = 0;
  while (have < bytes.size()) {
    ssize_t got = read(fd, &bytes[have], bytes.size() - have);
    if (got < 0 && errno == EINTR) continue;
    // A read error, or a file that has shrunk since fstat, ends the reading; what was read so far
    // is still used.
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  close(fd);
  bytes.resize(have);
  readText(fileNumber(path), bytes.data(), bytes.size(), depth);
  return true;
}

void SyntaxSet::readText(int file, const char* text, size_t length, int depth) {
  // The current syntax is local to one text, so a file's color lines cannot attach to a syntax
  // begun in another, and an included file does not disturb the one including it.
  Syntax* current = nullptr;
  const char* end = text + length;
  int line = 0;
  for (const char* p = text; p < end;) {
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    // The last line may lack its newline.
    if (lineEnd == nullptr) lineEnd = end;
    const char* next = lineEnd < end ? lineEnd + 1 : end;
    if (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
    readLine(file, ++line, p, lineEnd, current, depth, false);
    p = next;
  }
}

// Carries out one command line. current is the syntax that header and color add to; syntax sets it
// and include clears it. With extending set, for the command of an extendsyntax, the commands
// syntax, include and extendsyntax fall through to the message for unknown ones.
void SyntaxSet::readLine(int file, int line, const char* p, const char* end, Syntax*& current, int depth,
                         bool extending) {
  p = skipBlanks(p, end);
  if (p == end || *p == '#') return;
  const char* commandEnd = wordEnd(p, end);
  const char* command = p;
  p = skipBlanks(commandEnd, end);
  std::string regex;
  // The quoted expressions that end a command, translated, into list.
  auto expressions = [&](std::vector<SyntaxPattern>& list, bool atLeastOne) {
    bool any = false;
    while (p < end) {
      if (!quoted(p, end, regex)) {
        // Without a closing quote there is no telling where the next expression begins, so the
        // rest of the line is given up. An empty or untranslatable expression loses only itself.
        fail(file, line, "Regex strings must begin and end with a \" character");
        return;
      }
      p = skipBlanks(p, end);
      SyntaxPattern pattern;
      const char* error = nullptr;
      if (regex.empty()) {
        fail(file, line, "Empty regex string");
      } else if (!translateRegex(regex.data(), regex.size(), pattern.pattern, &error)) {
        fail(file, line, error);
      } else {
        pattern.file = file;
        pattern.line = line;
        list.push_back(std::move(pattern));
      }
      // Set for a bad expression too, which has its own message and should not also be called
      // missing.
      any = true;
    }
    if (atLeastOne && !any) fail(file, line, "Missing regex string");
  };

  if (is(command, commandEnd, "syntax") && !extending) {
    // Cleared first, so that if this command fails the color lines after it are refused instead of
    // joining the previous syntax.
    current = nullptr;
    const char* nameEnd = wordEnd(p, end);
    std::string name(p, nameEnd);
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (name.empty()) {
      fail(file, line, "Missing syntax name");
      return;
    }
    auto made = std::make_unique<Syntax>();
    made->syntaxName = name;
    made->file = file;
    made->line = line;
    p = skipBlanks(nameEnd, end);
    // A syntax without file name expressions is allowed; it can still be recognised by its
    // headers.
    expressions(made->names, false);
    syntaxes.push_back(std::move(made));
    // The object is held by pointer, so current stays good when syntaxes grows.
    current = syntaxes.back().get();
  } else if (is(command, commandEnd, "header")) {
    if (current == nullptr) return fail(file, line, "A header command requires a syntax command");
    expressions(current->headers, true);
  } else if (is(command, commandEnd, "color") || is(command, commandEnd, "icolor")) {
    if (current == nullptr) return fail(file, line, "A color command requires a syntax command");
    const char* colorEnd = wordEnd(p, end);
    std::string word(p, colorEnd);
    // One rule is filled again and copied for each expression on the line: a red line with "a" and
    // "b" adds two red rules, and single expressions and start/end pairs may be mixed.
    SyntaxRule rule;
    char message[160];
    if (!parseSyntaxColor(word.c_str(), rule.color, message, sizeof message))
      return fail(file, line, message);
    rule.caseless = command[0] == 'i';
    rule.file = file;
    rule.line = line;
    p = skipBlanks(colorEnd, end);
    if (p == end) return fail(file, line, "Missing regex string after color command");
    while (p < end) {
      const char* error = nullptr;
      rule.region = startsWith(p, end, "start=");
      if (rule.region) {
        p += 6;
        std::string endRegex;
        if (!quoted(p, end, regex))
          return fail(file, line, "Regex strings must begin and end with a \" character");
        p = skipBlanks(p, end);
        if (!startsWith(p, end, "end="))
          return fail(file, line, "\"start=\" requires a corresponding \"end=\"");
        p += 4;
        if (!quoted(p, end, endRegex))
          return fail(file, line, "Regex strings must begin and end with a \" character");
        p = skipBlanks(p, end);
        if (regex.empty() || endRegex.empty()) {
          fail(file, line, "Empty regex string");
        } else if (!translateRegex(regex.data(), regex.size(), rule.start, &error) ||
                   !translateRegex(endRegex.data(), endRegex.size(), rule.end, &error)) {
          fail(file, line, error);
        } else if (current->regions == kSyntaxRegionMost) {
          fail(file, line, "More than 64 start/end rules in one syntax: this one is left out");
        } else {
          // A bit is taken only when the rule is kept, so the bits run from 0 without gaps. The
          // limit tested above keeps the shift by regionBit within the 64 bits of the state.
          rule.regionBit = current->regions++;
          current->rules.push_back(rule);
        }
        continue;
      }
      if (!quoted(p, end, regex))
        return fail(file, line, "Regex strings must begin and end with a \" character");
      p = skipBlanks(p, end);
      // Clears what a start/end pair earlier on the line may have left in the shared rule.
      rule.end.clear();
      rule.regionBit = -1;
      if (regex.empty()) {
        fail(file, line, "Empty regex string");
      } else if (!translateRegex(regex.data(), regex.size(), rule.start, &error)) {
        fail(file, line, error);
      } else {
        current->rules.push_back(rule);
      }
    }
  } else if (is(command, commandEnd, "include") && !extending) {
    // An include ends the current syntax: a color line after it needs a new syntax command.
    current = nullptr;
    if (!quoted(p, end, regex)) return fail(file, line, "The file name after include must be quoted");
    // With includes off the line is still checked for its quotes, then has no effect.
    if (includes) include(file, line, regex, depth);
  } else if (is(command, commandEnd, "extendsyntax") && !extending) {
    const char* nameEnd = wordEnd(p, end);
    // The rest of the line is kept unread, with its place, so that a failure found when it is
    // carried out still points to this line.
    Extension extension{std::string(p, nameEnd), std::string(skipBlanks(nameEnd, end), end), file, line};
    if (extension.name.empty() || extension.command.empty())
      return fail(file, line, "Missing syntax name or command after extendsyntax");
    extensions.push_back(std::move(extension));
  } else if (is(command, commandEnd, "magic") || is(command, commandEnd, "linter") ||
             is(command, commandEnd, "formatter") || is(command, commandEnd, "comment") ||
             is(command, commandEnd, "tabgives") || is(command, commandEnd, "set") ||
             is(command, commandEnd, "unset") || is(command, commandEnd, "bind") ||
             is(command, commandEnd, "unbind")) {
    // What the colours do not need: passed over.
  } else {
    std::string message = "Command \"" + std::string(command, commandEnd) + "\" not understood";
    fail(file, line, message.c_str());
  }
}

void SyntaxSet::include(int file, int line, const std::string& pattern, int depth) {
  // A file loaded directly has depth 0 and each include adds 1, so a file at depth 8 can be read
  // but can include nothing.
  if (depth >= kIncludeDepthMost) return fail(file, line, "Includes nested too deeply");
  // A leading ~ is replaced by HOME, the slash after it being kept. Another relative path is taken
  // from the including file's directory, not the program's current one, when that file's name has
  // a slash.
  std::string path = pattern;
  const char* home = std::getenv("HOME");
  if (path.compare(0, 2, "~/") == 0 && home != nullptr)
    path = home + path.substr(1);
  else if (!path.empty() && path[0] != '/' && file >= 0 &&
           files[static_cast<size_t>(file)].find('/') != std::string::npos)
    path = directoryOf(files[static_cast<size_t>(file)]) + "/" + path;
  glob_t found;
  // The name may be a pattern that stands for several files; each is read one level deeper.
  int result = glob(path.c_str(), 0, nullptr, &found);
  if (result == GLOB_NOSPACE) {
    globfree(&found);
    throw std::bad_alloc();
  }
  // A pattern that matches no file is not a failure.
  if (result != 0) {
    globfree(&found);
    return;
  }
  try {
    for (size_t i = 0; i < found.gl_pathc; ++i) readFile(found.gl_pathv[i], depth + 1);
  } catch (const std::bad_alloc&) {
    globfree(&found);
    throw;
  }
  globfree(&found);
}

void SyntaxSet::applyExtensions() {
  std::vector<Extension> pending;
  // Taken out before the loop, so each extension is tried once: one whose syntax is not there is
  // reported and not kept for a later load.
  pending.swap(extensions);
  for (const Extension& extension : pending) {
    Syntax* target = find(extension.name.c_str());
    if (target == nullptr) {
      std::string message = "No syntax \"" + extension.name + "\" to extend";
      fail(extension.file, extension.line, message.c_str());
      continue;
    }
    const char* p = extension.command.data();
    // target is passed by reference, but the commands that change it are off while extending, so
    // it still points to the syntax afterwards.
    readLine(extension.file, extension.line, p, p + extension.command.size(), target, 0, true);
    // A syntax already compiled keeps the expressions it has and compiles
    // the new ones when it is next prepared; until then it colours nothing.
    target->modes[0].prepared = target->modes[1].prepared = false;
    // The extension may have added a header expression, which recognise must still compile.
    target->recognisable = false;
  }
}

Syntax* SyntaxSet::find(const char* name) {
  // Of several syntaxes with one name the first loaded is found, so that is the one extended.
  for (auto& syntax : syntaxes) {
    if (syntax->syntaxName == name) return syntax.get();
  }
  return nullptr;
}

// Notes a failure as path:12: message. file must be a number given by fileNumber.
void SyntaxSet::fail(int file, int line, const char* message) {
  if (failures.size() >= kFailuresKept) return;
  try {
    std::string text = files[static_cast<size_t>(file)] + ":" + std::to_string(line) + ": " + message;
    // A rule compiled for bytes and for UTF-8 fails once.
    if (std::find(failures.begin(), failures.end(), text) == failures.end())
      failures.push_back(std::move(text));
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
  }
}

// For failures that belong to a whole file and have no line.
void SyntaxSet::failText(const std::string& text) {
  if (failures.size() >= kFailuresKept) return;
  try {
    failures.push_back(text);
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
  }
}

const char* SyntaxSet::failure(int index) const {
  if (index >= 0 && static_cast<size_t>(index) < failures.size())
    return failures[static_cast<size_t>(index)].c_str();
  // The lack of memory takes the index after the last failure: with 3 noted, 3 gives its message
  // and 4 gives null.
  return outOfMemory && static_cast<size_t>(index) == failures.size() ? kOutOfMemory : nullptr;
}

// Hands out each failure once, in order, and the lack of memory after them. The text belongs to
// failures, so it should be used before another failure is noted.
const char* SyntaxSet::takeFailure() {
  if (taken < failures.size()) return failures[taken++].c_str();
  if (outOfMemory && !outOfMemoryTaken) {
    outOfMemoryTaken = true;
    return kOutOfMemory;
  }
  return nullptr;
}

// out must hold no expression, since its code is overwritten without being freed; the callers test
// for null first. On false, out is left as it was.
bool SyntaxSet::compile(const std::string& pattern, bool caseless, bool utf8, int file, int line,
                        CompiledRegex& out) {
  // $ is to match at the very end alone, where PCRE2 by default also lets it match before a final
  // newline.
  uint32_t options = PCRE2_DOLLAR_ENDONLY;
  if (caseless) options |= PCRE2_CASELESS;
  // MATCH_INVALID_UTF lets text with stray bytes be searched instead of refused with an error, and
  // UCP makes \w and the like go by Unicode properties.
  if (utf8) options |= PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                   &errorCode, &errorOffset, nullptr);
  if (code == nullptr) {
    if (errorCode == PCRE2_ERROR_HEAPLIMIT || errorCode == PCRE2_ERROR_NOMEMORY) {
      noteOutOfMemory();
      return false;
    }
    PCRE2_UCHAR text[120];
    if (pcre2_get_error_message(errorCode, text, sizeof text) < 0)
      std::strcpy(reinterpret_cast<char*>(text), "?");
    fail(file, line, reinterpret_cast<const char*>(text));
    return false;
  }
  // Without machine code (no memory for it, or no JIT on this machine) the
  // interpreter gives the same matches.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  // From here out owns the code and frees it.
  out.code = code;
  // The library knows a byte every match starts with, or one every match
  // holds further on; without case either may be matched in its other
  // case, so only a rule that keeps case uses it.
  out.required = -1;
  // A type of 1 means that such a byte is known. foo[0-9] gives f, its first byte; (a|b)c has no
  // single first byte but gives c. Where neither is known, required stays -1 and find calls the
  // matcher each time.
  uint32_t type = 0;
  uint32_t unit = 0;
  if (!caseless) {
    if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0)
      out.required = static_cast<int>(unit);
    else if (pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &type) == 0 && type == 1 &&
             pcre2_pattern_info(code, PCRE2_INFO_LASTCODEUNIT, &unit) == 0)
      out.required = static_cast<int>(unit);
  }
  return true;
}

// Compiles what the mode still lacks and may be called before each use, since a prepared mode
// returns at once. False means that memory ran out, not that a rule was bad.
bool SyntaxSet::prepare(Syntax& syntax, bool utf8) {
  Syntax::Mode& mode = syntax.modes[utf8];
  if (mode.prepared) return true;
  try {
    // Growing keeps the expressions already compiled, so after an extension the loop below fills
    // only the null entries. One that failed before is tried again, and fail drops its repeated
    // message.
    mode.starts.resize(syntax.rules.size());
    mode.ends.resize(syntax.rules.size());
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
    return false;
  }
  // One pair is enough, as only the whole match is used. pcre2_match then returns 0 for a matching
  // expression that has groups, so a result of 0 must count as a match.
  if (mode.matchData == nullptr) mode.matchData = pcre2_match_data_create(1, nullptr);
  if (mode.matchData == nullptr) {
    noteOutOfMemory();
    return false;
  }
  if (mode.matchContext == nullptr) {
    // Without a context the library's own, higher, limits hold, and its
    // small machine stack: a string of a few thousand bytes then matches
    // nothing.
    auto* context = pcre2_match_context_create(nullptr);
    if (context != nullptr) {
      pcre2_set_match_limit(context, kMatchLimit);
      auto* stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMost, nullptr);
      if (stack != nullptr) pcre2_jit_stack_assign(context, nullptr, stack);
      // The context does not own the stack, so it is kept here for ~Syntax to free.
      mode.jitStack = stack;
    }
    mode.matchContext = context;
  }
  // Both are built anew: after an extension this runs a second time, and adding to the old list
  // would enter each region twice.
  mode.live = 0;
  mode.regionRuleCount = 0;
  for (size_t r = 0; r < syntax.rules.size(); ++r) {
    const SyntaxRule& rule = syntax.rules[r];
    if (mode.starts[r].code == nullptr)
      compile(rule.start, rule.caseless, utf8, rule.file, rule.line, mode.starts[r]);
    if (rule.region && mode.ends[r].code == nullptr)
      compile(rule.end, rule.caseless, utf8, rule.file, rule.line, mode.ends[r]);
    // A region needs both halves. With one missing its bit stays out of live, and the state never
    // shows it open.
    if (rule.region && mode.starts[r].code != nullptr && mode.ends[r].code != nullptr) {
      mode.live |= SyntaxState{1} << rule.regionBit;
      // This cannot overflow: readLine stops at kSyntaxRegionMost regions in a syntax.
      mode.regionRules[mode.regionRuleCount++] = static_cast<uint32_t>(r);
    }
  }
  // Set even when some rules failed. They stay null and match nothing, and are not compiled again
  // at each call.
  mode.prepared = true;
  return true;
}

// Uses the set's own match data, which choose must have made before. Matches run under the
// library's default limits, not those that prepare sets.
bool SyntaxSet::matches(const std::vector<CompiledRegex>& codes, const char* text, size_t length) {
  for (const CompiledRegex& regex : codes) {
    if (regex.code == nullptr) continue;
    int result = pcre2_match(static_cast<pcre2_code*>(regex.code), reinterpret_cast<PCRE2_SPTR>(text), length,
                             0, 0, static_cast<pcre2_match_data*>(matchData), nullptr);
    if (result >= 0) return true;
  }
  return false;
}

// Compiles the file name and header expressions on first need. As in prepare, an expression that
// fails stays null and does not make the result false.
bool SyntaxSet::recognise(Syntax& syntax) {
  if (syntax.recognisable) return true;
  try {
    syntax.nameCodes.resize(syntax.names.size());
    syntax.headerCodes.resize(syntax.headers.size());
  } catch (const std::bad_alloc&) {
    noteOutOfMemory();
    return false;
  }
  for (size_t i = 0; i < syntax.names.size(); ++i) {
    const SyntaxPattern& name = syntax.names[i];
    if (syntax.nameCodes[i].code == nullptr)
      compile(name.pattern, false, false, name.file, name.line, syntax.nameCodes[i]);
  }
  for (size_t i = 0; i < syntax.headers.size(); ++i) {
    const SyntaxPattern& header = syntax.headers[i];
    if (syntax.headerCodes[i].code == nullptr)
      compile(header.pattern, false, false, header.file, header.line, syntax.headerCodes[i]);
  }
  syntax.recognisable = true;
  return true;
}

// Goes through the syntaxes twice, so that a match of the file name in any of them beats a match
// of the first line. Within each pass the first loaded wins. Null means that none fits or that
// memory ran out.
Syntax* SyntaxSet::choose(const char* path, const char* firstLine, int firstLineLength) {
  if (matchData == nullptr) matchData = pcre2_match_data_create(1, nullptr);
  if (matchData == nullptr) {
    noteOutOfMemory();
    return nullptr;
  }
  // Syntaxes of these two names are never picked by matching, whatever expressions they have.
  auto chosen = [](const Syntax& syntax) {
    return syntax.syntaxName != "default" && syntax.syntaxName != "none";
  };
  for (auto& syntax : syntaxes) {
    if (chosen(*syntax) && recognise(*syntax) && path != nullptr &&
        matches(syntax->nameCodes, path, std::strlen(path)))
      return syntax.get();
  }
  if (firstLine == nullptr || firstLineLength <= 0) return nullptr;
  // A very long first line is matched by its first kSyntaxLineLimit bytes alone.
  size_t length = static_cast<size_t>(std::min(firstLineLength, kSyntaxLineLimit));
  for (auto& syntax : syntaxes) {
    if (chosen(*syntax) && recognise(*syntax) && matches(syntax->headerCodes, firstLine, length))
      return syntax.get();
  }
  return nullptr;
}
