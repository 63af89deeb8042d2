#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ConsoleFixture.h"
#include "LineTexts.h"
#include "OpenWindows.h"
#include "PrivateMount.h"
#include "ScratchDirectory.h"
#include "ScreenPicture.h"
#include "core/EventQueue.h"
#include "core/Messages.h"
#include "editing/Editor.h"
#include "editwin/FileWindow.h"
#include "filedialog/FileDialog.h"
#include "platform/KeyWords.h"
#include "text/LineBuffer.h"
#include "windows/Window.h"

namespace {

constexpr uid_t kNobody = 65534;

class FileWindowTest : public ConsoleFixture, public ScratchDirectory {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    chmod(root.c_str(), 0777);  // an unprivileged child works in it too
    ASSERT_NE(getcwd(previousDirectory, sizeof previousDirectory), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
  }

  void TearDown() override {
    // Whatever is still open (windows, question and message boxes) goes.
    closeOpenWindows();
    EXPECT_EQ(windowRing.editWindowList, nullptr);
    EXPECT_EQ(chdir(previousDirectory), 0);
    ConsoleFixture::TearDown();
  }

  bool exists(const std::string& name) { return access(path(name).c_str(), F_OK) == 0; }

  FileWindow* load(const std::string& name) {
    FileWindow* w = new FileWindow;
    EXPECT_TRUE(w->loadFile(path(name).c_str()));
    return w;
  }

  // Runs the loop until the queue is empty; returns the events it took, in
  // order.
  std::vector<Event> run() {
    std::vector<Event> seen;
    for (int i = 0; i < 200 && pendingEvents() > 0; ++i) {
      fetchEvent(dispatch.currentEvent);
      seen.push_back(dispatch.currentEvent);
      dispatchCurrentEvent();
    }
    return seen;
  }
  // Types a text into the current window.
  void type(const char* text) {
    for (const char* c = text; *c != 0; ++c) {
      postOrDrop(evKey, printableKey(static_cast<uint8_t>(*c)), uintptr_t{0});
      run();
    }
  }
  std::vector<Event> post(int16_t code, uint16_t value, const void* param) {
    postOrDrop(code, value, param);
    return run();
  }
  // Presses a key of the box on top: y, n or c answer a question.
  std::vector<Event> press(char letter) { return post(evKey, printableKey(letter), nullptr); }
  // The name chosen in the Save As dialog, given to the window.
  std::vector<Event> saveAs(FileWindow* w, const std::string& name) {
    w->saveAs(name.c_str());
    return run();
  }

  bool onScreen(const std::string& text) {
    return picture(console, 0, 0, rightColumn(), bottomRow()).find(text) != std::string::npos;
  }

  // Runs body in a child process, as nobody when asked, and returns its
  // result (0 to 255, or -1 when the child did not end normally).
  static int inChild(bool unprivileged, const std::function<int()>& body) {
    pid_t child = fork();
    if (child == 0) {
      if (unprivileged && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(255);
      _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  char previousDirectory[4096] = {};
};

struct Seen {
  int16_t code;
  uint16_t value;
};

std::vector<Seen> codes(const std::vector<Event>& events, std::initializer_list<int16_t> wanted) {
  std::vector<Seen> out;
  for (const Event& e : events) {
    for (int16_t code : wanted) {
      if (e.code == code) out.push_back({e.code, e.value});
    }
  }
  return out;
}

bool operator==(const Seen& a, const Seen& b) { return a.code == b.code && a.value == b.value; }
std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "{" << s.code << "," << s.value << "}";
}

// The error messages among the events, in order.
std::vector<std::string> errors(const std::vector<Event>& events) {
  std::vector<std::string> texts;
  for (const Event& e : events) {
    if (e.code == evError) texts.push_back(paramAs<const char>(e.param));
  }
  return texts;
}

// With error, the event's value must be its number too.
bool hasError(const std::vector<Event>& events, const char* text, FileError error = FileError::kNone) {
  for (const Event& e : events) {
    if (e.code == evError && std::strcmp(paramAs<const char>(e.param), text) == 0 &&
        (error == FileError::kNone || e.value == errorNumber(error))) {
      return true;
    }
  }
  return false;
}

mode_t permissionsOf(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A text that cannot be read opens no window; the message says why.
TEST_F(FileWindowTest, LoadFailures) {
  mkdir(path("dir").c_str(), 0755);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  const std::pair<const char*, const char*> notFiles[] = {{"dir", kIsADirectory}, {"fifo", kNotARegularFile}};
  for (const auto& [name, message] : notFiles) {
    FileWindow* w = new FileWindow;
    EXPECT_FALSE(w->loadFile(path(name).c_str())) << name;
    EXPECT_EQ(errors(run()), std::vector<std::string>{message}) << name;
    delete w;
  }
  FileWindow* w;

  write("long.txt", "one\ntwo\nthree\n");
  w = new FileWindow;
  setLineAllocationLimit(1);
  EXPECT_FALSE(w->loadFile(path("long.txt").c_str()));
  setLineAllocationLimit(-1);
  EXPECT_EQ(errors(run()), std::vector<std::string>{kOutOfMemory});
  delete w;
}

// Without memory for the close question the close is refused, and said so.
TEST_F(FileWindowTest, CloseQuestionWithoutMemory) {
  write("m.txt", "m\n");
  FileWindow* w = load("m.txt");
  run();
  type("x");
  FailingAllocator::failNext();
  int result = w->closeRequest();
  FailingAllocator::reset();
  EXPECT_EQ(result, 0);
  std::vector<Event> events = run();
  EXPECT_EQ(errors(events), std::vector<std::string>{kOutOfMemory});
  EXPECT_EQ(codes(events, {evWindow}), (std::vector<Seen>{{evWindow, wvCloseRefused}}));
  EXPECT_EQ(w->modified, 1);
}

// Open, edit, save: the old file goes to its backup byte for byte (LF line
// ends stay LF there), the text is written in CR LF, and the window is
// unmodified again. The backup's name is the file's with ".BAK" appended,
// and a BAK file is not backed up onto itself.
TEST_F(FileWindowTest, SaveMakesTheBackup) {
  struct Case {
    const char* name;
    const char* backup;  // null: no backup
  };
  const Case cases[] = {
      {"LETTER.TXT", "LETTER.TXT.BAK"},
      {"README", "README.BAK"},
      {".profile", ".profile.BAK"},
      {"OLD.BAK", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(c.name, "old\nline\n");
    FileWindow* w = load(c.name);
    EXPECT_TRUE(errors(run()).empty());
    EXPECT_EQ(w->modified, 0);
    EXPECT_EQ(w->origin, kOriginFile);
    type("new ");
    EXPECT_EQ(w->modified, 1);
    std::vector<Event> events = post(evSave, 0, w->self);
    EXPECT_TRUE(errors(events).empty());
    EXPECT_EQ(w->modified, 0);
    EXPECT_EQ(read(c.name), "new old\nline\n");
    if (c.backup != nullptr) {
      EXPECT_EQ(read(c.backup), "old\nline\n");
    }
    w->close();
    delete w;
  }
  EXPECT_FALSE(exists("OLD.BAK.BAK"));
  EXPECT_FALSE(exists(".BAK"));
}

// A file without write permission loads with a warning; a missing name gives
// an empty window that F2 writes at once, without a question.
TEST_F(FileWindowTest, ReadOnlyAndMissingFiles) {
  write("ro.txt", "text\n");
  chmod(path("ro.txt").c_str(), 0444);
  FileWindow* w = load("ro.txt");
  EXPECT_EQ(errors(run()), std::vector<std::string>{kReadOnlyWarning});
  EXPECT_EQ(w->lineCount(), 2);
  w->close();
  delete w;

  w = load("new.txt");
  EXPECT_TRUE(errors(run()).empty());
  EXPECT_EQ(w->origin, kOriginNewName);
  EXPECT_STREQ(w->fileName, path("new.txt").c_str());
  type("hello");
  std::vector<Event> events = post(evSave, 0, w->self);
  EXPECT_TRUE(errors(events).empty());
  EXPECT_EQ(read("new.txt"), "hello");
  EXPECT_EQ(w->modified, 0);
  w->close();
  delete w;
}

// Another program rewrites the file within the same second, keeping its
// size: F2 asks, No shows the advice and writes nothing, Yes writes. A file
// that was deleted meanwhile is asked about as deleted: No writes nothing,
// Yes writes it again.
TEST_F(FileWindowTest, ForeignChange) {
  write("f.txt", "aaaa\n");
  FileWindow* w = load("f.txt");
  run();
  type("x");
  write("f.txt", "bbbb\n");

  post(evSave, 0, w->self);
  EXPECT_TRUE(onScreen("was recently modified by a foreign process."));
  press('n');
  EXPECT_TRUE(onScreen("The recommended action in this case is to save"));
  EXPECT_EQ(read("f.txt"), "bbbb\n");
  EXPECT_EQ(w->modified, 1);
  press('o');  // closes the advice

  post(evSave, 0, w->self);
  EXPECT_TRUE(onScreen("was recently modified by a foreign process."));
  press('c');
  EXPECT_EQ(read("f.txt"), "bbbb\n");

  post(evSave, 0, w->self);
  press('y');
  EXPECT_EQ(read("f.txt"), "xaaaa\n");
  EXPECT_EQ(w->modified, 0);
  EXPECT_EQ(read("f.txt.BAK"), "bbbb\n");

  // Saved once more without a change on disk: no question.
  type("y");
  post(evSave, 0, w->self);
  EXPECT_FALSE(onScreen("foreign"));
  EXPECT_EQ(w->modified, 0);

  type("z");
  unlink(path("f.txt").c_str());
  post(evSave, 0, w->self);
  EXPECT_TRUE(onScreen("was deleted by a foreign process."));
  EXPECT_FALSE(onScreen("modified"));
  press('n');
  EXPECT_FALSE(exists("f.txt"));
  EXPECT_FALSE(onScreen("recommended"));
  post(evSave, 0, w->self);
  press('y');
  EXPECT_EQ(read("f.txt"), "xyzaaaa\n");
  w->close();
  delete w;
}

// Save As gives the name chosen to saveAs. A name that exists asks first:
// No leaves everything as it was, Yes writes there and the window takes the
// name; the file replaced keeps its old contents in its backup.
TEST_F(FileWindowTest, SaveAsOverAnExistingFile) {
  write("a.txt", "from a\n");
  write("b.txt", "from b\n");
  FileWindow* w = load("a.txt");
  run();
  type("1");
  std::string target = path("b.txt");

  saveAs(w, target);
  EXPECT_TRUE(onScreen("already exists. Replace?"));
  press('n');
  EXPECT_EQ(read("b.txt"), "from b\n");
  EXPECT_STREQ(w->fileName, path("a.txt").c_str());
  EXPECT_EQ(w->modified, 1);

  saveAs(w, target);
  press('y');
  EXPECT_EQ(read("b.txt"), "1from a\n");
  EXPECT_EQ(read("b.txt.BAK"), "from b\n");
  EXPECT_EQ(read("a.txt"), "from a\n");
  EXPECT_STREQ(w->fileName, target.c_str());
  EXPECT_EQ(w->modified, 0);
  EXPECT_EQ(w->origin, kOriginFile);
  EXPECT_NE(std::string(w->title).find("b.txt"), std::string::npos);

  // A name that does not exist is written at once.
  type("2");
  saveAs(w, path("c.txt"));
  EXPECT_EQ(read("c.txt"), "12from a\n");
  EXPECT_STREQ(w->fileName, path("c.txt").c_str());
  w->close();
  delete w;
}

// Where the room cannot be reserved and there is no backup (the file is its
// own backup name), the save replaces the file by a new one; a file with a
// second hard link is asked about first: No writes nothing, Yes writes and
// the other link keeps the old text.
TEST_F(FileWindowTest, ASaveThatWouldBreakHardLinksAsksFirst) {
  write("notes.BAK", "old\n");
  ASSERT_EQ(link(path("notes.BAK").c_str(), path("other").c_str()), 0);
  FileWindow* w = load("notes.BAK");
  run();
  type("x");
  int result = inChild(false, [&] {
    if (!denyFallocate()) return 9;
    post(evSave, 0, w->self);
    if (!onScreen("has other links; saving breaks them.")) return 1;
    press('n');
    if (read("notes.BAK") != "old\n" || w->modified != 1) return 2;
    post(evSave, 0, w->self);
    press('y');
    if (read("notes.BAK").substr(0, 4) != "xold" || w->modified != 0) return 3;
    if (read("other") != "old\n") return 4;
    return 0;
  });
  EXPECT_EQ(result, 0) << "1: not asked, 2: No wrote, 3: Yes did not write, 4: the other link changed";
  w->close();
  delete w;
}

// Save As onto something that is not a file: the message says what it is,
// and nothing is asked about a backup.
TEST_F(FileWindowTest, SaveOntoSomethingThatIsNotAFile) {
  mkdir(path("sub").c_str(), 0755);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  write("a.txt", "a\n");
  FileWindow* w = load("a.txt");
  run();
  type("x");
  const std::pair<const char*, const char*> targets[] = {{"sub", kSaveIsADirectory}, {"fifo", kSaveNotAFile}};
  for (const auto& [name, message] : targets) {
    saveAs(w, path(name));
    std::vector<Event> events = press('y');  // replace
    EXPECT_EQ(errors(events), std::vector<std::string>{message}) << name;
    EXPECT_FALSE(onScreen("No backup")) << name;
    EXPECT_EQ(w->modified, 1);
    EXPECT_STREQ(w->fileName, path("a.txt").c_str());
  }
  w->close();
  delete w;
}

// An untitled window is named through the file dialog: the name chosen
// there is saved under, and the window takes it. F2 asks for a name again
// later, as the window stays untitled by origin. An include does not name
// the file.
TEST_F(FileWindowTest, NewFileIsNamedThroughTheDialog) {
  std::optional<FileDialog> dialog;
  dialog.emplace();
  windowRing.fileDialog = &*dialog;
  FileWindow* w = new FileWindow;
  ASSERT_TRUE(w->newFile());
  EXPECT_STREQ(w->fileName, kUntitledName);
  EXPECT_EQ(w->origin, kOriginUntitled);
  type("draft");

  post(evSave, 0, w->self);
  EXPECT_FALSE(exists(kUntitledName));
  EXPECT_EQ(w->modified, 1);
  ASSERT_EQ(windowRing.currentWindow, dialog->self);
  EXPECT_STREQ(dialog->title, kSaveNewFileTitle);

  std::string name = path("draft.txt");
  type(name.c_str());
  EXPECT_TRUE(errors(post(evKey, kEnter, nullptr)).empty());
  EXPECT_EQ(windowRing.currentWindow, w->self);
  EXPECT_EQ(read("draft.txt"), "draft");
  EXPECT_STREQ(w->fileName, name.c_str());
  EXPECT_EQ(w->modified, 0);

  write("other.txt", "inc\n");
  w->includeFile(path("other.txt").c_str());
  EXPECT_STREQ(w->fileName, name.c_str());
  EXPECT_EQ(w->modified, 1);
  post(evSave, 0, w->self);
  EXPECT_EQ(read("draft.txt"), "draft");
  EXPECT_EQ(w->modified, 1);
  ASSERT_EQ(windowRing.currentWindow, dialog->self);

  // Named again onto the same file: it exists, so the window asks first.
  type(name.c_str());
  post(evKey, kEnter, nullptr);
  EXPECT_TRUE(onScreen("already exists. Replace?"));
  press('y');
  EXPECT_EQ(w->modified, 0);
  EXPECT_EQ(read("draft.txt.BAK"), "draft");
  windowRing.fileDialog = nullptr;
}

// An include that fails part way (memory runs out, or a line of a UTF-8
// file has no PC character) takes its lines back and leaves no step: the
// saved text stays unmodified, Ctrl-Z takes back the change before it, and
// Ctrl-Y brings that back to the saved state.
TEST_F(FileWindowTest, AFailedIncludeLeavesNoStep) {
  using Lines = std::vector<std::string>;
  struct IncludeCase {
    const char* name;
    const char* included;
    long lineLimit;  // lines that can still be made, -1 for any number
  };
  const IncludeCase cases[] = {
      {"out of memory", "alpha\nbeta\ngamma\n", 1},
      {"not in the PC set", "\xc3\xa9\n\xc3\xa8\n\xe2\x98\x83\n", -1},
  };
  for (const IncludeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // 0x82 is a PC character, so the text is one of the PC set.
    write("a.txt", "first\n\x82\n");
    write("inc.txt", c.included);
    FileWindow* w = load("a.txt");
    type("x");
    post(evSave, 0, w->self);
    ASSERT_EQ(w->modified, 0);

    setLineAllocationLimit(c.lineLimit);
    w->includeFile(path("inc.txt").c_str());
    run();
    setLineAllocationLimit(-1);
    ASSERT_EQ(lineTexts(*w), (Lines{"xfirst", "\x82", ""}));
    EXPECT_EQ(w->modified, 0);

    post(evKey, kCtrlZ, nullptr);
    EXPECT_EQ(lineTexts(*w), (Lines{"first", "\x82", ""}));
    EXPECT_EQ(w->modified, 1);
    post(evKey, kCtrlY, nullptr);
    EXPECT_EQ(lineTexts(*w), (Lines{"xfirst", "\x82", ""}));
    EXPECT_EQ(w->modified, 0);
    closeOpenWindows();
  }
}

// Closing: an unchanged window closes at once; a changed one asks, and Yes
// writes and closes, No closes without writing, Cancel refuses. Each answer
// shows in the evWindow events that follow, in order.
TEST_F(FileWindowTest, CloseWithChanges) {
  struct Case {
    char key;
    const char* saved;
    std::vector<Seen> windowEvents;  // after the close request
    bool closed;
  };
  const Case cases[] = {
      {'y', "xtext\n", {{evWindow, wvCloseNow}, {evWindow, wvClosed}}, true},
      {'n', "text\n", {{evWindow, wvCloseNow}, {evWindow, wvClosed}}, true},
      {'c', "text\n", {{evWindow, wvCloseRefused}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    write("c.txt", "text\n");
    FileWindow* w = load("c.txt");
    run();
    type("x");
    post(evWindow, wvCloseRequest, w->self);
    EXPECT_TRUE(onScreen("Would you like to save"));
    EXPECT_EQ(codes(press(c.key), {evWindow}), c.windowEvents);
    EXPECT_EQ(read("c.txt"), c.saved);
    EXPECT_EQ(windowRing.editWindowList == nullptr, c.closed);
    if (!c.closed) {
      EXPECT_EQ(windowRing.currentWindow, w->self);
      w->close();
      delete w;
    }
  }

  write("c.txt", "text\n");
  FileWindow* w = load("c.txt");
  run();
  EXPECT_EQ(codes(post(evWindow, wvCloseRequest, w->self), {evWindow, evYes, evNo, evCancel}),
            (std::vector<Seen>{{evWindow, wvCloseRequest}, {evWindow, wvCloseNow}, {evWindow, wvClosed}}));
  EXPECT_EQ(windowRing.editWindowList, nullptr);
}

// Yes to the close question of an untitled window opens the name dialog and
// refuses the close: nothing is lost.
TEST_F(FileWindowTest, CloseUntitledAsksForAName) {
  FileWindow* w = new FileWindow;
  ASSERT_TRUE(w->newFile());
  type("draft");
  post(evWindow, wvCloseRequest, w->self);
  std::vector<Seen> seen = codes(press('y'), {evWindow});
  EXPECT_EQ(seen.back(), (Seen{evWindow, wvCloseRefused}));
  EXPECT_NE(windowRing.editWindowList, nullptr);
  EXPECT_EQ(w->modified, 1);
}

// A block command that runs out of memory part way takes back what it had
// done, so the window counts as modified after it only if it did before:
// at every point memory can run out, for each command that changes the
// window's text, from a text as saved and from one changed since.
TEST_F(FileWindowTest, ABlockCommandTakenBackLeavesTheModifiedFlagAsItWas) {
  write("b.txt", "ab\ncd\nef\nXYZ\n");
  Editor board;
  setClipboard(&board);
  for (char command : {'c', 'v', 'k', 'g'}) {
    for (bool changedBefore : {false, true}) {
      bool done = false;
      for (long limit = 0; !done && limit < 40; ++limit) {
        SCOPED_TRACE(std::string(1, command) + (changedBefore ? ", changed" : ", as saved") + ", lines for " +
                     std::to_string(limit));
        board.clear();
        board.appendString("123");
        board.setBegin(board.first, 1);
        board.setEnd(board.first, 2);
        FileWindow* w = load("b.txt");
        run();
        if (changedBefore) {
          // A change, and the end of the line made again.
          w->handleKey(printableKey('x'));
          w->handleKey(kDel);
        }
        const std::vector<std::string> before = lineTexts(*w);
        ASSERT_EQ(before, (std::vector<std::string>{changedBefore ? "xb" : "ab", "cd", "ef", "XYZ", ""}));
        ASSERT_EQ(w->modified, changedBefore ? 1 : 0);
        w->setBegin(w->first, 1);
        w->setEnd(w->first->next->next, 1);
        Line* target = w->first;
        w->stepLines(target, 3);
        w->goToLine(target, 1);
        setLineAllocationLimit(limit);
        w->handleKey(kCtrlB);
        w->handleKey(printableKey(static_cast<uint8_t>(command)));
        setLineAllocationLimit(-1);
        std::vector<std::string> failures = errors(run());
        if (failures.empty()) {
          done = true;
          EXPECT_EQ(w->modified, 1);
        } else {
          EXPECT_EQ(failures, std::vector<std::string>{kNotEnoughMemoryMessage});
          EXPECT_EQ(lineTexts(*w), before);
          EXPECT_EQ(w->modified, changedBefore ? 1 : 0);
        }
        w->modified = 0;  // closes without a question
        w->close();
        delete w;
      }
      EXPECT_TRUE(done);
    }
  }
  setClipboard(nullptr);
}

// Likewise a split or a join of lines that runs out of memory after its
// first step.
TEST_F(FileWindowTest, ASplitOrJoinTakenBackLeavesTheModifiedFlagAsItWas) {
  const std::string longLine = std::string(1000, 'a');
  write("j.txt", longLine + "\nbcdefgh\n");
  struct Case {
    const char* name;
    int line, column;
    uint16_t key;
  } cases[] = {{"Enter in the middle", 1, 2, kEnter}, {"Del joining", 0, 1000, kDel}};
  for (const Case& c : cases) {
    bool done = false;
    for (long limit = 0; !done && limit < 10; ++limit) {
      SCOPED_TRACE(std::string(c.name) + ", lines for " + std::to_string(limit));
      FileWindow* w = load("j.txt");
      run();
      const std::vector<std::string> before = lineTexts(*w);
      Line* line = w->first;
      w->stepLines(line, c.line);
      w->goToLine(line, c.column);
      setLineAllocationLimit(limit);
      w->handleKey(c.key);
      setLineAllocationLimit(-1);
      run();
      done = lineTexts(*w) != before;
      EXPECT_EQ(w->modified, done ? 1 : 0);
      w->modified = 0;  // closes without a question
      w->close();
      delete w;
    }
    EXPECT_TRUE(done);
  }
}

// Failures that lose nothing: the text stays, still modified, and closing
// asks again.
TEST_F(FileWindowTest, SaveIntoAMissingDirectory) {
  FileWindow* w = load("gone/a.txt");
  run();
  type("keep");
  std::vector<Event> events = post(evSave, 0, w->self);
  EXPECT_TRUE(hasError(events, kCannotSave, FileError::kFileNotFound));
  EXPECT_EQ(w->modified, 1);
  post(evWindow, wvCloseRequest, w->self);
  EXPECT_TRUE(onScreen("Would you like to save"));
  EXPECT_EQ(codes(press('c'), {evWindow}), (std::vector<Seen>{{evWindow, wvCloseRefused}}));
}

// A write that stops half-way (a file size limit) reports the failure; the
// backup holds the old contents, and a second failing save does not copy the
// partial file over it, nor take its own partial write for a foreign change.
TEST_F(FileWindowTest, WriteFailingHalfWayKeepsTheBackup) {
  write("big.txt", "original\n");
  FileWindow* w = load("big.txt");
  run();
  std::string line(200, 'x');
  for (int i = 0; i < 100; ++i) w->appendString(line.c_str());
  int result = inChild(false, [&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::vector<Event> events = post(evSave, 0, w->self);
      if (!hasError(events, kDiskFull, FileError::kDiskFull)) return 10 + attempt;
      if (onScreen("foreign")) return 20 + attempt;
      if (w->modified != 1) return 30 + attempt;
    }
    post(evWindow, wvCloseRequest, w->self);
    return onScreen("Would you like to save") ? 0 : 40;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read("big.txt.BAK"), "original\n");
  EXPECT_LE(read("big.txt").size(), 4096u);
}

// Over a read-only file: the access question, then Yes writes it and the
// file keeps its old mode (a new file given that mode, or the file itself
// made writable for the one write in place where a second hard link keeps
// it there); the backup is no wider open. Where the permission cannot be
// changed, the refusal is reported and nothing is lost.
TEST_F(FileWindowTest, ReadOnlyFileOverride) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files to another user";
  write("mine.txt", "mine\n");
  write("linked.txt", "linked\n");
  ASSERT_EQ(link(path("linked.txt").c_str(), path("other").c_str()), 0);
  for (const char* name : {"mine.txt", "linked.txt"}) {
    chmod(path(name).c_str(), 0444);
    chown(path(name).c_str(), kNobody, kNobody);
  }
  write("theirs.txt", "theirs\n");
  chmod(path("theirs.txt").c_str(), 0444);

  int result = inChild(true, [&] {
    for (const char* name : {"mine.txt", "linked.txt"}) {
      std::string old = read(name);
      FileWindow* w = load(name);
      run();
      type("x");
      post(evSave, 0, w->self);
      if (!onScreen("Access denied for")) return 1;
      press('y');
      if (w->modified != 0 || read(name) != "x" + old) return 2;
      if (permissionsOf(path(name)) != 0444) return 3;
      if (read(std::string(name) + ".BAK") != old || (permissionsOf(path(name) + ".BAK") & ~0444u) != 0)
        return 7;
      w->close();
      delete w;
    }
    if (read("other") != "xlinked\n") return 8;

    FileWindow* w = load("theirs.txt");
    run();
    type("x");
    post(evSave, 0, w->self);
    if (!onScreen("Access denied for")) return 4;
    std::vector<Event> events = press('y');
    if (!hasError(events, kCannotChangeAccess, FileError::kAccessDenied)) return 5;
    if (w->modified != 1 || read("theirs.txt") != "theirs\n") return 6;
    return 0;
  });
  EXPECT_EQ(result, 0) << "1: not asked, 2: not written, 3: mode changed, 4-6: another's file, 7: backup, "
                          "8: the other link";
}

// Two files of one stem keep backups and emergency copies of their own, and
// a file of the user's under the old backup name is left alone.
TEST_F(FileWindowTest, FilesOfOneStemKeepTheirOwnBackupsAndCopies) {
  write("x.c", "old c\n");
  write("x.h", "old h\n");
  write("x.BAK", "the user's own\n");
  FileWindow* c = load("x.c");
  type("C");
  post(evSave, 0, c->self);
  FileWindow* h = load("x.h");
  type("H");
  post(evSave, 0, h->self);
  EXPECT_EQ(read("x.c.BAK"), "old c\n");
  EXPECT_EQ(read("x.h.BAK"), "old h\n");
  EXPECT_EQ(read("x.BAK"), "the user's own\n");
  EXPECT_EQ(read("x.c"), "Cold c\n");
  c->select();
  type("2");
  h->select();
  type("2");
  clearEmergencyReport();
  saveAllForEmergency();
  EXPECT_EQ(read("x.c.#"), "C2old c\n");
  EXPECT_EQ(read("x.h.#"), "H2old h\n");
  EXPECT_EQ(emergencyReport().moved, 0);
  EXPECT_EQ(read("x.BAK"), "the user's own\n");
}

// A name whose backup name would pass the name limit is saved without a
// backup, and the save says so.
TEST_F(FileWindowTest, NoBackupWhereItsNameWouldBeTooLong) {
  const std::string name(253, 'n');
  write(name, "old\n");
  // Relative, so that the name fits the window's field.
  FileWindow* w = new FileWindow;
  ASSERT_TRUE(w->loadFile(name.c_str()));
  type("x");
  std::vector<Event> events = post(evSave, 0, w->self);
  EXPECT_EQ(errors(events), std::vector<std::string>{kNoBackupNameTooLong});
  EXPECT_EQ(read(name), "xold\n");
  EXPECT_EQ(w->modified, 0);
}

// A name swapped for something else since it was read: the question says
// what the name is now before anything is followed, No writes nothing (and
// so does Enter: No is the default), and Yes writes there.
TEST_F(FileWindowTest, ANameThatNoLongerLeadsToTheFileReadIsAskedAbout) {
  struct Case {
    const char* what;
    std::function<void()> swap;
    const char* question;
  };
  const Case cases[] = {
      {"a link",
       [&] {
         unlink(path("n.txt").c_str());
         symlink(path("victim").c_str(), path("n.txt").c_str());
       },
       "is now a link to"},
      {"a different file",
       [&] {
         write("new", "other\n");
         rename(path("new").c_str(), path("n.txt").c_str());
       },
       "is now a different file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("n.txt", "read\n");
    write("victim", "victim\n");
    FileWindow* w = load("n.txt");
    run();
    type("x");
    c.swap();
    const std::string before = read("n.txt");
    post(evSave, 0, w->self);
    EXPECT_TRUE(onScreen(c.question));
    EXPECT_FALSE(onScreen("foreign"));
    press('n');
    EXPECT_EQ(read("n.txt"), before);
    EXPECT_EQ(read("victim"), "victim\n");
    EXPECT_EQ(w->modified, 1);
    post(evSave, 0, w->self);
    post(evKey, kEnter, nullptr);
    EXPECT_FALSE(onScreen(c.question));
    EXPECT_EQ(windowRing.currentWindow, w->self);
    EXPECT_EQ(read("n.txt"), before);
    EXPECT_EQ(read("victim"), "victim\n");
    EXPECT_EQ(w->modified, 1);
    post(evSave, 0, w->self);
    press('y');
    EXPECT_EQ(read("n.txt"), "xread\n");
    EXPECT_EQ(w->modified, 0);
    struct stat info;
    EXPECT_EQ(lstat(path("n.txt").c_str(), &info), 0);
    if (std::string(c.what) == "a link") {
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays";
      EXPECT_EQ(read("victim"), "xread\n");
    }
    // Saved once more: the name is the window's own again.
    type("y");
    post(evSave, 0, w->self);
    EXPECT_FALSE(onScreen("Save anyway"));
    EXPECT_EQ(w->modified, 0);
    closeOpenWindows();
    unlink(path("n.txt").c_str());
  }
}

// Save As onto a read-only file: the override acts on the new name, writes
// there, and the window takes that name.
TEST_F(FileWindowTest, OverrideAfterSaveAsActsOnTheNewName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files to another user";
  write("src.txt", "src\n");
  write("dst.txt", "dst\n");
  chmod(path("dst.txt").c_str(), 0444);
  chown(path("src.txt").c_str(), kNobody, kNobody);
  chown(path("dst.txt").c_str(), kNobody, kNobody);
  int result = inChild(true, [&] {
    FileWindow* w = load("src.txt");
    run();
    type("x");
    saveAs(w, path("dst.txt"));
    press('y');  // replace
    if (!onScreen("Access denied for")) return 1;
    press('y');  // override
    if (read("dst.txt") != "xsrc\n" || read("src.txt") != "src\n") return 2;
    if (w->fileName != path("dst.txt") || w->modified != 0) return 3;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// In a directory that may not be written no backup can be made: the file is
// not touched until the user agrees to save without one. A new file there
// cannot be created at all.
TEST_F(FileWindowTest, ReadOnlyDirectory) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the files to another user";
  mkdir(path("locked").c_str(), 0755);
  write("locked/doc.txt", "doc\n");
  chown(path("locked/doc.txt").c_str(), kNobody, kNobody);
  int result = inChild(true, [&] {
    FileWindow* w = load("locked/doc.txt");
    run();
    type("x");
    post(evSave, 0, w->self);
    if (!onScreen("No backup of")) return 1;
    press('n');
    if (read("locked/doc.txt") != "doc\n" || w->modified != 1) return 2;
    post(evSave, 0, w->self);
    press('y');
    if (read("locked/doc.txt") != "xdoc\n" || w->modified != 0) return 3;
    w->close();
    delete w;

    w = load("locked/new.txt");
    run();
    type("x");
    post(evSave, 0, w->self);
    if (!onScreen("Access denied for")) return 4;
    std::vector<Event> events = press('y');
    if (!hasError(events, kCannotChangeAccess, FileError::kFileNotFound)) return 5;
    if (w->modified != 1 || exists("locked/new.txt")) return 6;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// Emergency copies: a changed window writes under its name with the
// extension #, owner-only; two windows that would share a name get distinct
// ones, and no copy goes over another's or over an open window's file. An
// unchanged window writes nothing.
TEST_F(FileWindowTest, EmergencyCopies) {
  mode_t oldMask = umask(0);
  write("a.txt", "a\n");
  write("a.c", "c\n");
  write("keep.txt", "keep\n");
  write("x.#", "x\n");
  FileWindow* untitled1 = new FileWindow;
  untitled1->newFile();
  type("one");
  FileWindow* untitled2 = new FileWindow;
  untitled2->newFile();
  type("two");
  FileWindow* a = load("a.txt");
  type("A");
  FileWindow* c = load("a.c");
  type("C");
  FileWindow* unchanged = load("keep.txt");
  FileWindow* x = load("x.#");
  type("X");
  run();

  saveAllForEmergency();
  // Newest first: the later window in the pass takes the numbered name.
  EXPECT_EQ(read("x.#.#"), "Xx\n");
  EXPECT_EQ(read("x.#"), "x\n");
  EXPECT_FALSE(exists("keep.txt.#"));
  EXPECT_EQ(read("a.c.#"), "Cc\n");
  EXPECT_EQ(read("a.txt.#"), "Aa\n");
  EXPECT_EQ(read("noname.txt.#"), "two");
  EXPECT_EQ(read("noname.txt.1.#"), "one");
  for (const char* name : {"x.#.#", "a.c.#", "a.txt.#", "noname.txt.#", "noname.txt.1.#"}) {
    EXPECT_EQ(permissionsOf(path(name)), 0600u) << name;
  }
  umask(oldMask);
  for (FileWindow* w : {x, unchanged, c, a, untitled2, untitled1}) {
    w->select();
    w->close();
    delete w;
  }
}

// The report names each file as the terminal may show it: UTF-8 as it is,
// a stray byte and a control character's bytes as \xNN, so that a name
// can never send the terminal an escape sequence.
TEST_F(FileWindowTest, TheEmergencyReportShowsNamesInASafeForm) {
  const std::string name = "r\xC3\xA9sum\xC3\xA9\x1B[2J\xFF\xC2\x9B";
  write(name + ".txt", "a\n");
  write(name + ".txt.#", "taken");
  // Older than its file, so that opening the file offers no copy (the
  // question would take the key typed below).
  const struct timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path(name + ".txt.#").c_str(), anHourAgo, 0), 0);
  FileWindow* w = load(name + ".txt");
  type("A");
  run();
  clearEmergencyReport();
  saveAllForEmergency();
  EXPECT_EQ(emergencyReport().moved, 1);
  std::string shown = "r\xC3\xA9sum\xC3\xA9\\x1B[2J\\xFF\\xC2\\x9B";
  std::string expected = path(shown + ".txt") + " was saved as " + path(shown + ".txt.1.#") + "\n";
  EXPECT_EQ(std::string(emergencyReport().text), expected);
  EXPECT_EQ(read(name + ".txt.1.#").substr(0, 2), "Aa");
  w->select();
  w->close();
  delete w;
}

// In a directory others may write to (sticky, as /tmp), another user plants
// a symbolic link under the emergency name, and an old copy open to others
// lies under another: neither is written through or over. Each text goes to
// a new, owner-only file under the next free name.
TEST_F(FileWindowTest, EmergencyCopiesFollowNoPlantedLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  directory("shared");
  permissions("shared", 01777);
  write("victim", "not yours");
  write("shared/a.txt", "a\n");
  write("shared/b.txt", "b\n");
  write("shared/b.txt.#", "old copy");
  permissions("shared/b.txt.#", 0644);
  // An hour older than its file: an emergency copy newer than the file
  // would be offered when the file opens, and the question would take the
  // keys typed below, as it would whenever the two writes straddle a tick
  // of the file system's clock.
  const struct timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path("shared/b.txt.#").c_str(), anHourAgo, 0), 0);
  ASSERT_EQ(
      inChild(true,
              [&] { return symlink(path("victim").c_str(), path("shared/a.txt.#").c_str()) == 0 ? 0 : 1; }),
      0);
  FileWindow* a = load("shared/a.txt");
  type("A");
  FileWindow* b = load("shared/b.txt");
  type("B");
  run();
  clearEmergencyReport();
  saveAllForEmergency();
  EXPECT_EQ(read("victim"), "not yours");
  EXPECT_EQ(read("shared/b.txt.#"), "old copy");
  EXPECT_EQ(read("shared/a.txt.1.#").substr(0, 2), "Aa");
  EXPECT_EQ(read("shared/b.txt.1.#").substr(0, 2), "Bb");
  for (const char* name : {"shared/a.txt.1.#", "shared/b.txt.1.#"})
    EXPECT_EQ(permissionsOf(path(name)), 0600u) << name;
  EXPECT_EQ(emergencyReport().moved, 2);
  EXPECT_NE(std::string(emergencyReport().text)
                .find(path("shared/a.txt") + " was saved as " + path("shared/a.txt.1.#")),
            std::string::npos)
      << emergencyReport().text;
  for (FileWindow* w : {b, a}) {
    w->select();
    w->close();
    delete w;
  }
}

// Where the copy cannot be written beside the file (a directory that may
// not be written, a full disk), it goes to the home directory; a name with no
// room for the extension is cut short; where nothing can be written the text
// is reported lost. The report names every copy not under its plain name.
TEST_F(FileWindowTest, EmergencyCopiesFallBack) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  directory("home");
  permissions("home", 0777);
  directory("locked");
  write("locked/doc.txt", "doc\n");
  directory("small");
  const std::string home = path("home");
  struct Case {
    const char* what;
    bool unprivileged;
    bool fullDisk;
    std::string file;
    bool withHome;
    std::string copy;  // empty: lost
  };
  const std::string longName(254, 'n');
  const std::vector<Case> cases = {
      {"directory not writable", true, false, "locked/doc.txt", true, "home/doc.txt.#"},
      {"nowhere to write", true, false, "locked/doc.txt", false, ""},
      {"full disk", false, true, "small/big.txt", true, "home/big.txt.#"},
      {"no room for the extension", false, false, longName, true, std::string(253, 'n') + ".#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int result = inChild(c.unprivileged, [&] {
      if (c.fullDisk) {
        if (!mountPrivateTmpfs(path("small"), 16 * 1024)) return kNoPrivateMount;
        write(c.file, "x\n");
      }
      setEmergencyDirectory(c.withHome ? home.c_str() : "");
      FileWindow* w = new FileWindow;
      if (c.file == longName) {
        w->newFile();
        std::strcpy(w->fileName, longName.c_str());
      } else {
        w->loadFile(path(c.file).c_str());
      }
      run();
      type("typed");
      if (c.fullDisk) {
        for (int i = 0; i < 400; ++i) w->appendString(std::string(100, 'f').c_str());
      }
      clearEmergencyReport();
      saveAllForEmergency();
      const EmergencyReport& report = emergencyReport();
      std::string text(report.text, report.length);
      if (c.copy.empty()) {
        if (report.lost != 1 || text != std::string(w->fileName) + " could not be saved\n") return 1;
        return 0;
      }
      std::string copy = c.file == longName ? c.copy : path(c.copy);
      if (read(c.copy).substr(0, 5) != "typed") return 2;
      if (permissionsOf(copy.c_str()) != 0600u) return 3;
      if (report.moved != 1 || text != std::string(w->fileName) + " was saved as " + copy + "\n") return 4;
      if (c.fullDisk && system(("test $(ls -A '" + path("small") + "' | wc -l) = 1").c_str()) != 0) return 5;
      return 0;
    });
    if (result == kNoPrivateMount) continue;
    EXPECT_EQ(result, 0)
        << "1: not reported lost, 2: no copy, 3: permissions, 4: report, 5: a partial copy left";
  }
}

}  // namespace
