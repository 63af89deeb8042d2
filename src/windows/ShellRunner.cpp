/*
 * Runs a shell command through an exchange of events: start posts evShellBegin with the copied
 * text, and handleEvent runs the command when evShellRun comes back, then posts evShellEnd.
 */
#include "windows/ShellRunner.h"

#include <cstring>
#include <new>

#include "core/EventQueue.h"
#include "platform/Console.h"

// The value check leaves alone an evShellRun meant for another requester.
void ShellRunner::handleEvent() {
  if (dispatch.currentEvent.code != evShellRun || dispatch.currentEvent.value != kShellCommandRequester)
    return;
  if (Console* console = activeConsole())
    console->runCommand(paramAs<const char>(dispatch.currentEvent.param));
  postOrDrop(evShellEnd, 0, uintptr_t{0});
  retire(this);
}

bool ShellRunner::start(const char* text) {
  std::size_t length = std::strlen(text);
  command = new (std::nothrow) char[length + 1];
  if (command == nullptr) return false;
  std::memcpy(command, text, length + 1);
  activate();
  return postEvent(evShellBegin, kShellCommandRequester, command);
}

bool runShellCommand(const char* text) {
  if (!text || !*text) return false;
  ShellRunner* runner = new (std::nothrow) ShellRunner;
  if (runner && runner->start(text)) return true;
  // runner may be null, which delete accepts; otherwise its destructor frees the copied text.
  delete runner;
  postOrDrop(evError, 0, "Out of memory!");
  return false;
}
