/*
 * Checks the file services against real files in a scratch directory: translated and binary block
 * transfer, creation modes, status and time stamps, error codes, running out of handles, and
 * wildcard directory search. The tests prepare and inspect files through the scratch directory's
 * helpers or plain POSIX calls, so a mistake in the services cannot hide itself on both sides.
 * Reading goes through readThrough, which opens, drains and closes a file; searching goes through
 * search, which walks findFirst and findNext to the end. Tests that alter process-wide state
 * contain it: the size limit is set in a forked child, and the working directory is put back.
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
    // A text-mode read by default; callers pass kBinaryMode to see the bytes as they lie on the
    // disk.
    int handle = openForReading(path(name).c_str(), translation).handle;
    EXPECT_GE(handle, 0) << name;
    std::string result;
    std::vector<char> buffer(size);
    BlockMoved read;
    // A count of zero ends the loop for the end of the file and for a failure alike, so the error
    // of that last read has to be checked afterwards to tell them apart.
    while ((read = readBlock(handle, buffer.data(), size)).bytes > 0)
      result.append(buffer.data(), read.bytes);
    EXPECT_EQ(read.error, FileError::kNone);
    EXPECT_TRUE(closeFile(handle));
    return result;
  }
};

TEST_F(FileServicesTest, TextModeReading) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // The Ctrl-Z literal is split in two because the c and d after \x1a would otherwise be taken as
  // further hex digits. The string holding a NUL gives its length, 6, or it would end after the
  // first letter.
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
    // Blocks of one and two bytes put the CR and its LF, or the Ctrl-Z and what follows it, into
    // different reads. With size 1, "\r\r\rx\r\r" must still give "x" from the first call, since a
    // count of 0 would end the loop in readThrough.
    for (std::size_t size : {1u, 2u, 2048u}) {
      EXPECT_EQ(readThrough("t", size), c.expected) << "block " << size;
    }
    // Binary mode gives back CRs and everything from a Ctrl-Z on, unchanged.
    EXPECT_EQ(readThrough("t", 7, kBinaryMode), c.bytes);
  }
}

TEST_F(FileServicesTest, TextModeWritingTurnsLfIntoCrLf) {
  // Many line ends make the expansion cross the internal staging blocks.
  std::string text = "a\nb\n\n" + std::string(5000, '\n') + "x";
  // The text has 5006 bytes, 5003 of them LFs, so the file must hold 10009.
  std::string expected = "a\r\nb\r\n\r\n";
  for (int i = 0; i < 5000; ++i) expected += "\r\n";
  expected += "x";
  int handle = createForWriting(path("out").c_str(), kModeRegular | kModeReadable | kModeWritable).handle;
  ASSERT_GE(handle, 0);
  // The count returned is in bytes of the caller's text, 5006 here, not in the 10009 bytes that
  // reach the disk.
  EXPECT_EQ(writeBlock(handle, text.data(), text.size()).bytes, text.size());
  EXPECT_EQ(writeBlock(handle, "", 0).bytes, 0u);
  EXPECT_TRUE(closeFile(handle));
  EXPECT_EQ(read("out"), expected);
  // The round trip is exact because the text contains neither a CR nor a Ctrl-Z, which reading
  // would drop or stop at.
  EXPECT_EQ(readThrough("out", 2048), text);

  // In binary mode a lone LF gains no CR, an existing CR LF is not doubled, and Ctrl-Z is an
  // ordinary byte.
  handle = createForWriting(path("raw").c_str(), 0x8180, kBinaryMode).handle;
  ASSERT_GE(handle, 0);
  EXPECT_EQ(writeBlock(handle, "a\nb\r\n\x1a", 6).bytes, 6u);
  EXPECT_TRUE(closeFile(handle));
  EXPECT_EQ(read("raw"), "a\nb\r\n\x1a");
}

TEST_F(FileServicesTest, CreatingTruncatesInPlaceAndSetsPermissions) {
  write("old", "a much longer old text");
  ASSERT_EQ(chmod(path("old").c_str(), 0640), 0);
  // A second hard link shows whether the file itself was rewritten: had a new file been put in
  // place of "old", "other-name" would still hold the long text.
  ASSERT_EQ(link(path("old").c_str(), path("other-name").c_str()), 0);
  int handle = createForWriting(path("old").c_str(), 0).handle;  // the mode applies to new files only
  ASSERT_GE(handle, 0);
  EXPECT_EQ(writeBlock(handle, "new\n", 4).bytes, 4u);
  EXPECT_TRUE(closeFile(handle));
  EXPECT_EQ(read("other-name"), "new\r\n");  // the same file, written in place
  struct stat info;
  ASSERT_EQ(stat(path("old").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // The permission bits are compared through two masks rather than exactly, which leaves bits that
  // no mask names, such as group read for "writable", free to depend on the umask.
  struct Case {
    const char* name;
    uint16_t mode;
    mode_t none;  // bits the created file must not have
    mode_t some;  // bits it must have
  };
  const Case cases[] = {
      {"writable", 0x8180, 0111, 0600},
      {"read-only", 0x8100, 0333, 0400},
      {"emergency", 0x1C0, 0177, 0600},
  };
  // For "emergency" the mode 0x1C0 is 0700 in octal, yet the mask 0177 demands a file without the
  // owner's execute bit and with nothing for group or others.
  for (const Case& c : cases) {
    int h = createForWriting(path(c.name).c_str(), c.mode).handle;
    ASSERT_GE(h, 0) << c.name;
    EXPECT_EQ(writeBlock(h, "x", 1).bytes, 1u);  // a new read-only file is still written
    EXPECT_TRUE(closeFile(h));
    ASSERT_EQ(stat(path(c.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & c.none, 0u) << c.name;
    EXPECT_EQ(info.st_mode & c.some, c.some) << c.name;
  }
}

TEST_F(FileServicesTest, StatusAndPermission) {
  write("f", "12345");
  ASSERT_EQ(chmod(path("f").c_str(), 0444), 0);
  FileStatus status;
  ASSERT_TRUE(pathStatus(path("f").c_str(), status));
  EXPECT_EQ(status.mode, 0x8100);
  EXPECT_EQ(status.time.size, 5);
  ASSERT_TRUE(changePermission(path("f").c_str(), status.mode | kModeWritable));
  struct stat info;
  ASSERT_EQ(stat(path("f").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);  // the owner's write bit added, nothing else
  ASSERT_TRUE(pathStatus(path("f").c_str(), status));
  EXPECT_EQ(status.mode, 0x8180);
  ASSERT_TRUE(changePermission(path("f").c_str(), 0x8100));
  ASSERT_EQ(stat(path("f").c_str(), &info), 0);
  // Taking the writable bit away clears the write bits of owner, group and others, not just the
  // owner's.
  EXPECT_EQ(info.st_mode & 0222, 0u);
  EXPECT_EQ(changePermission(path("missing").c_str(), 0x8180).error, FileError::kFileNotFound);

  // A group write bit alone makes a file count as writable.
  ASSERT_EQ(chmod(path("f").c_str(), 0464), 0);
  ASSERT_TRUE(pathStatus(path("f").c_str(), status));
  EXPECT_EQ(status.mode & kModeWritable, kModeWritable);

  ASSERT_TRUE(pathStatus(root.c_str(), status));
  // The mask keeps the file type alone, as the permission bits of the scratch directory are of no
  // interest here.
  EXPECT_EQ(status.mode & 0xF000, kModeDirectory);

  // The open file's status agrees with the path's.
  int handle = openForReading(path("f").c_str()).handle;
  ASSERT_GE(handle, 0);
  FileStatus open;
  ASSERT_TRUE(fileStatus(handle, open));
  EXPECT_TRUE(closeFile(handle));
  ASSERT_TRUE(pathStatus(path("f").c_str(), status));
  EXPECT_EQ(open.mode, status.mode);
  EXPECT_TRUE(open.time == status.time);
}

TEST_F(FileServicesTest, TimeStampSeesChangesWithinTheSameSecond) {
  write("f", "abc");
  // utimensat takes the access time first and the modification time second. Later steps change
  // times[1] alone, so the differences seen come from the modification time.
  struct timespec times[2] = {{1700000000, 100}, {1700000000, 100}};
  ASSERT_EQ(utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  FileStatus before;
  ASSERT_TRUE(pathStatus(path("f").c_str(), before));
  EXPECT_EQ(before.time.seconds, 1700000000);
  EXPECT_EQ(before.time.nanoseconds, 100);
  FileStatus again;
  ASSERT_TRUE(pathStatus(path("f").c_str(), again));
  EXPECT_TRUE(before.time == again.time);

  times[1].tv_nsec = 200;  // same second, same size
  ASSERT_EQ(utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  ASSERT_TRUE(pathStatus(path("f").c_str(), again));
  EXPECT_FALSE(before.time == again.time);

  // Writing moves the modification time, so it is set back to 100 ns below; then the size, 4
  // instead of 3, is all that differs from the first stamp.
  write("f", "abcd");  // same time, other size
  times[1].tv_nsec = 100;
  ASSERT_EQ(utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  ASSERT_TRUE(pathStatus(path("f").c_str(), again));
  EXPECT_FALSE(before.time == again.time);
}

TEST_F(FileServicesTest, WhatCannotBeOpened) {
  write("file", "x");
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
  // Two ways of being too long: this path exceeds kPathSize as a whole, while longName has a
  // single component of 300 bytes, more than the 255 that common Linux file systems allow.
  std::string tooLong = root + "/" + std::string(kPathSize, 'n');
  std::string longName = path(std::string(300, 'n'));
  struct Case {
    std::string path;
    FileError readError;    // of openForReading
    FileError createError;  // of createForWriting
  };
  const Case cases[] = {
      {path("missing"), FileError::kFileNotFound, FileError::kNone},
      {path("nodir/x"), FileError::kFileNotFound, FileError::kFileNotFound},
      {path("file/x"), FileError::kPathNotFound, FileError::kPathNotFound},
      {path("sub"), FileError::kAccessDenied, FileError::kNotAFile},
      // A FIFO with nobody at the other end: neither open may wait.
      {path("fifo"), FileError::kAccessDenied, FileError::kNotAFile},
      {"/dev/null", FileError::kAccessDenied, FileError::kNotAFile},
      {tooLong, FileError::kPathNotFound, FileError::kPathNotFound},
      {longName, FileError::kPathNotFound, FileError::kPathNotFound},
  };
  for (const Case& c : cases) {
    // The trace is cut to 80 characters so that the overlong paths do not flood a failure message.
    SCOPED_TRACE(c.path.substr(0, 80));
    // Reading has to be tried before creating: for "missing" the creation succeeds, and the file
    // would then exist.
    OpenedFile read = openForReading(c.path.c_str());
    EXPECT_EQ(read.handle, -1);
    EXPECT_EQ(read.error, c.readError);
    OpenedFile created = createForWriting(c.path.c_str(), 0x8180);
    if (c.createError == FileError::kNone) {
      EXPECT_GE(created.handle, 0);
      closeFile(created.handle);
    } else {
      EXPECT_EQ(created.handle, -1);
      EXPECT_EQ(created.error, c.createError);
    }
  }
  FileStatus status;
  EXPECT_EQ(pathStatus(path("nothing").c_str(), status).error, FileError::kFileNotFound);
  EXPECT_EQ(closeFile(-1).error, FileError::kInvalidHandle);
  char buffer[4];
  // No open here handed out a handle 7 that is still in use, so the read must be refused with no
  // bytes moved.
  BlockMoved read = readBlock(7, buffer, 4);
  EXPECT_EQ(read.bytes, 0u);
  EXPECT_EQ(read.error, FileError::kInvalidHandle);
}

TEST_F(FileServicesTest, AccessDenied) {
  if (runningAsRoot()) GTEST_SKIP() << "root is not bound by permission bits";
  write("secret", "x");
  ASSERT_EQ(chmod(path("secret").c_str(), 0), 0);
  OpenedFile opened = openForReading(path("secret").c_str());
  EXPECT_EQ(opened.handle, -1);
  EXPECT_EQ(opened.error, FileError::kAccessDenied);
  write("ro", "keep");
  ASSERT_EQ(chmod(path("ro").c_str(), 0444), 0);
  opened = createForWriting(path("ro").c_str(), 0x8180);
  EXPECT_EQ(opened.handle, -1);
  EXPECT_EQ(opened.error, FileError::kAccessDenied);
  // The refusal must come before any truncation, so the old contents are still there.
  EXPECT_EQ(read("ro"), "keep");
  ASSERT_EQ(mkdir(path("closed").c_str(), 0555), 0);
  opened = createForWriting(path("closed/new").c_str(), 0x8180);
  EXPECT_EQ(opened.handle, -1);
  EXPECT_EQ(opened.error, FileError::kAccessDenied);
}

TEST_F(FileServicesTest, WriteFailingHalfWay) {
  // The size limit is set in a child process because it holds for the whole process, and a lowered
  // hard limit cannot be raised again without privilege.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ kills the process that exceeds the limit; once it is ignored, the write
    // fails with an error that writeBlock can report.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string text(3000, '\n');  // 6000 bytes on the disk
    int handle = createForWriting(path("big").c_str(), 0x8180).handle;
    // The child leaves through _exit so that it does not run on into the test framework's own
    // shutdown. Status 10 means the file could not be created, 11 that the count or the error was
    // wrong.
    if (handle < 0) _exit(10);
    BlockMoved written = writeBlock(handle, text.data(), text.size());
    closeFile(handle);
    // 1000 bytes on the disk are 500 line ends.
    _exit(written.bytes == 500 && written.error == FileError::kDiskFull ? 0 : 11);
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
  OpenedFile opened;
  // The loop normally ends with the failed open still in opened, which the checks below examine.
  // The bound of 100 stops it if handles never run out, and those checks then fail.
  while ((opened = openForReading(path("f").c_str())) && handles.size() < 100)
    handles.push_back(opened.handle);
  EXPECT_EQ(opened.handle, -1);
  EXPECT_EQ(opened.error, FileError::kTooManyFiles);
  EXPECT_GE(handles.size(), 8u);
  for (int h : handles) EXPECT_TRUE(closeFile(h));
  // This must come before the next open, which might hand out the same number again.
  EXPECT_EQ(closeFile(handles[0]).error, FileError::kInvalidHandle);  // closed already
  // Closing has to free the handles for use: after running out, one more open succeeds.
  int handle = openForReading(path("f").c_str()).handle;
  EXPECT_GE(handle, 0);
  closeFile(handle);
}

// Runs a search to its end and returns the names found, directories marked with a leading "/". A
// set is used because the order of directory entries is not fixed. The error that ended the search
// goes to endError if one is given.
std::set<std::string> search(const std::string& pattern, uint8_t mask, FileError* endError = nullptr) {
  std::set<std::string> names;
  FindData data;
  FileResult found = findFirst(pattern.c_str(), mask, data);
  while (found) {
    names.insert(std::string(data.attributes & kAttrDirectory ? "/" : "") + data.name);
    found = findNext(data);
  }
  if (endError) *endError = found.error;
  // A search that runs to its end, or finds nothing, must release its directory without a call to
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
  const Names all = {"A long name.text", "B.TXT", "README", "a.c", "notes.txt"};
  // "*.*" also matches names without a dot, such as README, just as "*" does. The hidden file, the
  // directories, the FIFO and the dangling link stay out.
  EXPECT_EQ(search(path("*.*"), 0x25), all);
  EXPECT_EQ(search(path("*"), 0x25), all);
  Names withDirectories = all;
  withDirectories.insert({"/.", "/..", "/SRC"});
  // The directory bit adds directories to the ordinary files rather than selecting them alone;
  // .git is still left out as hidden.
  EXPECT_EQ(search(path("*.*"), 0x10), withDirectories);
  EXPECT_EQ(search(path("*.txt"), 0x25), (Names{"B.TXT", "notes.txt"}));
  // Patterns match without regard to case, though the names come back as they are spelled on the
  // disk.
  EXPECT_EQ(search(path("?.C"), 0x25), (Names{"a.c"}));
  EXPECT_EQ(search(path("readme"), 0x25), (Names{"README"}));
  EXPECT_EQ(search(path("*.*"), 0x25 | kAttrHidden).count(".hidden"), 1u);

  FindData data;
  ASSERT_TRUE(findFirst(path("B.TXT").c_str(), 0x25, data));
  EXPECT_EQ(data.size, 120);
  EXPECT_EQ(data.attributes, kAttrArchive);
  // This search stopped at its first match, so it has to be closed by hand; the one for a.c below
  // runs to its end instead.
  findClose(data);
  EXPECT_EQ(data.directory, nullptr);
  ASSERT_EQ(chmod(path("a.c").c_str(), 0444), 0);
  ASSERT_TRUE(findFirst(path("a.c").c_str(), 0x25, data));
  EXPECT_EQ(data.attributes, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(findNext(data).error, FileError::kNoMoreFiles);

  // No match, an empty directory and a missing one all end the same way.
  ASSERT_EQ(mkdir(path("empty").c_str(), 0755), 0);
  FileError error = FileError::kNone;
  EXPECT_TRUE(search(path("*.xyz"), 0x25, &error).empty());
  EXPECT_EQ(error, FileError::kNoMoreFiles);
  EXPECT_TRUE(search(path("empty/*.*"), 0x25, &error).empty());
  EXPECT_EQ(error, FileError::kNoMoreFiles);
  EXPECT_TRUE(search(path("missing/*.*"), 0x25, &error).empty());
  EXPECT_EQ(error, FileError::kNoMoreFiles);
}

TEST_F(FileServicesTest, DirectorySearchAtTheRootAndHere) {
  // Unlike a search in a subdirectory, one at the root does not list "." and "..".
  std::set<std::string> top = search("/*.*", kAttrDirectory);
  EXPECT_EQ(top.count("/."), 0u);
  EXPECT_EQ(top.count("/.."), 0u);
  EXPECT_EQ(top.count("/tmp"), 1u);
  write("here.txt", "");
  char saved[kPathSize];
  ASSERT_TRUE(currentDirectory(saved));
  ASSERT_EQ(chdir(root.c_str()), 0);
  // A pattern without a directory part searches the working directory.
  EXPECT_EQ(search("*.txt", 0x25), (std::set<std::string>{"here.txt"}));
  char here[kPathSize];
  EXPECT_TRUE(currentDirectory(here));
  char resolved[kPathSize];
  // The scratch path may lead through a symbolic link, while the working directory is reported
  // resolved, so the two are compared after realpath.
  ASSERT_NE(realpath(root.c_str(), resolved), nullptr);
  EXPECT_STREQ(here, resolved);
  // Four bytes hold three characters and the terminator, too few for this path. Starting from
  // "abc" shows that a failed call leaves an empty string behind, not the old contents.
  char small[4] = "abc";
  EXPECT_FALSE(currentDirectory(small, sizeof small));
  EXPECT_STREQ(small, "");
  ASSERT_EQ(chdir(saved), 0);
}

TEST_F(FileServicesTest, DirectoryThatMayNotBeRead) {
  if (runningAsRoot()) GTEST_SKIP() << "root may read any directory";
  ASSERT_EQ(mkdir(path("closed").c_str(), 0), 0);
  FileError error = FileError::kNone;
  EXPECT_TRUE(search(path("closed/*.*"), 0x25, &error).empty());
  // A directory that exists but may not be read is reported as such, whereas a missing one ends
  // like a search without matches.
  EXPECT_EQ(error, FileError::kAccessDenied);
}

}  // namespace
