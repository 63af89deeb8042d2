#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// The bytes of the file at path; empty when it cannot be read.
inline std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A fresh directory under /tmp for one test, removed with everything in it
// (unreadable parts included) when the object goes.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char name[] = "/tmp/tiva-scratch-XXXXXX";
    if (mkdtemp(name) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    root = name;
  }
  ~ScratchDirectory() {
    std::string command = "chmod -R u+rwx '" + root + "' && rm -rf '" + root + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string path(const std::string& name) const { return root + "/" + name; }
  // A file of size bytes (relative name; its directory must exist).
  void file(const std::string& name, std::size_t size) const { write(name, std::string(size, 'x')); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // The file's bytes; empty when it cannot be read.
  std::string read(const std::string& name) const { return fileBytes(path(name)); }
  void directory(const std::string& name) const { EXPECT_EQ(mkdir(path(name).c_str(), 0755), 0) << name; }
  void permissions(const std::string& name, mode_t mode) const {
    EXPECT_EQ(chmod(path(name).c_str(), mode), 0);
  }

  // A screen picture with this directory's random letters put in wherever
  // it says scratch-XXXXXX, so that a literal shows paths as the screen
  // does (whole or shortened) although the name is made afresh on every run.
  std::string shown(std::string picture) const {
    const std::string placeholder = "scratch-XXXXXX";
    const std::string name = root.substr(root.rfind("scratch-"));
    for (size_t at = picture.find(placeholder); at != std::string::npos; at = picture.find(placeholder, at))
      picture.replace(at, placeholder.size(), name);
    return picture;
  }

  // Permissions do not hold for the superuser, so tests of unreadable
  // entries cannot run as root.
  static bool runningAsRoot() { return geteuid() == 0; }

  std::string root;
};

// A test that runs in a fresh scratch directory: SetUp makes it the current
// directory, TearDown goes back to the one the test started in.
class InScratchDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    home = here;
    ASSERT_EQ(chdir(dir.root.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(home.c_str()), 0); }

  void write(const std::string& name, const std::string& bytes) { dir.write(name, bytes); }

  ScratchDirectory dir;
  std::string home;
};
