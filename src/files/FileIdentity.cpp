/*
 * Fills identity from one stat call; on a null path or a failure identity stays untouched.
 */
#include "files/FileIdentity.h"

#include <sys/stat.h>

bool fileIdentity(const char* path, FileIdentity& identity) {
  struct stat info;
  if (path == nullptr || stat(path, &info) != 0) return false;
  identity.device = static_cast<uint64_t>(info.st_dev);
  identity.number = static_cast<uint64_t>(info.st_ino);
  return true;
}
