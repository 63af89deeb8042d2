/*
 * Runs the file services against real files in a scratch directory and compares what they return
 * with what is on the disk. The helpers write and read handle the raw bytes, so a test can see the
 * CR LF translation from outside. A failing service call gives a return value such as -1 or 0 and
 * leaves a code in fileError, which is checked right after the call. Searches go through one
 * helper that turns a whole findFirst and findNext run into a set of names. Limits that would
 * hamper the test process itself are set in a forked child.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "files/FileServices.h"

namespace {

class FileServicesTest : public ::testing::Test, public ScratchDirectory {
 protected:
  // Everything the services give for the file, read in blocks of size bytes.
  std::string readThrough(const std::string& name, std::size_t size, int translation = kTextMode) const {
    // The ASSERT macros need a function returning void, so a failed open is only recorded here and
    // the function goes on.
    int handle = openForReading(path(name).c_str(), translation);
    EXPECT_GE(handle, 0) << name;
    std::string result;
    std::vector<char> buffer(size);
    // Declared outside the loop because its last value tells the end of the file, 0, from a read
    // error, which is negative.
    int n;
    while ((n = readBlock(handle, buffer.data(), size)) > 0) result.append(buffer.data(), n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(closeFile(handle), 1);
    return result;
  }
};

TEST_F(FileServicesTest, TextModeReading) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // The string with a zero byte is built with its length, 6, because the constructor from a bare
  // pointer would stop after the a. The Ctrl-Z literal is split because a hex escape takes in
  // every hex digit that follows, and c and d are hex digits.
  const Case cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\n", "ab\n"},
      {"ab\x1a"
       "cd\r\n",
       "ab"},  // nothing after the first Ctrl-Z exists
      {"\x1a", ""},
      {"\r\r\r\r\r", ""},
      {"\r\r\rx\r\r", "x"},  // blocks of nothing but CRs are not the end
      {std::string("a\0b\t\xff\n", 6), std::string("a\0b\t\xff\n", 6)},
      {"", ""},
  };
  for (const Case& c : cases) {
    write("t", c.bytes);
    // Blocks of 1 and 2 bytes part a CR from its LF and can hold nothing but CRs. A caller takes 0
    // for the end, so readBlock may not return 0 for such a block while data follows.
    for (std::size_t size : {1u, 2u, 2048u}) {
      EXPECT_EQ(readThrough("t", size), c.expected) << "block " << size;
    }
    // Binary mode has to return the CRs and all that follows a Ctrl-Z.
    EXPECT_EQ(readThrough("t", 7, kBinaryMode), c.bytes);
  }
}

TEST_F(FileServicesTest, TextModeWritingTurnsLfIntoCrLf) {
  // Many line ends make the expansion cross the internal staging blocks.
  std::string text = "a\nb\n\n" + std::string(5000, '\n') + "x";
  // text has 5006 bytes, 5003 of them LF, so the file must have 5006 + 5003 = 10009.
  std::string expected = "a\r\nb\r\n\r\n";
  for (int i = 0; i < 5000; ++i) expected += "\r\n";
  expected += "x";
  int handle = createForWriting(path("out").c_str(), kModeRegular | kModeReadable | kModeWritable);
  ASSERT_GE(handle, 0);
  // The result counts the caller's bytes, 5006, and not the 10009 that reach the disk; callers can
  // compare it with the size they passed.
  EXPECT_EQ(writeBlock(handle, text.data(), text.size()), static_cast<int>(text.size()));
  EXPECT_EQ(writeBlock(handle, "", 0), 0);
  EXPECT_EQ(closeFile(handle), 1);
  EXPECT_EQ(read("out"), expected);
  EXPECT_EQ(readThrough("out", 2048), text);

  // In binary mode the bare LF gets no CR, the existing CR LF stays as it is and the Ctrl-Z is
  // stored like any other byte.
  handle = createForWriting(path("raw").c_str(), 0x8180, kBinaryMode);
  ASSERT_GE(handle, 0);
  EXPECT_EQ(writeBlock(handle, "a\nb\r\n\x1a", 6), 6);
  EXPECT_EQ(closeFile(handle), 1);
  EXPECT_EQ(read("raw"), "a\nb\r\n\x1a");
}

TEST_F(FileServicesTest, CreatingTruncatesInPlaceAndSetsPermissions) {
  write("old", "a much longer old text");
  ASSERT_EQ(chmod(path("old").c_str(), 0640), 0);
  // A second hard link shows which file was written. Had the service made a new file under the
  // name old, other-name would still hold the long text.
  ASSERT_EQ(link(path("old").c_str(), path("other-name").c_str()), 0);
  int handle = createForWriting(path("old").c_str(), 0);  // the mode applies to new files only
  ASSERT_GE(handle, 0);
  EXPECT_EQ(writeBlock(handle, "new\n", 4), 4);
  EXPECT_EQ(closeFile(handle), 1);
  EXPECT_EQ(read("other-name"), "new\r\n");  // the same file, written in place
  struct stat info;
  ASSERT_EQ(stat(path("old").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  struct Case {
    const char* name;
    uint16_t mode;
    mode_t none;  // bits the created file must not have
    mode_t some;  // bits it must have
  };
  // Bits that are in neither mask are left open, since the umask may clear them. For "writable"
  // these are the read and write bits of group and others; for "emergency" 0177 and 0600 together
  // leave only 0600.
  const Case cases[] = {
      {"writable", 0x8180, 0111, 0600},
      {"read-only", 0x8100, 0333, 0400},
      {"emergency", 0x1C0, 0177, 0600},
  };
  for (const Case& c : cases) {
    int h = createForWriting(path(c.name).c_str(), c.mode);
    ASSERT_GE(h, 0) << c.name;
    // Permission bits are checked when a file is opened, not at each write, so the handle from the
    // creating call can still write.
    EXPECT_EQ(writeBlock(h, "x", 1), 1);  // a new read-only file is still written
    EXPECT_EQ(closeFile(h), 1);
    ASSERT_EQ(stat(path(c.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & c.none, 0u) << c.name;
    EXPECT_EQ(info.st_mode & c.some, c.some) << c.name;
  }
}

TEST_F(FileServicesTest, StatusAndPermission) {
  write("f", "12345");
  ASSERT_EQ(chmod(path("f").c_str(), 0444), 0);
  FileStatus status;
  ASSERT_EQ(pathStatus(path("f").c_str(), status), 1);
  EXPECT_EQ(status.mode, 0x8100);
  EXPECT_EQ(status.time.size, 5);
  // The new mode is built from the one just read, so the type and the other bits go back
  // unchanged.
  ASSERT_EQ(changePermission(path("f").c_str(), status.mode | kModeWritable), 1);
  struct stat info;
  ASSERT_EQ(stat(path("f").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);  // the owner's write bit added, nothing else
  ASSERT_EQ(pathStatus(path("f").c_str(), status), 1);
  EXPECT_EQ(status.mode, 0x8180);
  ASSERT_EQ(changePermission(path("f").c_str(), 0x8100), 1);
  ASSERT_EQ(stat(path("f").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0222, 0u);
  EXPECT_EQ(changePermission(path("missing").c_str(), 0x8180), 0);
  EXPECT_EQ(fileError(), kErrorFileNotFound);

  // A group write bit alone makes a file count as writable.
  ASSERT_EQ(chmod(path("f").c_str(), 0464), 0);
  ASSERT_EQ(pathStatus(path("f").c_str(), status), 1);
  EXPECT_EQ(status.mode & kModeWritable, kModeWritable);

  ASSERT_EQ(pathStatus(root.c_str(), status), 1);
  // The mask drops the permission bits, which would otherwise take part in the comparison.
  EXPECT_EQ(status.mode & 0xF000, kModeDirectory);

  // The open file's status agrees with the path's.
  int handle = openForReading(path("f").c_str());
  ASSERT_GE(handle, 0);
  FileStatus open;
  ASSERT_EQ(fileStatus(handle, open), 1);
  EXPECT_EQ(closeFile(handle), 1);
  // status still holds the values of the directory, so it is filled again before the comparison.
  ASSERT_EQ(pathStatus(path("f").c_str(), status), 1);
  EXPECT_EQ(open.mode, status.mode);
  EXPECT_TRUE(open.time == status.time);
}

TEST_F(FileServicesTest, TimeStampSeesChangesWithinTheSameSecond) {
  write("f", "abc");
  // The first entry is the access time, the second the modification time. Setting them by hand
  // keeps the test independent of the clock.
  struct timespec times[2] = {{1700000000, 100}, {1700000000, 100}};
  ASSERT_EQ(utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  FileStatus before;
  ASSERT_EQ(pathStatus(path("f").c_str(), before), 1);
  EXPECT_EQ(before.time.seconds, 1700000000);
  EXPECT_EQ(before.time.nanoseconds, 100);
  FileStatus again;
  ASSERT_EQ(pathStatus(path("f").c_str(), again), 1);
  EXPECT_TRUE(before.time == again.time);

  times[1].tv_nsec = 200;  // same second, same size
  ASSERT_EQ(utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  ASSERT_EQ(pathStatus(path("f").c_str(), again), 1);
  EXPECT_FALSE(before.time == again.time);

  write("f", "abcd");  // same time, other size
  // Writing has moved the modification time, so it is set back to 100 ns. Only the size, 4 against
  // 3, now differs.
  times[1].tv_nsec = 100;
  ASSERT_EQ(utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  ASSERT_EQ(pathStatus(path("f").c_str(), again), 1);
  EXPECT_FALSE(before.time == again.time);
}

TEST_F(FileServicesTest, WhatCannotBeOpened) {
  write("file", "x");
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  std::string tooLong = root + "/" + std::string(kPathSize, 'n');
  // The usual limit for a single name is 255 bytes, so this one is refused for its last part,
  // while tooLong exceeds kPathSize as a whole.
  std::string longName = path(std::string(300, 'n'));
  struct Case {
    std::string path;
    int readError;    // of openForReading
    int createError;  // of createForWriting
  };
  // The code depends on the call as well as on the path: a directory, a FIFO and a device are
  // kErrorAccessDenied for reading but kErrorNotAFile for creating. A parent that is missing and a
  // parent that is a file also give different codes.
  const Case cases[] = {
      {path("missing"), kErrorFileNotFound, kErrorNone},
      {path("nodir/x"), kErrorFileNotFound, kErrorFileNotFound},
      {path("file/x"), kErrorPathNotFound, kErrorPathNotFound},
      {path("sub"), kErrorAccessDenied, kErrorNotAFile},
      // A FIFO with nobody at the other end: neither open may wait.
      {path("fifo"), kErrorAccessDenied, kErrorNotAFile},
      {"/dev/null", kErrorAccessDenied, kErrorNotAFile},
      {tooLong, kErrorPathNotFound, kErrorPathNotFound},
      {longName, kErrorPathNotFound, kErrorPathNotFound},
  };
  for (const Case& c : cases) {
    // The cut keeps the very long path from flooding a failure message.
    SCOPED_TRACE(c.path.substr(0, 80));
    // Clears the code of the previous case, which could otherwise pass for the one expected here.
    setFileError(kErrorNone);
    EXPECT_EQ(openForReading(c.path.c_str()), -1);
    EXPECT_EQ(fileError(), c.readError);
    // Creating has to come second: for "missing" it makes the file, and reading would then
    // succeed.
    int handle = createForWriting(c.path.c_str(), 0x8180);
    if (c.createError == kErrorNone) {
      EXPECT_GE(handle, 0);
      closeFile(handle);
    } else {
      EXPECT_EQ(handle, -1);
      EXPECT_EQ(fileError(), c.createError);
    }
  }
  FileStatus status;
  EXPECT_EQ(pathStatus(path("nothing").c_str(), status), 0);
  EXPECT_EQ(fileError(), kErrorFileNotFound);
  EXPECT_EQ(closeFile(-1), 0);
  EXPECT_EQ(fileError(), kErrorInvalidHandle);
  char buffer[4];
  // No handle is open at this point. The result must be -1, because 0 would look like the end of a
  // file.
  EXPECT_EQ(readBlock(7, buffer, 4), -1);
}

TEST_F(FileServicesTest, AccessDenied) {
  if (runningAsRoot()) GTEST_SKIP() << "root is not bound by permission bits";
  write("secret", "x");
  ASSERT_EQ(chmod(path("secret").c_str(), 0), 0);
  EXPECT_EQ(openForReading(path("secret").c_str()), -1);
  EXPECT_EQ(fileError(), kErrorAccessDenied);
  write("ro", "keep");
  ASSERT_EQ(chmod(path("ro").c_str(), 0444), 0);
  EXPECT_EQ(createForWriting(path("ro").c_str(), 0x8180), -1);
  EXPECT_EQ(fileError(), kErrorAccessDenied);
  // createForWriting empties an existing file, so a refused call must fail before it touches the
  // text.
  EXPECT_EQ(read("ro"), "keep");
  ASSERT_EQ(mkdir(path("closed").c_str(), 0555), 0);
  EXPECT_EQ(createForWriting(path("closed/new").c_str(), 0x8180), -1);
  EXPECT_EQ(fileError(), kErrorAccessDenied);
}

TEST_F(FileServicesTest, WriteFailingHalfWay) {
  // The limit and the ignored signal apply to a whole process, and a lowered hard limit cannot be
  // raised again without privilege, so a child takes them.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the service can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string text(3000, '\n');  // 6000 bytes on the disk
    int handle = createForWriting(path("big").c_str(), 0x8180);
    // _exit keeps the child from running the remaining tests and the fixture's cleanup, which
    // belong to the parent.
    if (handle < 0) _exit(10);
    int written = writeBlock(handle, text.data(), text.size());
    // Taken before closeFile, so that nothing the close does can replace the code of the failed
    // write.
    int error = fileError();
    closeFile(handle);
    // 1000 bytes on the disk are 500 line ends.
    _exit(written == 500 && error == kErrorDiskFull ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read("big").size(), 1000u);
}

TEST_F(FileServicesTest, HandlesRunOut) {
  write("f", "x");
  std::vector<int> handles;
  // The loop below stops at 100 handles in case they do not run out; handle is then not -1 and the
  // next check fails.
  int handle;
  while ((handle = openForReading(path("f").c_str())) >= 0 && handles.size() < 100) handles.push_back(handle);
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(fileError(), kErrorTooManyFiles);
  EXPECT_GE(handles.size(), 8u);
  for (int h : handles) EXPECT_EQ(closeFile(h), 1);
  EXPECT_EQ(closeFile(handles[0]), 0);  // closed already
  // The closed handles must be usable again after the limit was reached.
  handle = openForReading(path("f").c_str());
  EXPECT_GE(handle, 0);
  closeFile(handle);
}

// Runs a search to its end and returns the names found. Directories get a leading slash, which no
// file name can contain, so "/SRC" cannot be mistaken for a file. A set is used because
// directories are read in no fixed order.
std::set<std::string> search(const std::string& pattern, uint8_t mask, int* endError = nullptr) {
  std::set<std::string> names;
  FindData data;
  int found = findFirst(pattern.c_str(), mask, data);
  while (found) {
    names.insert(std::string(data.attributes & kAttrDirectory ? "/" : "") + data.name);
    found = findNext(data);
  }
  if (endError) *endError = fileError();
  // A search that has run out, or found nothing, must have released its directory without
  // findClose.
  EXPECT_EQ(data.directory, nullptr);
  return names;
}

TEST_F(FileServicesTest, DirectorySearch) {
  write("B.TXT", std::string(120, 'b'));
  write("a.c", "1234567");
  write("notes.txt", "");
  write("README", "r");
  write(".hidden", "h");
  write("A long name.text", "");
  ASSERT_EQ(mkdir(path("SRC").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(path(".git").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere", path("dangling").c_str()), 0);
  using Names = std::set<std::string>;
  // The hidden names, the directories, the FIFO and the link to nowhere are left out: with mask
  // 0x25 only the plain regular files may appear.
  const Names all = {"A long name.text", "B.TXT", "README", "a.c", "notes.txt"};
  EXPECT_EQ(search(path("*.*"), 0x25), all);
  EXPECT_EQ(search(path("*"), 0x25), all);
  Names withDirectories = all;
  // Mask 0x10 adds directories to the files instead of replacing them. ".git" stays out, as it is
  // hidden.
  withDirectories.insert({"/.", "/..", "/SRC"});
  EXPECT_EQ(search(path("*.*"), 0x10), withDirectories);
  // Case is ignored in a search, so B.TXT matches too, but "A long name.text" does not.
  EXPECT_EQ(search(path("*.txt"), 0x25), (Names{"B.TXT", "notes.txt"}));
  EXPECT_EQ(search(path("?.C"), 0x25), (Names{"a.c"}));
  EXPECT_EQ(search(path("readme"), 0x25), (Names{"README"}));
  EXPECT_EQ(search(path("*.*"), 0x25 | kAttrHidden).count(".hidden"), 1u);

  FindData data;
  ASSERT_EQ(findFirst(path("B.TXT").c_str(), 0x25, data), 1);
  EXPECT_EQ(data.size, 120);
  EXPECT_EQ(data.attributes, kAttrArchive);
  // The search is given up before its end, so the directory has to be released by hand.
  findClose(data);
  EXPECT_EQ(data.directory, nullptr);
  ASSERT_EQ(chmod(path("a.c").c_str(), 0444), 0);
  ASSERT_EQ(findFirst(path("a.c").c_str(), 0x25, data), 1);
  EXPECT_EQ(data.attributes, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(findNext(data), 0);
  EXPECT_EQ(fileError(), kErrorNoMoreFiles);

  // No match, an empty directory and a missing one all end the same way.
  ASSERT_EQ(mkdir(path("empty").c_str(), 0755), 0);
  int error = 0;
  EXPECT_TRUE(search(path("*.xyz"), 0x25, &error).empty());
  EXPECT_EQ(error, kErrorNoMoreFiles);
  EXPECT_TRUE(search(path("empty/*.*"), 0x25, &error).empty());
  EXPECT_EQ(error, kErrorNoMoreFiles);
  EXPECT_TRUE(search(path("missing/*.*"), 0x25, &error).empty());
  EXPECT_EQ(error, kErrorNoMoreFiles);
}

TEST_F(FileServicesTest, DirectorySearchAtTheRootAndHere) {
  std::set<std::string> top = search("/*.*", kAttrDirectory);
  EXPECT_EQ(top.count("/."), 0u);
  EXPECT_EQ(top.count("/.."), 0u);
  EXPECT_EQ(top.count("/tmp"), 1u);
  write("here.txt", "");
  // The current directory belongs to the whole process and is put back at the end for the tests
  // that follow.
  char saved[kPathSize];
  ASSERT_EQ(currentDirectory(saved), 1);
  ASSERT_EQ(chdir(root.c_str()), 0);
  EXPECT_EQ(search("*.txt", 0x25), (std::set<std::string>{"here.txt"}));
  char here[kPathSize];
  EXPECT_EQ(currentDirectory(here), 1);
  char resolved[kPathSize];
  // The scratch path may lead through a symbolic link, while the system reports the current
  // directory with links resolved.
  ASSERT_NE(realpath(root.c_str(), resolved), nullptr);
  EXPECT_STREQ(here, resolved);
  // The old text shows that a failed call empties the buffer instead of leaving it alone.
  char small[4] = "abc";
  EXPECT_EQ(currentDirectory(small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  ASSERT_EQ(chdir(saved), 0);
}

TEST_F(FileServicesTest, DirectoryThatMayNotBeRead) {
  if (runningAsRoot()) GTEST_SKIP() << "root may read any directory";
  ASSERT_EQ(mkdir(path("closed").c_str(), 0), 0);
  int error = 0;
  EXPECT_TRUE(search(path("closed/*.*"), 0x25, &error).empty());
  // Unlike a missing directory, which just ends the search, one that exists but is closed has to
  // be told apart by its code.
  EXPECT_EQ(error, kErrorAccessDenied);
}

}  // namespace
